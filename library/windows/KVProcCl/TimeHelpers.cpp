/*
 * Finds a month's start by splitting the date and rebuilding it with day 1, which drops the time
 * of day, and forwards pauses to the platform's sleep.
 */
#include "KVProcCl/TimeHelpers.h"

#include "Platform/Process.h"

namespace KVProcCl {

Platform::TDateTime FirstDayOfMonth(Platform::TDateTime Date) {
  std::uint16_t Year = 0;
  std::uint16_t Month = 0;
  std::uint16_t Day = 0;
  Platform::DecodeDate(Date, Year, Month, Day);
  return Platform::EncodeDate(Year, Month, 1);
}

void Pause(std::int64_t Milliseconds) { Platform::Sleep(Milliseconds); }

}  // namespace KVProcCl
