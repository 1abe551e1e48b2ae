/*
 * Converts between calendar parts and a day count held in a double. Encoding checks the parts and
 * adds up days; DecodeDate, DecodeTime and DayOfWeek all go through Split, which rounds to whole
 * milliseconds first, so date and time taken from one value rest on the same rounding. Bad input
 * gives false or zeros, except in EncodeDate and EncodeTime, which throw. The file date functions
 * depend on the time zone of the process.
 */
#include "Platform/DateTime.h"

#include <algorithm>
#include <cmath>

#include <time.h>

#include "Platform/Exception.h"

namespace Platform {
namespace {

// Days from 1 January 0001 (day 1) to 30 December 1899.
constexpr std::int64_t DateDelta = 693594;
constexpr std::int64_t MSecsPerDayInt = 86400000;
// Day 1 of year 1 and the last day of 9999, as date-time days.
constexpr std::int64_t FirstDay = 1 - DateDelta;
constexpr std::int64_t LastDay = 2958465;

// Month must be 1 to 12, as it indexes the table unchecked.
int DaysInMonth(int Year, int Month) {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

// Splits a value into whole days (towards zero) and milliseconds into the day.
bool Split(TDateTime Value, std::int64_t& Days, std::int64_t& MSecs) {
  // Tested before llround, which has no defined result for NaN or huge values. The limits are a
  // day wider at each end because times on the first day lie below FirstDay: 18:00 on it is
  // -693593.75.
  if (!std::isfinite(Value) || Value < FirstDay - 1 || Value > LastDay + 1) return false;
  const std::int64_t Total = std::llround(Value * MSecsPerDay);
  // For -1.25 the total is -108000000 ms: day -1, and a remainder of -21600000 whose absolute
  // value is 06:00.
  Days = Total / MSecsPerDayInt;
  MSecs = std::llabs(Total % MSecsPerDayInt);
  return true;
}

}  // namespace

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date) {
  // The month is checked before DaysInMonth is called with it.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > DaysInMonth(Year, Month)) {
    return false;
  }
  std::int64_t Days = Day;
  for (int M = 1; M < Month; ++M) Days += DaysInMonth(Year, M);
  // Days of the full years before this one, leap days included. For 1 January 1900, Y is 1899:
  // 693135 + 474 - 18 + 4, plus 1 for the day, is 693596, and less DateDelta that is day 2.
  const std::int64_t Y = Year - 1;
  Days += Y * 365 + Y / 4 - Y / 100 + Y / 400;
  Date = static_cast<double>(Days - DateDelta);
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime Date;
  if (!TryEncodeDate(Year, Month, Day, Date)) {
    throw EConvertError("Invalid argument to date encode");
  }
  return Date;
}

bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time) {
  if (Hour < 0 || Hour >= 24 || Min < 0 || Min >= 60 || Sec < 0 || Sec >= 60 || MSec < 0 ||
      MSec >= 1000) {
    return false;
  }
  Time = (((Hour * 60 + Min) * 60 + Sec) * 1000 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec) {
  TDateTime Time;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, Time)) {
    throw EConvertError("Invalid argument to time encode");
  }
  return Time;
}

void DecodeDate(TDateTime Date, std::uint16_t& Year, std::uint16_t& Month, std::uint16_t& Day) {
  Year = Month = Day = 0;
  std::int64_t Days, MSecs;
  if (!Split(Date, Days, MSecs)) return;
  std::int64_t T = Days + DateDelta;  // 1 = 1 January 0001
  // Split lets through up to a day beyond either end; those values are dropped here and leave the
  // zeros.
  if (T < 1 || T > LastDay + DateDelta) return;
  --T;
  constexpr std::int64_t D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
  std::int64_t Y = 1;
  Y += (T / D400) * 400;
  T %= D400;
  // The last day of a cycle divides out one too far. 31 December 2000 leaves T = 146096, so I = 4
  // and D = 0, put back to 3 and 36524. The year step below does the same: 4 and 0 become 3 and
  // 365, and the year comes to 1 + 1600 + 300 + 96 + 3 = 2000.
  std::int64_t I = T / D100;
  std::int64_t D = T % D100;
  if (I == 4) {  // the last day of a 400-year cycle
    --I;
    D += D100;
  }
  Y += I * 100;
  I = D / D4;
  D %= D4;
  Y += I * 4;
  I = D / D1;
  D %= D1;
  if (I == 4) {  // the last day of a leap year
    --I;
    D += D1;
  }
  Y += I;
  // D counts from 0 within the year. 365 in a leap year loses 335 days for January to November,
  // and the 30 left becomes the 31st.
  int M = 1;
  while (D >= DaysInMonth(static_cast<int>(Y), M)) D -= DaysInMonth(static_cast<int>(Y), M++);
  Year = static_cast<std::uint16_t>(Y);
  Month = static_cast<std::uint16_t>(M);
  Day = static_cast<std::uint16_t>(D + 1);
}

void DecodeTime(TDateTime Time, std::uint16_t& Hour, std::uint16_t& Min, std::uint16_t& Sec,
                std::uint16_t& MSec) {
  Hour = Min = Sec = MSec = 0;
  std::int64_t Days, MSecs;
  if (!Split(Time, Days, MSecs)) return;
  MSec = static_cast<std::uint16_t>(MSecs % 1000);
  Sec = static_cast<std::uint16_t>(MSecs / 1000 % 60);
  Min = static_cast<std::uint16_t>(MSecs / 60000 % 60);
  Hour = static_cast<std::uint16_t>(MSecs / 3600000);
}

// Returns 0 for a value that cannot be decoded. The second % 7 keeps days before day 0 in range:
// day -8 gives -2, then 5, so 6, a Friday.
int DayOfWeek(TDateTime Date) {
  std::int64_t Days, MSecs;
  if (!Split(Date, Days, MSecs)) return 0;
  // Day 0 (30 December 1899) was a Saturday.
  return static_cast<int>(((Days + 6) % 7 + 7) % 7) + 1;
}

TDateTime FileDateToDateTime(std::int64_t FileDate) {
  const time_t Seconds = static_cast<time_t>(FileDate);
  struct tm Local;
  if (::localtime_r(&Seconds, &Local) == nullptr) return 0;
  TDateTime Date, Time;
  // A failure returns 0, which is also the valid date 30 December 1899, so callers cannot tell the
  // two apart.
  if (!TryEncodeDate(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday, Date) ||
      !TryEncodeTime(Local.tm_hour, Local.tm_min, std::min(Local.tm_sec, 59), 0, Time)) {
    return 0;
  }
  return Date + Time;
}

std::int64_t DateTimeToFileDate(TDateTime DateTime) {
  std::uint16_t Year, Month, Day, Hour, Min, Sec, MSec;
  // Milliseconds are decoded but not carried over: a file date holds whole seconds.
  DecodeDate(DateTime, Year, Month, Day);
  DecodeTime(DateTime, Hour, Min, Sec, MSec);
  struct tm Local = {};
  Local.tm_year = Year - 1900;
  Local.tm_mon = Month - 1;
  Local.tm_mday = Day;
  Local.tm_hour = Hour;
  Local.tm_min = Min;
  Local.tm_sec = Sec;
  Local.tm_isdst = -1;  // let the zone rules decide
  return static_cast<std::int64_t>(::mktime(&Local));
}

}  // namespace Platform
