/*
 * Reads CLOCK_MONOTONIC in milliseconds unless a replacement function is stored, with one mutex
 * guarding that function for readers and writers alike.
 */
#include "Platform/MonotonicClock.h"

#include <mutex>

#include <time.h>

namespace Platform {
namespace {

std::mutex MonotonicClockLock;

TMonotonicClockFunction& MonotonicClockInForce() {
  static TMonotonicClockFunction Clock;
  return Clock;
}

std::int64_t SystemMonotonicMilliseconds() {
  struct timespec Stamp;
  ::clock_gettime(CLOCK_MONOTONIC, &Stamp);
  return static_cast<std::int64_t>(Stamp.tv_sec) * 1000 + Stamp.tv_nsec / 1000000;
}

}  // namespace

std::int64_t MonotonicMilliseconds() {
  TMonotonicClockFunction Clock;
  {
    std::lock_guard<std::mutex> Guard(MonotonicClockLock);
    Clock = MonotonicClockInForce();
  }
  // The copy is called after the lock is released, so a clock function may itself call
  // SetMonotonicClock without deadlocking.
  return Clock ? Clock() : SystemMonotonicMilliseconds();
}

void SetMonotonicClock(TMonotonicClockFunction Clock) {
  std::lock_guard<std::mutex> Guard(MonotonicClockLock);
  MonotonicClockInForce() = std::move(Clock);
}

}  // namespace Platform
