#pragma once
// Reading a time of day from text with the time separator and AM/PM strings of a format
// settings record (the process-wide FormatSettings() unless one is given).
//
// Accepted: blanks, the hour, then optionally the separator and the minutes, then optionally the
// separator and the seconds, then optionally '.' and milliseconds; then blanks and optionally an
// AM or PM marker (the settings' TimeAMString / TimePMString, or "AM" / "PM", any case), then
// blanks. "10" is 10:00. With a marker the hour is 0..12 (12 AM is midnight, 12 PM noon);
// without one 0..23. Minutes and seconds are 0..59, milliseconds 0..999.
// The result is the fraction of a day (TDateTime with date part 0).
// Pure functions: thread-safe while the settings are not changed.

#include <string_view>

#include "Platform/DateTime.h"
#include "Platform/FormatSettings.h"

namespace Platform {

// False (Value untouched) when S is not a time.
bool TryStrToTime(std::u16string_view S, TDateTime& Value, const TFormatSettings& Settings);
bool TryStrToTime(std::u16string_view S, TDateTime& Value);
// Raises EConvertError "'<S>' is not a valid time" when S is not a time.
TDateTime StrToTime(std::u16string_view S, const TFormatSettings& Settings);
TDateTime StrToTime(std::u16string_view S);
// Default when S is not a time.
TDateTime StrToTimeDef(std::u16string_view S, TDateTime Default, const TFormatSettings& Settings);
TDateTime StrToTimeDef(std::u16string_view S, TDateTime Default);

}  // namespace Platform
