#pragma once
// Reading a date from text with the date order, date separator and two-digit-year window of a
// format settings record (the process-wide FormatSettings() unless one is given).
//
// Accepted: two or three numbers separated by the settings' DateSeparator, with blanks allowed
// around each number, an optional separator after the last number and then blanks. Each number
// is one to four digits. The order of day, month and year is the order of 'd', 'M' and 'y' in
// ShortDateFormat (month-day-year, day-month-year or year-month-day). With two numbers they are
// day and month in that order and the year is the current year. A year of one or two digits is
// placed by TwoDigitYearCenturyWindow around the current year (see TFormatSettings); the
// current year comes from the clock in force (Platform/Clock.h). The date must exist.
// Pure functions apart from reading the clock: thread-safe while the settings are not changed.

#include <string_view>

#include "Platform/DateTime.h"
#include "Platform/FormatSettings.h"

namespace Platform {

// False (Value untouched) when S is not a date.
bool TryStrToDate(std::u16string_view S, TDateTime& Value, const TFormatSettings& Settings);
bool TryStrToDate(std::u16string_view S, TDateTime& Value);
// Raises EConvertError "'<S>' is not a valid date" when S is not a date.
TDateTime StrToDate(std::u16string_view S, const TFormatSettings& Settings);
TDateTime StrToDate(std::u16string_view S);
// Default when S is not a date.
TDateTime StrToDateDef(std::u16string_view S, TDateTime Default, const TFormatSettings& Settings);
TDateTime StrToDateDef(std::u16string_view S, TDateTime Default);

}  // namespace Platform
