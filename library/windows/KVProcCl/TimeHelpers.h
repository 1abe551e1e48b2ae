#pragma once
// Two small time services: the start of a date's month, and pausing the calling thread.

#include <cstdint>

#include "Platform/DateTime.h"

namespace KVProcCl {

// The first day of Date's month at 00:00: 31 March 2019 14:30 gives 1 March 2019 00:00.
// A value outside the years 1 to 9999 raises Platform::EConvertError.
Platform::TDateTime FirstDayOfMonth(Platform::TDateTime Date);

// Pauses the calling thread for at least Milliseconds (nothing for 0 or less).
void Pause(std::int64_t Milliseconds);

}  // namespace KVProcCl
