#pragma once
// Reading a real number from text with the decimal separator of a format settings record (the
// process-wide FormatSettings() unless one is given).
//
// Accepted: blanks, an optional '+' or '-', decimal digits with the settings' decimal separator
// and a fraction (at least one digit in all; "5." and ".5" are numbers), then an optional
// exponent 'e' or 'E' with an optional sign and at least one digit, then blanks. Blanks are the
// space character only. Thousands separators are not accepted, and a value outside the range of
// double (too large, or too small to be told from zero) is refused.
// Pure functions: thread-safe while the settings are not changed.

#include <string_view>

#include "Platform/FormatSettings.h"

namespace Platform {

// False (Value untouched) when S is not a number.
bool TryStrToFloat(std::u16string_view S, double& Value, const TFormatSettings& Settings);
bool TryStrToFloat(std::u16string_view S, double& Value);
// Raises EConvertError "'<S>' is not a valid floating point value" when S is not a number.
double StrToFloat(std::u16string_view S, const TFormatSettings& Settings);
double StrToFloat(std::u16string_view S);

}  // namespace Platform
