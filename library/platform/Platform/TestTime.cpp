/*
 * Shifts the process's clocks by an offset in milliseconds, read through Ahead at each look at the
 * time. The offset is either Paused, which grows when a replaced delay is called, or a counter in
 * a mapped file that another process can move on.
 */
#include "Platform/TestTime.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/MonotonicClock.h"

namespace Platform {
namespace {

constexpr double MillisecondsPerDay = 24.0 * 60 * 60 * 1000;

std::int64_t SystemMilliseconds() {
  struct timespec Stamp;
  ::clock_gettime(CLOCK_MONOTONIC, &Stamp);
  return static_cast<std::int64_t>(Stamp.tv_sec) * 1000 + Stamp.tv_nsec / 1000000;
}

// The milliseconds the clocks run ahead: the time paused so far, or the test's file.
std::atomic<std::int64_t> Paused{0};
const std::atomic<std::int64_t>* Ahead = &Paused;

void RunAhead() {
  SetMonotonicClock([] { return SystemMilliseconds() + Ahead->load(); });
  // Now counts in days, so 3,600,000 ms ahead adds 1/24.
  SetClock([] { return SystemNow() + static_cast<double>(Ahead->load()) / MillisecondsPerDay; });
}

// The test's clock file, mapped for the life of the process.
const std::atomic<std::int64_t>* MapClockFile(const char* Name) {
  const int Fd = ::open(Name, O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return nullptr;
  void* Map = ::mmap(nullptr, sizeof(std::int64_t), PROT_READ, MAP_SHARED, Fd, 0);
  ::close(Fd);
  if (Map == MAP_FAILED) return nullptr;
  // Another process may write the value, and a lock inside this process could not guard it.
  static_assert(std::atomic<std::int64_t>::is_always_lock_free);
  return static_cast<const std::atomic<std::int64_t>*>(Map);
}

}  // namespace

bool TakeTestTimeFromEnvironment() {
  // The clock file wins over KV_TEST_PAUSES; if it cannot be mapped, the pauses setting is not
  // tried.
  if (const char* Name = std::getenv("KV_TEST_CLOCK"); Name != nullptr && *Name != '\0') {
    const std::atomic<std::int64_t>* File = MapClockFile(Name);
    if (File == nullptr) return false;
    Ahead = File;
    RunAhead();
    return true;
  }
  if (const char* Pauses = std::getenv("KV_TEST_PAUSES");
      Pauses != nullptr && std::strcmp(Pauses, "pass") == 0) {
    SetDelay([](std::int64_t Milliseconds) { Paused += Milliseconds; });
    RunAhead();
    return true;
  }
  return false;
}

}  // namespace Platform
