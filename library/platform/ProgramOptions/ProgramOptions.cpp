#include "ProgramOptions/ProgramOptions.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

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

// For a program of commands (subcommands) none of which was given: the word in the place of
// one, when there is a word there.
std::string UnknownCommand(const CLI::App& App) {
  if (App.get_subcommands({}).empty() || !App.get_subcommands().empty()) return std::string();
  const std::vector<std::string> Left = App.remaining();
  return Left.empty() ? std::string() : Left.front();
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
    std::string Said = Error.what();
    if (const std::string Unknown = UnknownOption(App); !Unknown.empty()) {
      Said = "unknown option " + Unknown;
    } else if (const std::string Command = UnknownCommand(App); !Command.empty()) {
      Said = "unknown command '" + Command + "'";
    }
    std::cerr << App.get_name() << ": " << Said << "\n"
              << "Run with --help for the usage.\n";
    return UsageExitCode;
  }
}

}  // namespace ProgramOptions
