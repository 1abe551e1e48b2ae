#pragma once
// The clock that time-outs and tick counts read: milliseconds from an arbitrary start, never
// set back with the wall clock (that one is Now, in Clock.h). Tests replace it with
// SetMonotonicClock to make time pass at will; nothing else should.
// Thread-safe: the clock may be read from any thread while another replaces it.

#include <cstdint>
#include <functional>

namespace Platform {

using TMonotonicClockFunction = std::function<std::int64_t()>;

// Milliseconds since an arbitrary start, from the clock in force.
std::int64_t MonotonicMilliseconds();
// Puts Clock in force; an empty function restores the system's monotonic clock.
void SetMonotonicClock(TMonotonicClockFunction Clock);

}  // namespace Platform
