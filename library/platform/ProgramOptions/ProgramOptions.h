#pragma once
// ProgramOptions: how every program of the project reads its command line, with CLI11.
//
// A program describes its options and arguments on a CLI::App (its description, each option
// with its help text), then calls Parse:
// - "--help" or "-h" prints the program's usage ("Usage: NAME [OPTIONS] ...", every option
//   with its help) on standard output, and the program ends with 0;
// - a mistake (an unknown option, a missing or malformed value, an argument too many) prints
//   what is wrong, with a hint to --help, on standard error, and the program ends with its
//   own exit code for a usage error.
//
// Any thread; the App is the caller's.

#include <optional>

#include <CLI/CLI.hpp>

namespace ProgramOptions {

// Reads the command line (argv[0] the program) into App. Nothing when the program goes on;
// otherwise the exit code it ends with: 0 after the usage was asked for, UsageExitCode after a
// mistake.
std::optional<int> Parse(CLI::App& App, int argc, const char* const* argv, int UsageExitCode);

}  // namespace ProgramOptions
