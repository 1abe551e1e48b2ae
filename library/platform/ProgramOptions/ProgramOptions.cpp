/*
 * Puts a thin layer over CLI11: a TCommandLine leads to a CLI::App, and the TOption handles it
 * gives out point at options that App owns. Variables and rules are only registered while the
 * program describes its line; values are read and checked when Parse runs. Parse turns the
 * library's exceptions into printed text and an exit code. On a mistake it first looks through the
 * words the library could not place, as these often explain the error better.
 */
#include "ProgramOptions/ProgramOptions.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

namespace ProgramOptions {

namespace {

// The first word of the command line that looks like an option but is none of App's: what a
// mistake is said as before anything else, since what else seems wrong (an argument missing)
// may follow from it.
std::string UnknownOption(const CLI::App& App) {
  for (const std::string& Word : App.remaining()) {
    // A lone "-" and words such as "-5" do not count as options. "--bogus=1" is named as
    // "--bogus"; without a "=" the whole word is taken.
    if (Word.size() > 1 && Word[0] == '-' && !(Word[1] >= '0' && Word[1] <= '9'))
      return Word.substr(0, Word.find('='));
  }
  return std::string();
}

// For a program of commands (subcommands) none of which was given: the word in the place of
// one, when there is a word there.
std::string UnknownCommand(const CLI::App& App) {
  // With an empty filter CLI11 lists the commands defined, without an argument only those parsed:
  // this goes on only when commands exist and none was given.
  if (App.get_subcommands({}).empty() || !App.get_subcommands().empty()) return std::string();
  const std::vector<std::string> Left = App.remaining();
  return Left.empty() ? std::string() : Left.front();
}

// The usage line with a tail of the program's own (the command that follows the options).
class TUsageWithTail : public CLI::Formatter {
 public:
  explicit TUsageWithTail(std::string UsageTail) : Tail(std::move(UsageTail)) {}
  std::string make_usage(const CLI::App* App, std::string Name) const override {
    const std::string Usage = CLI::Formatter::make_usage(App, std::move(Name));
    // The tail must go before the closing line breaks, or it would start a line of its own below
    // the usage.
    const std::size_t End = Usage.find_last_not_of('\n') + 1;
    return Usage.substr(0, End) + Tail + Usage.substr(End);
  }

 private:
  std::string Tail;
};

}  // namespace

TOption& TOption::Required() {
  Handle->required();
  return *this;
}

TOption& TOption::Range(int Min, int Max) {
  Handle->check(CLI::Range(Min, Max));
  return *this;
}

TOption& TOption::Positive() {
  Handle->check(CLI::PositiveNumber);
  return *this;
}

TOption& TOption::ExistingFile() {
  Handle->check(CLI::ExistingFile);
  return *this;
}

TOption& TOption::Check(std::function<std::string(const std::string&)> CheckValue,
                        const std::string& ValueName) {
  // CLI11 takes an empty string as "good" and other text as the error, which is just what
  // CheckValue returns.
  Handle->check(CLI::Validator(
      [CheckValue = std::move(CheckValue)](std::string& Text) { return CheckValue(Text); },
      ValueName));
  return *this;
}

TOption& TOption::Excludes(TOption Other) {
  // CLI11 notes an exclusion on both options, so calling this on one of the two is enough.
  Handle->excludes(Other.Handle);
  return *this;
}

TOption& TOption::Needs(TOption Other) {
  // Unlike an exclusion this holds one way: Other may still be given alone.
  Handle->needs(Other.Handle);
  return *this;
}

TOption& TOption::Delimiter(char Split) {
  Handle->delimiter(Split);
  return *this;
}

TOption& TOption::ShowDefault() {
  // The default's text is taken from the variable at this moment, so it must hold its starting
  // value before the call.
  Handle->capture_default_str();
  return *this;
}

bool TOption::Given() const { return static_cast<bool>(*Handle); }

// Owned is declared before App and so is set first, which App's initializer relies on.
TCommandLine::TCommandLine(const std::string& Description, const std::string& Name)
    : Owned(std::make_unique<CLI::App>(Description, Name)), App(Owned.get()) {}

// For a command Owned stays empty: the parent's CLI::App owns this one, so the object is of use
// only while the parent lives.
TCommandLine::TCommandLine(CLI::App* Command) : App(Command) {}

// Defined here because destroying Owned needs the full CLI::App, which the header only declares.
TCommandLine::~TCommandLine() = default;

// Value is bound by reference and written during Parse, so it must live at least until then; the
// same goes for the other overloads and AddFlag.
TOption TCommandLine::Add(const std::string& Name, std::string& Value, const std::string& Help) {
  return TOption(App->add_option(Name, Value, Help));
}

TOption TCommandLine::Add(const std::string& Name, int& Value, const std::string& Help) {
  return TOption(App->add_option(Name, Value, Help));
}

TOption TCommandLine::Add(const std::string& Name, std::vector<std::string>& Values,
                          const std::string& Help) {
  return TOption(App->add_option(Name, Values, Help));
}

TOption TCommandLine::Add(const std::string& Name, std::vector<int>& Values,
                          const std::string& Help) {
  return TOption(App->add_option(Name, Values, Help));
}

TOption TCommandLine::AddFlag(const std::string& Name, bool& Value, const std::string& Help) {
  return TOption(App->add_flag(Name, Value, Help));
}

TCommandLine& TCommandLine::AddCommand(const std::string& Name, const std::string& Help) {
  // Holding pointers keeps the references given out valid when the vector grows.
  Commands.push_back(
      std::unique_ptr<TCommandLine>(new TCommandLine(App->add_subcommand(Name, Help))));
  return *Commands.back();
}

void TCommandLine::RequireCommand() { App->require_subcommand(1); }

void TCommandLine::Footer(const std::string& Text) { App->footer(Text); }

void TCommandLine::AllowExtras() { App->allow_extras(); }

void TCommandLine::RestIsCommand(const std::string& UsageTail) {
  App->prefix_command();
  App->formatter(std::make_shared<TUsageWithTail>(UsageTail));
}

std::vector<std::string> TCommandLine::Remaining() const { return App->remaining(); }

bool TCommandLine::Given() const { return App->parsed(); }

std::string TCommandLine::GivenCommand() const {
  const std::vector<CLI::App*> Given = App->get_subcommands();
  return Given.empty() ? std::string() : Given.front()->get_name();
}

std::optional<int> Parse(TCommandLine& Line, int argc, const char* const* argv, int UsageExitCode) {
  CLI::App& App = *Line.App;
  try {
    App.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    // Help must be caught ahead of ParseError, its base class, or asking for the usage would count
    // as a mistake.
    std::cout << App.help();
    std::cout.flush();
    return 0;
  } catch (const CLI::ParseError& Error) {
    std::string Said = Error.what();
    // An unknown option wins over an unknown command, and both over the library's own words:
    // "--bogus" without a required argument is reported as the unknown option.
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
