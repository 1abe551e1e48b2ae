#pragma once
// TSpawnedProcess: a program started as a child process from an argument vector, and the
// handle by which it is waited for, asked about, or ended.
//
// No shell, ever: Argv[0] names the program (looked for along $PATH when it holds no '/'), and
// every argument reaches the child's argv byte for byte, blanks, quotes and '$' included.
// The child gets the standard descriptors TSpawnOptions names, or else the parent's own 0, 1
// and 2; every other descriptor of the parent is closed in the child, whether or not it was
// opened close-on-exec, so no file, lock or socket leaks into a started program. Its signal
// mask is empty and every signal has its default action. With NewSession it leads a session of
// its own (setsid), apart from the parent's terminal.
//
// The handle is a pidfd: it names this one child even when its number could be reused by
// another process, so "still running" never answers about a stranger.
//
// Lifetime: the object owns the handle. Destroying it never ends the child: one that has not
// been reaped yet is handed to a process-wide reaper thread that waits for it, so no child is
// ever left a zombie. WaitForDroppedChildren blocks until every child handed over has ended and
// been reaped.
//
// Threads: one thread at a time per object, any number of objects. Nothing here throws (but
// std::bad_alloc): failures are results carrying the system's error number.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/PlatformText.h"

namespace Platform {

struct TSpawnOptions {
  // Descriptors the child gets as its standard input, output and error; -1 for the parent's
  // own. One descriptor may serve several of them. They are not closed here.
  std::intptr_t StdIn = -1;
  std::intptr_t StdOut = -1;
  std::intptr_t StdErr = -1;
  // The child starts a session of its own (setsid).
  bool NewSession = false;
  // "NAME=value" entries the child's environment holds besides (or in place of) the parent's:
  // a way to hand a child a value that must not appear on its command line, which every user
  // of the machine can read.
  std::vector<std::string> ExtraEnvironment;
};

enum class TProcessWaitResult {
  Ended,    // the child has ended
  Running,  // it was still running when the wait ended
  Failed    // the system refused the wait; the error number says why
};

class TSpawnedProcess {
 public:
  // Starts the program. Answers nullptr and sets Error to the system's error number when it
  // cannot be started: no such program (ENOENT), not executable (EACCES, ENOEXEC), too many
  // processes... An empty Argv gives ENOENT.
  static std::unique_ptr<TSpawnedProcess> Start(const std::vector<UnicodeString>& Argv,
                                                const TSpawnOptions& Options, int& Error);
  ~TSpawnedProcess();  // never ends the child; a running one goes to the reaper
  TSpawnedProcess(const TSpawnedProcess&) = delete;
  TSpawnedProcess& operator=(const TSpawnedProcess&) = delete;

  int Pid() const { return FPid; }

  // Waits up to Milliseconds (negative: without limit) for the child to end, without reaping
  // it: Ended, Running at the end of the wait, or Failed with Error set.
  TProcessWaitResult WaitFor(std::int64_t Milliseconds, int& Error);
  // Reads the exit code of a child that has ended, and reaps it: Ended with Code set to its
  // exit status (0..255), or 128 + the signal number when a signal ended it; Running (Code
  // untouched) while it runs; Failed with Error set when the system refuses. Once read, the
  // code is kept and answered again.
  TProcessWaitResult ReadExitCode(int& Code, int& Error);
  // True while the child runs: it has not ended within Milliseconds.
  bool StillActive(std::int64_t Milliseconds = 0);
  // Ends the child with SIGKILL and reaps it. True when it has ended, also when it already had.
  bool Kill();

 private:
  TSpawnedProcess(int Pid, int PidFd) : FPid(Pid), FPidFd(PidFd) {}
  // Reaps the child if it has ended; true when it is reaped (now or before).
  bool TryReap(bool Block, int& Error);

  int FPid;
  int FPidFd;
  bool FReaped = false;
  int FExitCode = 0;
};

// Blocks until every child handed to the reaper by a destroyed TSpawnedProcess has ended and
// been reaped. For tests, and for an orderly end that must not leave children behind.
void WaitForDroppedChildren();

}  // namespace Platform
