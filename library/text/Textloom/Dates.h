#pragma once
// Dates read from loosely written text: a date typed with unusual separators or field orders,
// and a day/month/year date with a time in either order.
//
// Both readers go through the process-wide format settings (Platform::FormatSettings(): field
// order, date separator, two-digit-year window) and the one injectable clock for "the current
// year". The caller must not change the settings while a reader runs; otherwise stateless.
// A date-time below 0.1 means "no date" here: a date on or before 30 December 1899 is none.

#include "Platform/DateTime.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

using Platform::TDateTime;

// The date in Text, or DefaultDate when none can be read. Tried in turn:
//   - the text, trimmed of everything but letters and digits at its ends, read by the locale's
//     date reading (Platform::StrToDate);
//   - when the text holds no date separator of the locale: the first of '/', '-', '.' and blank
//     that occurs after the first character is taken as the separator, then the locale reading
//     again, then the three numbers read field by field: a number of 32 or more is the year, a
//     number above 12 the day, otherwise day/month or month/day as the locale reading would not
//     (a two-digit year is expanded by ExpandYear);
//   - a text of digits alone is a year (KvTxtToYear), read as 1 January of it.
// With a LatestDate above 0.1, a date after it moves back by 100 years (same month and day)
// until it is not; so with LatestDate = today a birth date typed "1/1/35" is not in the future.
// Raises Platform::EConvertError when the field-by-field reading finds a date that does not
// exist (31 February, or a year first and a middle field above 31), and when moving back
// meets 29 February of a year that has none. Callers that want no failure wrap the call.
TDateTime KVStrToDateRecovery(const UnicodeString& Text, TDateTime LatestDate,
                              TDateTime DefaultDate);

// A date as day/month/year with '/' separators and a time as hours:minutes[:seconds] with an
// optional AM/PM word, in either order ("25/12/2020 10:30", "10:30 PM 25/12/2020"), or a time
// alone. Years are taken as written (no two-digit expansion). A time that does not read gives
// the date at midnight; a date that does not read gives 0. Never raises.
TDateTime StringToDateTimeRecovery(const UnicodeString& Text);

}  // namespace Textloom
