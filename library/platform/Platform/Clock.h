#pragma once
// The one clock every date routine, stamp and time-out of the system reads. Tests replace it
// with SetClock to fix "now"; nothing else should.
// Thread-safe: the clock may be read from any thread while another replaces it.

#include <functional>

#include "Platform/DateTime.h"

namespace Platform {

using TClockFunction = std::function<TDateTime()>;

// The current local date and time, from the clock in force.
TDateTime Now();
// Today's date (Now without its time of day).
TDateTime Date();
// The system's own local date and time, to the millisecond, whatever clock is in force.
TDateTime SystemNow();
// Now as finely as a TDateTime holds it: the clock in force, and the system clock read to the
// nanosecond and rounded to the double (about a microsecond in this era). For stamps that
// must tell apart events less than a millisecond apart.
TDateTime PreciseNow();
// Puts Clock in force; an empty function restores the system clock.
void SetClock(TClockFunction Clock);

}  // namespace Platform
