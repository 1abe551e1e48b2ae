/*
 * Starts a program from a list of arguments, waits for it and turns the outcome into an exit code
 * or an exception. Both public overloads end in StartAndWait, which picks the standard
 * descriptors, starts the child, waits, and then either kills it or reads its exit code. The
 * command line travels along only for the failure message; the child is started from the
 * arguments.
 */
#include "KVProcCl/CreateProcessAndWait.h"

#include <memory>
#include <string>

#include "KVProcCl/CommandLine.h"
#include "KVProcCl/ErrorCodeText.h"
#include "KVProcCl/RedirectFiles.h"
#include "Platform/Exception.h"
#include "Platform/SpawnedProcess.h"
#include "Platform/TFileStream.h"

namespace KVProcCl {
namespace {

std::string ErrorText(int Code) { return ErrorCodeText(Code).ToStdString(); }

int StartAndWait(const std::vector<UnicodeString>& Arguments, const TProcessStart& Start,
                 const UnicodeString& CommandLine) {
  // Files opened here are closed when this returns; the caller's descriptors never are.
  std::unique_ptr<Platform::TFileStream> InputFile;
  std::unique_ptr<Platform::TFileStream> OutputFile;
  Platform::TSpawnOptions Options;
  Options.NewSession = Start.Detached;
  Options.StdIn = Start.InputHandle;
  // A descriptor from the caller wins, and the file is then not even opened. If OpenRedirectFile
  // returns null, StdIn stays NoHandle.
  if (Options.StdIn == NoHandle && !Start.InputFileName.empty()) {
    InputFile = OpenRedirectFile(Start.InputFileName, true);
    if (InputFile) Options.StdIn = InputFile->Handle();
  }
  Options.StdOut = Start.OutputHandle;
  if (Options.StdOut == NoHandle && !Start.OutputFileName.empty()) {
    OutputFile = OpenRedirectFile(Start.OutputFileName, false);
    Options.StdOut = OutputFile->Handle();
  }
  // Errors share the output's descriptor, so both streams land in the same place.
  Options.StdErr = Options.StdOut;
  // Judged by what was asked for, not by what was opened: a named input file that could not be
  // used still counts, and the message then omits the command line.
  const bool Redirected = !Start.InputFileName.empty() || !Start.OutputFileName.empty() ||
                          Start.InputHandle != NoHandle || Start.OutputHandle != NoHandle;

  int Error = 0;
  const auto Child = Platform::TSpawnedProcess::Start(Arguments, Options, Error);
  if (!Child) {
    std::string Message = "Failed to execute program.  :: ";
    if (!Redirected) Message += Platform::UnicodeToUtf8(CommandLine) + "::";
    throw Platform::Exception(Message + ErrorText(Error));
  }

  // InfiniteWait must become -1; merely widened it would be a limit of 4294967295 ms, about 49
  // days.
  const std::int64_t Wait =
      Start.WaitMilliseconds == InfiniteWait ? -1 : std::int64_t{Start.WaitMilliseconds};
  const Platform::TProcessWaitResult Waited = Child->WaitFor(Wait, Error);
  // Covers a wait that failed as well as one that ran out. Without TerminateOnTimeOut both go on
  // to ReadExitCode, whose answer decides the result.
  if (Waited != Platform::TProcessWaitResult::Ended && Start.TerminateOnTimeOut) {
    Child->Kill();
    return TerminatedExitCode;
  }
  int Code = 0;
  switch (Child->ReadExitCode(Code, Error)) {
    case Platform::TProcessWaitResult::Ended:
      return Code;
    case Platform::TProcessWaitResult::Running:
      // Dropping the handle leaves the program running; it is reaped once it ends.
      return StillActiveExitCode;
    case Platform::TProcessWaitResult::Failed:
      break;
  }
  // Reached only through Failed, since the other two cases return.
  throw Platform::Exception("Failed to Recover Exit Code  :: " + ErrorText(Error));
}

}  // namespace

int CreateProcessAndWait(const std::vector<UnicodeString>& Arguments, const TProcessStart& Start) {
  return StartAndWait(Arguments, Start, QuoteCommandLine(Arguments));
}

int CreateProcessAndWait(const UnicodeString& CommandLine, std::uint32_t WaitMilliseconds,
                         int ShowWindow, const UnicodeString& InputFileName,
                         const UnicodeString& OutputFileName, bool Detached,
                         std::intptr_t InputHandle, std::intptr_t OutputHandle,
                         bool TerminateOnTimeOut) {
  (void)ShowWindow;
  TProcessStart Start;
  Start.WaitMilliseconds = WaitMilliseconds;
  Start.InputFileName = InputFileName;
  Start.OutputFileName = OutputFileName;
  Start.Detached = Detached;
  Start.InputHandle = InputHandle;
  Start.OutputHandle = OutputHandle;
  Start.TerminateOnTimeOut = TerminateOnTimeOut;
  // The caller's own text is passed on for the message, not one rebuilt from the split arguments.
  return StartAndWait(SplitCommandLine(CommandLine), Start, CommandLine);
}

}  // namespace KVProcCl
