#pragma once
// FormatFloat: a real number written by a format pattern, with the separators of a format
// settings record (the process-wide FormatSettings() unless one is given).
//
// Pattern characters:
//   0      a digit, always written (leading and trailing zeros fill)
//   #      a digit, written only when significant
//   .      the place of the decimal separator (the first one counts; the settings' separator is
//          written, and only when a decimal digit follows it)
//   ,      anywhere among the integer placeholders: group the integer digits by three with the
//          settings' thousands separator
//   "..." '...'  literal text, written without its quotes
//   ;      separates up to three sections: positive and default; negative; zero
//   any other character is written as it stands.
// So "\"$\",0.00" writes 1234.5 as "$1,234.50". Exponent forms are not supported.
//
// Rounding: the value is taken to 15 significant decimal digits and then rounded half away from
// zero at the last written decimal, so 1.005 with "0.00" is "1.01" (the decimal reading of the
// value, not the binary one). A value that rounds to zero takes the zero section when there is
// one, and is never written with a minus sign. A negative value takes the negative section,
// written without a sign, when that section is not empty; otherwise the first section with '-'
// in front. Not-a-number and infinities are written "NAN", "INF" and "-INF".
//
// Pure functions: thread-safe while the settings are not changed. Nothing here throws.

#include <string>
#include <string_view>

#include "Platform/FormatSettings.h"

namespace Platform {

std::u16string FormatFloat(std::u16string_view Format, double Value,
                           const TFormatSettings& Settings);
std::u16string FormatFloat(std::u16string_view Format, double Value);

}  // namespace Platform
