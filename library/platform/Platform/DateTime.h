#pragma once
// TDateTime: a date and time of day as one double, counting days since 30 December 1899
// (day 0), with the time of day as the fraction; local time. Day 2 is 1 January 1900; values
// before day 0 count back, and their fraction still counts forward from midnight
// (-1.25 is 29 December 1899, 06:00).
// Years run from 1 to 9999. Everything here is a pure function: thread-safe.
// EncodeDate / EncodeTime raise EConvertError on values outside their ranges.

#include <cstdint>

namespace Platform {

using TDateTime = double;

inline constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int Year);

// False (Date untouched) unless Year is 1..9999, Month 1..12 and Day valid in that month.
bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Date);
// The same, raising EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(int Year, int Month, int Day);
// False (Time untouched) unless Hour < 24, Min < 60, Sec < 60 and MSec < 1000, none negative.
bool TryEncodeTime(int Hour, int Min, int Sec, int MSec, TDateTime& Time);
// The same, raising EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int Hour, int Min, int Sec, int MSec);

// The parts of a value, rounded to the nearest millisecond. A value outside years 1..9999
// (or not a number) decodes to all zeros instead of failing.
void DecodeDate(TDateTime Date, std::uint16_t& Year, std::uint16_t& Month, std::uint16_t& Day);
void DecodeTime(TDateTime Time, std::uint16_t& Hour, std::uint16_t& Min, std::uint16_t& Sec,
                std::uint16_t& MSec);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime Date);

// File dates are POSIX seconds; these convert them to and from local date-times.
TDateTime FileDateToDateTime(std::int64_t FileDate);
std::int64_t DateTimeToFileDate(TDateTime DateTime);

}  // namespace Platform
