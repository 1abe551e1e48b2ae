#include "ProgramOptions/ProgramOptions.h"

#include <cstdio>
#include <iostream>

namespace ProgramOptions {

namespace {

// The first word of the command line that looks like an option but is none of App's: what a
// mistake is said as before anything else, since what else seems wrong (an argument missing)
// may follow from it.
std::string UnknownOption(const CLI::App& App) {
  for (const std::string& Word : App.remaining()) {
    if (Word.size() > 1 && Word[0] == '-' && !(Word[1] >= '0' && Word[1] <= '9'))
      return Word.substr(0, Word.find('='));
  }
  return std::string();
}

}  // namespace

std::optional<int> Parse(CLI::App& App, int argc, const char* const* argv, int UsageExitCode) {
  try {
    App.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    std::cout << App.help();
    std::cout.flush();
    return 0;
  } catch (const CLI::ParseError& Error) {
    const std::string Unknown = UnknownOption(App);
    std::cerr << App.get_name() << ": "
              << (Unknown.empty() ? std::string(Error.what()) : "unknown option " + Unknown) << "\n"
              << "Run with --help for the usage.\n";
    return UsageExitCode;
  }
}

}  // namespace ProgramOptions
