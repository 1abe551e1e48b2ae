#include "Platform/Clock.h"

#include <cmath>
#include <mutex>

#include <time.h>

namespace Platform {
namespace {

std::mutex ClockLock;

TClockFunction& ClockInForce() {
  static TClockFunction Clock;
  return Clock;
}

}  // namespace

TDateTime SystemNow() {
  struct timespec Stamp;
  ::clock_gettime(CLOCK_REALTIME, &Stamp);
  struct tm Local;
  ::localtime_r(&Stamp.tv_sec, &Local);
  TDateTime Day = 0, Time = 0;
  TryEncodeDate(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Day);
  // A leap second (tm_sec 60) is shown as the last second of its minute.
  TryEncodeTime(Local.tm_hour, Local.tm_min, Local.tm_sec > 59 ? 59 : Local.tm_sec,
                static_cast<int>(Stamp.tv_nsec / 1000000), Time);
  return Day + Time;
}

namespace {

TClockFunction ClockNowInForce() {
  std::lock_guard<std::mutex> Guard(ClockLock);
  return ClockInForce();
}

}  // namespace

TDateTime Now() {
  const TClockFunction Clock = ClockNowInForce();
  return Clock ? Clock() : SystemNow();
}

TDateTime PreciseNow() {
  const TClockFunction Clock = ClockNowInForce();
  if (Clock) return Clock();
  struct timespec Stamp;
  ::clock_gettime(CLOCK_REALTIME, &Stamp);
  struct tm Local;
  ::localtime_r(&Stamp.tv_sec, &Local);
  TDateTime Day = 0;
  TryEncodeDate(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Day);
  const int Second = Local.tm_sec > 59 ? 59 : Local.tm_sec;
  const double Seconds = Local.tm_hour * 3600.0 + Local.tm_min * 60.0 + Second +
                         static_cast<double>(Stamp.tv_nsec) / 1e9;
  return Day + Seconds / 86400.0;
}

// Towards zero, not down: before day 0 the whole part is the day and the fraction still counts
// forward from midnight, so 29 December 1899, 06:00 (-1.25) is day -1, not day -2.
TDateTime Date() { return std::trunc(Now()); }

void SetClock(TClockFunction Clock) {
  std::lock_guard<std::mutex> Guard(ClockLock);
  ClockInForce() = std::move(Clock);
}

}  // namespace Platform
