/*
 * Pauses through the standard library's thread sleep and reports the process id.
 */
#include "Platform/Process.h"

#include <chrono>
#include <thread>

#include <unistd.h>

namespace Platform {

void Sleep(std::int64_t Milliseconds) {
  if (Milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

void SleepMicroseconds(std::int64_t Microseconds) {
  if (Microseconds > 0) std::this_thread::sleep_for(std::chrono::microseconds(Microseconds));
}

// Asked anew on each call, not stored, so a forked child gets its own id.
std::uint32_t GetCurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

}  // namespace Platform
