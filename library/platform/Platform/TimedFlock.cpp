#include "Platform/TimedFlock.h"

#include <atomic>
#include <ctime>
#include <mutex>

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include "Platform/SystemCallCounter.h"

namespace Platform {
namespace {

// Once due, the timer fires again every millisecond until the wait ends.
constexpr long RepeatNs = 1000000;

void NothingToDo(int) {}

// The system's monotonic clock in nanoseconds (the timer's own clock).
std::int64_t NowNs() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<std::int64_t>(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

std::once_flag InstallOnce;
std::atomic<bool> Installed{false};

// The thread's timer, made at its first timed wait.
struct TThreadTimer {
  timer_t Id{};
  bool Made = false;
  ~TThreadTimer() {
    if (Made) timer_delete(Id);
  }
};
thread_local TThreadTimer ThreadTimer;

// A forked child has none of its parent's timers: the forking thread, the child's only one,
// makes its own at its next wait.
void ForgetTimerInChild() { ThreadTimer.Made = false; }

void Install() {
  struct sigaction Old {};
  if (sigaction(TimedFlockSignal(), nullptr, &Old) != 0) return;
  if ((Old.sa_flags & SA_SIGINFO) != 0 || Old.sa_handler != SIG_DFL) return;  // someone else's
  struct sigaction Catch {};
  Catch.sa_handler = NothingToDo;
  sigemptyset(&Catch.sa_mask);
  Catch.sa_flags = 0;  // no SA_RESTART: the signal must end the blocking flock
  if (sigaction(TimedFlockSignal(), &Catch, nullptr) != 0) return;
  pthread_atfork(nullptr, nullptr, ForgetTimerInChild);
  Installed = true;
}

bool Arm(std::int64_t InMs) {
  if (!ThreadTimer.Made) {
    sigevent Event{};
    Event.sigev_notify = SIGEV_THREAD_ID;
    Event.sigev_signo = TimedFlockSignal();
    Event._sigev_un._tid = gettid();
    if (timer_create(CLOCK_MONOTONIC, &Event, &ThreadTimer.Id) != 0) return false;
    ThreadTimer.Made = true;
  }
  itimerspec When{};
  When.it_value.tv_sec = static_cast<time_t>(InMs / 1000);
  When.it_value.tv_nsec = static_cast<long>(InMs % 1000) * 1000000;
  if (When.it_value.tv_sec == 0 && When.it_value.tv_nsec == 0) When.it_value.tv_nsec = 1;
  When.it_interval.tv_nsec = RepeatNs;
  return timer_settime(ThreadTimer.Id, 0, &When, nullptr) == 0;
}

void Disarm() {
  const itimerspec Off{};
  timer_settime(ThreadTimer.Id, 0, &Off, nullptr);
}

}  // namespace

int TimedFlockSignal() { return SIGRTMAX - 2; }

bool TimedFlockAvailable() {
  std::call_once(InstallOnce, Install);
  if (!Installed) return false;
  sigset_t Blocked;
  if (pthread_sigmask(SIG_BLOCK, nullptr, &Blocked) != 0) return false;
  return sigismember(&Blocked, TimedFlockSignal()) == 0;
}

int TimedFlock(int Fd, int Operation, std::int64_t WaitMs) {
  if (WaitMs <= 0) return EWOULDBLOCK;
  const std::int64_t DeadlineNs = NowNs() + WaitMs * 1000000;
  if (!Arm(WaitMs)) return errno;
  int Result = 0;
  for (;;) {
    CountSystemCall(TSystemCall::Flock);
    if (::flock(Fd, Operation & ~LOCK_NB) == 0) break;
    Result = errno;
    if (Result != EINTR) break;
    Result = 0;
    // The timer's signal, or another one: the wait goes on until its time is spent.
    if (NowNs() >= DeadlineNs) {
      Result = EWOULDBLOCK;
      break;
    }
  }
  Disarm();
  return Result;
}

}  // namespace Platform
