#include "Platform/SpawnedProcess.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform {
namespace {

// glibc 2.36 declares no usable pidfd wrappers for C++; the system calls are stable.
int PidFdOpen(pid_t Pid) { return static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0)); }
int PidFdSendSignal(int PidFd, int Signal) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, PidFd, Signal, nullptr, 0));
}

// Reaps the child behind PidFd. Answers 1 when it is reaped (Code set), 0 when it still runs,
// -1 with errno set when the system refuses.
int ReapPidFd(int PidFd, bool Block, int& Code) {
  siginfo_t Info{};
  int Result;
  do {
    Result = ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(PidFd), &Info,
                      WEXITED | (Block ? 0 : WNOHANG));
  } while (Result < 0 && errno == EINTR);
  if (Result < 0) return -1;
  if (Info.si_pid == 0) return 0;
  Code = Info.si_code == CLD_EXITED ? Info.si_status : 128 + Info.si_status;
  return 1;
}

// The process-wide reaper: a thread that polls the handles of dropped children and reaps each
// as it ends. It is made on first use and never destroyed, so a handle dropped during the
// program's own shut-down still finds it; the thread ends with the process.
class TReaper {
 public:
  static TReaper& Instance() {
    static TReaper* Reaper = new TReaper;
    return *Reaper;
  }

  void Adopt(int PidFd) {
    std::lock_guard<std::mutex> Guard(FLock);
    FChildren.push_back(PidFd);
    if (!FThread.joinable()) {
      FThread = std::thread([this] { Run(); });
    }
    Wake();
  }

  void WaitUntilEmpty() {
    std::unique_lock<std::mutex> Guard(FLock);
    FEmptied.wait(Guard, [this] { return FChildren.empty(); });
  }

 private:
  TReaper() {
    if (::pipe2(FWake, O_CLOEXEC | O_NONBLOCK) != 0) FWake[0] = FWake[1] = -1;
  }

  void Wake() {
    const char Byte = 1;
    const ssize_t Ignored = ::write(FWake[1], &Byte, 1);  // a full pipe wakes the thread anyway
    (void)Ignored;
  }

  void Run() {
    std::vector<pollfd> Polled;
    for (;;) {
      {
        std::lock_guard<std::mutex> Guard(FLock);
        Polled.assign(1, pollfd{FWake[0], POLLIN, 0});
        for (int PidFd : FChildren) Polled.push_back(pollfd{PidFd, POLLIN, 0});
      }
      if (::poll(Polled.data(), Polled.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return;  // cannot wait any more; the children left are reaped by init after us
      }
      char Drain[64];
      while (::read(FWake[0], Drain, sizeof Drain) > 0) {
      }
      std::vector<int> Reaped;
      for (std::size_t I = 1; I < Polled.size(); ++I) {
        if (Polled[I].revents == 0) continue;
        int Code = 0;
        // ECHILD: someone else reaped it; it needs nothing more from us either.
        if (ReapPidFd(Polled[I].fd, false, Code) != 0) Reaped.push_back(Polled[I].fd);
      }
      if (Reaped.empty()) continue;
      std::lock_guard<std::mutex> Guard(FLock);
      for (int PidFd : Reaped) {
        ::close(PidFd);
        std::erase(FChildren, PidFd);
      }
      if (FChildren.empty()) FEmptied.notify_all();
    }
  }

  std::mutex FLock;
  std::condition_variable FEmptied;
  std::vector<int> FChildren;
  int FWake[2] = {-1, -1};
  std::thread FThread;
};

// Frees the spawn records however Start leaves.
struct TSpawnRecords {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attributes;
  std::vector<int> Copies;
  TSpawnRecords() {
    ::posix_spawn_file_actions_init(&Actions);
    ::posix_spawnattr_init(&Attributes);
  }
  ~TSpawnRecords() {
    ::posix_spawn_file_actions_destroy(&Actions);
    ::posix_spawnattr_destroy(&Attributes);
    for (int Fd : Copies) ::close(Fd);
  }
};

}  // namespace

std::unique_ptr<TSpawnedProcess> TSpawnedProcess::Start(const std::vector<UnicodeString>& Argv,
                                                        const TSpawnOptions& Options, int& Error) {
  Error = 0;
  if (Argv.empty() || Argv[0].empty()) {
    Error = ENOENT;
    return nullptr;
  }
  std::vector<std::string> Args;
  for (const UnicodeString& Arg : Argv) Args.push_back(UnicodeToUtf8(Arg));
  std::vector<char*> Pointers;
  for (std::string& Arg : Args) Pointers.push_back(Arg.data());
  Pointers.push_back(nullptr);

  TSpawnRecords Records;
  // Each given descriptor is first copied above 2, so that putting one in place as 0, 1 or 2
  // never overwrites another still to be moved (a caller's descriptor may itself be 0, 1 or
  // 2). The copies are close-on-exec in the parent and closed when Start returns.
  const std::intptr_t Given[3] = {Options.StdIn, Options.StdOut, Options.StdErr};
  for (int Target = 0; Target < 3; ++Target) {
    if (Given[Target] < 0) continue;
    const int Copy = ::fcntl(static_cast<int>(Given[Target]), F_DUPFD_CLOEXEC, 3);
    if (Copy < 0) {
      Error = errno;
      return nullptr;
    }
    Records.Copies.push_back(Copy);
    ::posix_spawn_file_actions_adddup2(&Records.Actions, Copy, Target);
  }
  // Whatever the parent holds beyond the standard three stays behind, close-on-exec or not.
  ::posix_spawn_file_actions_addclosefrom_np(&Records.Actions, 3);

  short Flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (Options.NewSession) Flags |= POSIX_SPAWN_SETSID;
  ::posix_spawnattr_setflags(&Records.Attributes, Flags);
  sigset_t Signals;
  sigemptyset(&Signals);
  ::posix_spawnattr_setsigmask(&Records.Attributes, &Signals);
  // A signal the parent ignores (SIGPIPE, say) would stay ignored in the child.
  sigfillset(&Signals);
  ::posix_spawnattr_setsigdefault(&Records.Attributes, &Signals);

  // The environment: the parent's, with the extra entries added or put in place of the
  // parent's entries of the same names.
  std::vector<char*> Environment;
  if (!Options.ExtraEnvironment.empty()) {
    const auto NameOf = [](std::string_view Entry) { return Entry.substr(0, Entry.find('=')); };
    for (char** Entry = environ; *Entry != nullptr; ++Entry) {
      const std::string_view Name = NameOf(*Entry);
      const bool Replaced =
          std::any_of(Options.ExtraEnvironment.begin(), Options.ExtraEnvironment.end(),
                      [&](const std::string& Extra) { return NameOf(Extra) == Name; });
      if (!Replaced) Environment.push_back(*Entry);
    }
    for (const std::string& Extra : Options.ExtraEnvironment) {
      Environment.push_back(const_cast<char*>(Extra.c_str()));
    }
    Environment.push_back(nullptr);
  }
  char** ChildEnvironment = Environment.empty() ? environ : Environment.data();
  pid_t Pid = 0;
  const bool Searched = Args[0].find('/') == std::string::npos;
  const int Result = Searched
                         ? ::posix_spawnp(&Pid, Args[0].c_str(), &Records.Actions,
                                          &Records.Attributes, Pointers.data(), ChildEnvironment)
                         : ::posix_spawn(&Pid, Args[0].c_str(), &Records.Actions,
                                         &Records.Attributes, Pointers.data(), ChildEnvironment);
  if (Result != 0) {
    Error = Result;
    return nullptr;
  }
  const int PidFd = PidFdOpen(Pid);
  if (PidFd < 0) {
    // Not yet reaped, so the number is still our child's: it cannot be watched, so it goes.
    Error = errno;
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
    return nullptr;
  }
  ::fcntl(PidFd, F_SETFD, FD_CLOEXEC);
  return std::unique_ptr<TSpawnedProcess>(new TSpawnedProcess(Pid, PidFd));
}

TSpawnedProcess::~TSpawnedProcess() {
  int Error = 0;
  if (TryReap(false, Error) || Error == ECHILD) {
    ::close(FPidFd);
    return;
  }
  TReaper::Instance().Adopt(FPidFd);
}

bool TSpawnedProcess::TryReap(bool Block, int& Error) {
  if (FReaped) return true;
  int Code = 0;
  const int Result = ReapPidFd(FPidFd, Block, Code);
  if (Result < 0) {
    Error = errno;
    return false;
  }
  if (Result == 0) return false;
  FReaped = true;
  FExitCode = Code;
  return true;
}

TProcessWaitResult TSpawnedProcess::WaitFor(std::int64_t Milliseconds, int& Error) {
  if (FReaped) return TProcessWaitResult::Ended;
  using Clock = std::chrono::steady_clock;
  const auto Deadline =
      Clock::now() + std::chrono::milliseconds(Milliseconds < 0 ? 0 : Milliseconds);
  for (;;) {
    int Timeout = -1;
    if (Milliseconds >= 0) {
      const auto Left =
          std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
      Timeout = static_cast<int>(std::clamp<std::int64_t>(Left, 0, INT_MAX));
    }
    pollfd Polled{FPidFd, POLLIN, 0};
    const int Result = ::poll(&Polled, 1, Timeout);
    if (Result > 0) return TProcessWaitResult::Ended;
    if (Result < 0 && errno != EINTR) {
      Error = errno;
      return TProcessWaitResult::Failed;
    }
    // A poll of INT_MAX milliseconds that ran out is not the end of a longer wait.
    if (Result == 0 && Milliseconds >= 0 && Clock::now() >= Deadline)
      return TProcessWaitResult::Running;
  }
}

TProcessWaitResult TSpawnedProcess::ReadExitCode(int& Code, int& Error) {
  Error = 0;
  if (TryReap(false, Error)) {
    Code = FExitCode;
    return TProcessWaitResult::Ended;
  }
  return Error != 0 ? TProcessWaitResult::Failed : TProcessWaitResult::Running;
}

bool TSpawnedProcess::StillActive(std::int64_t Milliseconds) {
  int Error = 0;
  return WaitFor(Milliseconds, Error) == TProcessWaitResult::Running;
}

bool TSpawnedProcess::Kill() {
  int Error = 0;
  if (FReaped) return true;
  // The pidfd names our child alone, even if it has ended meanwhile; ESRCH then is harmless.
  PidFdSendSignal(FPidFd, SIGKILL);
  return TryReap(true, Error);
}

void WaitForDroppedChildren() { TReaper::Instance().WaitUntilEmpty(); }

}  // namespace Platform
