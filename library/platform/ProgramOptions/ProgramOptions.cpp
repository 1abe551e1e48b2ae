#include "ProgramOptions/ProgramOptions.h"

#include <cstdio>
#include <iostream>

namespace ProgramOptions {

std::optional<int> Parse(CLI::App& App, int argc, const char* const* argv, int UsageExitCode) {
  try {
    App.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    std::cout << App.help();
    std::cout.flush();
    return 0;
  } catch (const CLI::ParseError& Error) {
    std::cerr << App.get_name() << ": " << Error.what() << "\n"
              << "Run with --help for the usage.\n";
    return UsageExitCode;
  }
}

}  // namespace ProgramOptions
