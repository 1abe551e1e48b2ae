/*
 * Starts a program by fork and execve with its output and errors on pipes, then reads them and
 * waits for its end under deadlines. Each public call turns its time-out into one deadline, which
 * the helpers measure against a steady clock, so many small reads cannot stretch it. Output read
 * past a line end is kept in FPending, which ReadLine and ReadAllOutput both take from before the
 * pipe. Once the child is reaped its code is kept, and neither Wait nor the destructor waits for
 * that process id again.
 */
#include "PlatformTesting/ProgramUnderTest.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PlatformTesting/Unprivileged.h"

extern char** environ;

namespace PlatformTesting {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point Deadline) {
  // Never negative, since poll takes a negative time as no limit; less than a whole millisecond
  // left counts as 0.
  const auto Left =
      std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
  return Left > 0 ? static_cast<int>(Left) : 0;
}

// Reads what is there on Fd, waiting until Deadline for something: false at the end of the
// output or when nothing came in time.
bool ReadSome(int Fd, std::string& Into, Clock::time_point Deadline, bool& Ended) {
  for (;;) {
    pollfd Poll{Fd, POLLIN, 0};
    const int Ready = ::poll(&Poll, 1, MillisecondsLeft(Deadline));
    // A signal handled meanwhile is no time-out: the loop polls again with only the time still
    // left.
    if (Ready < 0 && errno == EINTR) continue;
    if (Ready <= 0) return false;
    char Buffer[4096];
    const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
    if (Got < 0 && errno == EINTR) continue;
    // Ended tells the end of the output from a time-out; both return false, and ReadLine words its
    // exception by it.
    if (Got <= 0) {
      Ended = true;
      return false;
    }
    Into.append(Buffer, static_cast<std::size_t>(Got));
    return true;
  }
}

}  // namespace

TProgramUnderTest::TProgramUnderTest(
    const std::vector<std::string>& Argv,
    const std::vector<std::pair<std::string, std::string>>& Environment)
    : TProgramUnderTest(Argv, TProgramStart{Environment, {}, {}}) {}

TProgramUnderTest::TProgramUnderTest(const std::vector<std::string>& Argv,
                                     const TProgramStart& Start) {
  if (Argv.empty()) throw std::runtime_error("no program");
  // Everything the child needs is made before the fork: after it, a threaded parent's child
  // may only call async-signal-safe functions.
  const auto Named = [](const std::string& Entry, const std::string& Name) {
    // The '=' check keeps PATH from matching PATHS=x, where the character after the name is S.
    return Entry.size() > Name.size() && Entry.compare(0, Name.size(), Name) == 0 &&
           Entry[Name.size()] == '=';
  };
  std::vector<std::string> EnvText;
  for (char** E = environ; *E != nullptr; ++E) {
    const std::string Entry(*E);
    bool Dropped = false;
    for (const std::string& Name : Start.Unset) Dropped = Dropped || Named(Entry, Name);
    // A variable to be set is dropped from the inherited ones first, so that its new entry is not
    // a second one of the same name.
    for (const auto& Set : Start.Environment) Dropped = Dropped || Named(Entry, Set.first);
    if (!Dropped) EnvText.push_back(Entry);
  }
  for (const auto& [Name, Value] : Start.Environment) EnvText.push_back(Name + "=" + Value);
  // These pointers lead into the strings of EnvText, which must not grow or change from here until
  // execve.
  std::vector<char*> Envp;
  for (std::string& E : EnvText) Envp.push_back(E.data());
  Envp.push_back(nullptr);
  std::vector<std::string> ArgText(Argv);
  std::vector<char*> Args;
  for (std::string& A : ArgText) Args.push_back(A.data());
  Args.push_back(nullptr);

  int Out[2];
  int Err[2];
  // O_CLOEXEC closes the originals at execve, also in other programs started meanwhile; the copies
  // dup2 makes on 1 and 2 lack the flag and stay open. A write end left open elsewhere would hold
  // back the end of the output.
  if (::pipe2(Out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (::pipe2(Err, O_CLOEXEC) != 0) {
    ::close(Out[0]);
    ::close(Out[1]);
    throw std::runtime_error("pipe failed");
  }
  FPid = ::fork();
  if (FPid == 0) {
    ::dup2(Out[1], 1);
    ::dup2(Err[1], 2);
    // In the child no exception can reach the test: a failed chdir or execve shows only as exit
    // code 127 from Wait. The folder is entered before the user changes, so with the rights of
    // this process.
    if (!Start.Folder.empty() && ::chdir(Start.Folder.c_str()) != 0) ::_exit(127);
    if (Start.Unprivileged && !DropToUnprivilegedUser()) ::_exit(126);
    ::execve(Args[0], Args.data(), Envp.data());
    ::_exit(127);
  }
  ::close(Out[1]);
  ::close(Err[1]);
  FOut = Out[0];
  FErr = Err[0];
  // The destructor does not run for a constructor that throws, so both read ends are closed here.
  if (FPid < 0) {
    ::close(FOut);
    ::close(FErr);
    throw std::runtime_error("fork failed");
  }
}

TProgramUnderTest::~TProgramUnderTest() {
  if (!FReaped && FPid > 0) {
    ::kill(FPid, SIGKILL);
    int Status = 0;
    ::waitpid(FPid, &Status, 0);
  }
  if (FOut >= 0) ::close(FOut);
  if (FErr >= 0) ::close(FErr);
}

std::string TProgramUnderTest::ReadLine(int TimeoutMs) {
  const Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    const std::size_t End = FPending.find('\n');
    if (End != std::string::npos) {
      std::string Line = FPending.substr(0, End);
      // If one read brought "a\nb", this call returns "a" and leaves "b" for the next one.
      FPending.erase(0, End + 1);
      return Line;
    }
    bool Ended = false;
    if (!ReadSome(FOut, FPending, Deadline, Ended))
      throw std::runtime_error(Ended ? "the program's output ended" : "no line in time");
  }
}

std::string TProgramUnderTest::ReadAllErrors(int TimeoutMs) {
  const Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  std::string Text;
  bool Ended = false;
  while (!Ended && ReadSome(FErr, Text, Deadline, Ended)) {
  }
  return Text;
}

std::string TProgramUnderTest::ReadAllOutput(int TimeoutMs) {
  const Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  // What ReadLine read beyond its last line comes first, so no output is lost between the two.
  std::string Text = std::move(FPending);
  FPending.clear();
  bool Ended = false;
  while (!Ended && ReadSome(FOut, Text, Deadline, Ended)) {
  }
  return Text;
}

void TProgramUnderTest::Terminate() { ::kill(FPid, SIGTERM); }

void TProgramUnderTest::Interrupt() { ::kill(FPid, SIGINT); }

int TProgramUnderTest::Wait(int TimeoutMs) {
  if (FReaped) return FCode;
  const Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs);
  // The child's process descriptor becomes readable when it ends: the wait sleeps until then
  // or the deadline. Where the system has none, a short pause between looks.
  const int Ended = static_cast<int>(::syscall(SYS_pidfd_open, FPid, 0));
  int Code = -1;
  for (;;) {
    int Status = 0;
    // The look comes before the deadline check, so a time-out of 0 still reaps a child that has
    // ended. After a -1 nothing is reaped, and Wait may be called again.
    const pid_t Done = ::waitpid(FPid, &Status, WNOHANG);
    if (Done == FPid) {
      FReaped = true;
      // Exit code 3 gives 3; an end by SIGTERM (15) gives 128 + 15 = 143.
      FCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
      Code = FCode;
      break;
    }
    const int Left = MillisecondsLeft(Deadline);
    if (Left == 0) break;
    if (Ended >= 0) {
      pollfd Poll{Ended, POLLIN, 0};
      ::poll(&Poll, 1, Left);
    } else {
      ::usleep(2000);
    }
  }
  if (Ended >= 0) ::close(Ended);
  return Code;
}

}  // namespace PlatformTesting
