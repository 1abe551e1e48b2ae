#pragma once
// The calling process and thread: pausing the thread and the process's id.

#include <cstdint>

namespace Platform {

// Pauses the calling thread for at least Milliseconds (nothing for 0 or less).
void Sleep(std::int64_t Milliseconds);
// The same in microseconds, for the short first pauses of a poll.
void SleepMicroseconds(std::int64_t Microseconds);
std::uint32_t GetCurrentProcessId();

}  // namespace Platform
