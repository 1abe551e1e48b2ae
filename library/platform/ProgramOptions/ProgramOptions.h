#pragma once
// ProgramOptions: how every program of the project reads its command line.
//
// A program describes its options and arguments on a TCommandLine (its description, each option
// with its help text), then calls Parse:
// - "--help" or "-h" prints the program's usage ("Usage: NAME [OPTIONS] ...", every option
//   with its help) on standard output, and the program ends with 0;
// - a mistake (an unknown option, a missing or malformed value, an argument too many) prints
//   what is wrong, with a hint to --help, on standard error, and the program ends with its
//   own exit code for a usage error.
//
// The command line is read with CLI11, which only ProgramOptions.cpp includes: the library is
// large, and a program's file compiles in a fraction of the time without it.
//
// Any thread; the command line is the caller's.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace ProgramOptions {

// One option or argument of a command line; the command line owns it, this only names it.
class TOption {
 public:
  TOption& Required();
  // The value must lie in [Min, Max].
  TOption& Range(int Min, int Max);
  // The value (each value of a list) must be above 0.
  TOption& Positive();
  TOption& ExistingFile();
  // Check returns what is wrong with the value, or nothing when it is good; ValueName is the
  // value's form in the usage.
  TOption& Check(std::function<std::string(const std::string&)> CheckValue,
                 const std::string& ValueName);
  // The two may not both be given.
  TOption& Excludes(TOption Other);
  // This one may be given only with Other.
  TOption& Needs(TOption Other);
  // A list's values may come in one word, split at Delimiter.
  TOption& Delimiter(char Split);
  // The usage shows the value the program starts with.
  TOption& ShowDefault();
  // Whether the command line gave it.
  bool Given() const;

 private:
  friend class TCommandLine;
  explicit TOption(CLI::Option* Made) : Handle(Made) {}
  CLI::Option* Handle;
};

// A program's command line, or one command (a subcommand) of it.
class TCommandLine {
 public:
  TCommandLine(const std::string& Description, const std::string& Name);
  ~TCommandLine();
  TCommandLine(const TCommandLine&) = delete;
  TCommandLine& operator=(const TCommandLine&) = delete;

  // An option ("--name") or an argument ("NAME") read into Value.
  TOption Add(const std::string& Name, std::string& Value, const std::string& Help = "");
  TOption Add(const std::string& Name, int& Value, const std::string& Help = "");
  TOption Add(const std::string& Name, std::vector<std::string>& Values,
              const std::string& Help = "");
  TOption Add(const std::string& Name, std::vector<int>& Values, const std::string& Help = "");
  TOption AddFlag(const std::string& Name, bool& Value, const std::string& Help);
  // A command of its own, with its options and arguments; this command line owns it.
  TCommandLine& AddCommand(const std::string& Name, const std::string& Help);
  // Exactly one of the commands must be given.
  void RequireCommand();
  // Text the usage ends with.
  void Footer(const std::string& Text);
  // Words that are none of its options are left for Remaining instead of refused.
  void AllowExtras();
  // Everything from the first word that is no option on is left for Remaining, and the usage
  // line ends with UsageTail (" COMMAND [ARGS...]").
  void RestIsCommand(const std::string& UsageTail);

  // After Parse: the words left over, whether this command was given, and the name of the
  // command given (empty when none was).
  std::vector<std::string> Remaining() const;
  bool Given() const;
  std::string GivenCommand() const;

 private:
  friend std::optional<int> Parse(TCommandLine& Line, int argc, const char* const* argv,
                                  int UsageExitCode);
  explicit TCommandLine(CLI::App* Command);
  std::unique_ptr<CLI::App> Owned;
  CLI::App* App;
  std::vector<std::unique_ptr<TCommandLine>> Commands;
};

// Reads the command line (argv[0] the program) into Line. Nothing when the program goes on;
// otherwise the exit code it ends with: 0 after the usage was asked for, UsageExitCode after a
// mistake.
std::optional<int> Parse(TCommandLine& Line, int argc, const char* const* argv, int UsageExitCode);

}  // namespace ProgramOptions
