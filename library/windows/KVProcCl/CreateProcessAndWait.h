#pragma once
// Running a program and waiting for it, with its standard input and output optionally
// redirected to files or to descriptors the caller holds.
//
// No shell ever runs: the command line is split into arguments by the Windows quoting rules
// (CommandLine.h) and the program is started from them, so blanks, quotes and '$' in a name
// reach it unchanged. The program inherits its standard descriptors and nothing else.
//
// Exit codes: the program's own (a program ended by a signal gives 128 + the signal number);
// StillActiveExitCode (259) when it is still running at the end of the wait, in which case it
// runs on and is reaped in the background once it ends; TerminatedExitCode (128) when the
// wait ran out, or failed, and TerminateOnTimeOut had it killed.
//
// Throws Platform::Exception:
//   "Failed to execute program.  :: " + ErrorCodeText     the program could not be started,
//                                                          with redirection
//   "Failed to execute program.  :: " + command line + "::" + ErrorCodeText    without
//   "Failed to Recover Exit Code  :: " + ErrorCodeText     the exit code could not be read
// and what OpenRedirectFile throws for a redirection file.
// Threads: any thread; the calling one waits.

#include <cstdint>
#include <vector>

#include "Platform/PlatformText.h"

namespace KVProcCl {

using Platform::UnicodeString;

// A descriptor the caller does not give.
inline constexpr std::intptr_t NoHandle = -1;
// A wait without limit.
inline constexpr std::uint32_t InfiniteWait = 0xFFFFFFFF;
// The exit code of a program still running when the wait ends.
inline constexpr int StillActiveExitCode = 259;
// The exit code when the program was killed at the end of the wait.
inline constexpr int TerminatedExitCode = 128;

struct TProcessStart {
  // How long to wait for the program's end; 0 only starts it; InfiniteWait waits for its end.
  std::uint32_t WaitMilliseconds = 0;
  // Standard input from this file when it exists (OpenRedirectFile, for input).
  UnicodeString InputFileName;
  // Standard output and standard error into this file, created anew under the first free
  // name (OpenRedirectFile, for output).
  UnicodeString OutputFileName;
  // Detached: the program leads a session of its own, apart from this one's terminal.
  bool Detached = false;
  // Descriptors the caller holds, used instead of the files and never closed here; the output
  // one serves standard output and standard error.
  std::intptr_t InputHandle = NoHandle;
  std::intptr_t OutputHandle = NoHandle;
  // Kill the program when the wait runs out (or fails); otherwise it runs on.
  bool TerminateOnTimeOut = false;
};

// Starts the program named by the first argument (looked for along $PATH when it holds no
// '/') with the rest as its arguments, and waits as Start says. Messages show the arguments
// as one command line (QuoteCommandLine).
int CreateProcessAndWait(const std::vector<UnicodeString>& Arguments, const TProcessStart& Start);

// The same for a command line, split by SplitCommandLine. ShowWindow is accepted for the
// callers' sake and means nothing here: a started program opens its own windows.
int CreateProcessAndWait(const UnicodeString& CommandLine, std::uint32_t WaitMilliseconds,
                         int ShowWindow = 1, const UnicodeString& InputFileName = u"",
                         const UnicodeString& OutputFileName = u"", bool Detached = false,
                         std::intptr_t InputHandle = NoHandle,
                         std::intptr_t OutputHandle = NoHandle, bool TerminateOnTimeOut = false);

}  // namespace KVProcCl
