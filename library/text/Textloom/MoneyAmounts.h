#pragma once
// Money amounts as text, and back.
//
// Money text (written by DollarAmount, read by RealFromDollarAmount):
//   "$" <integer part, thousands separator between groups of three> <decimal separator> <2 digits>
// with the separators of the process-wide format settings (Platform::FormatSettings()) and the
// amount rounded to cents, half away from zero. A negative amount (-0.005 or less) is put in
// parentheses and has no minus sign: -1234.5 is "($1,234.50)" where the separators are ',' and
// '.'; an amount above -0.005 is never negative, so -0.004 is "$0.00".
//
// RealFromDollarAmount also reads amounts as people type them, in several local styles:
// "1.234,56", "12,50", "1 234,56", "(5)", "-12".
//
// Stateless. DollarAmount, DollarAmountPadded and FormatCurrencyStringArray read the
// process-wide settings, which the caller must not change meanwhile; the readers work on
// settings records of their own.

#include <cstdint>

#include "Platform/FormatSettings.h"
#include "Rowmill/ArrayTypes.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

// The money text of Amount; Positive becomes whether Amount is above -0.005.
UnicodeString DollarAmount(double Amount, bool& Positive);
UnicodeString DollarAmount(double Amount);

// The money text with blanks in front, so that Width characters stand before the decimal
// separator (the "(" of a negative amount counted in): a column of such texts lines up its
// decimal points. A text already that wide is returned as it is.
UnicodeString DollarAmountPadded(double Amount, int Width);

// The amount in Text, a money text or an amount typed in a local style; Locale names the locale
// whose decimal separator the text may use ("" for the user's default locale, see
// Platform::TFormatSettings::Create). Blanks, '$', letters and thousands separators are
// skipped; a ',' two or three places from the end is the decimal point ("1.234,56",
// "12,50"); a parenthesised amount is negative; only the first '.' counts. A text with no
// digit, sign or point gives 0; one with a sign or point but no digit ("-", ".") raises
// Platform::EConvertError.
double RealFromDollarAmount(const UnicodeString& Text, const UnicodeString& Locale);

// RealFromDollarAmount(Text, "") in whole cents, rounded to the nearest (halves to even).
// Raises Platform::EConvertError as RealFromDollarAmount does, and Platform::ERangeError
// "Range check error" for an amount whose cents do not fit a 32-bit integer.
std::int32_t CentsFromDollarAmount(const UnicodeString& Text);

// Text rewritten from the separators of Settings into the fixed form read with the "en-GB"
// settings: each thousands separator becomes a blank, then each decimal separator a '.'.
// Settings become those of "en-GB".
UnicodeString ConvertToGBFloatFormat(const UnicodeString& Text,
                                     Platform::TFormatSettings& Settings);

// The money texts of the amounts, as byte strings, in the same shape as the amounts.
Rowmill::TArrayOfAnsiStrings FormatCurrencyStringArray(const Rowmill::TArrayOfReal& Amounts);
Rowmill::TTwoDArrayOfAnsiString FormatCurrencyStringArray(const Rowmill::TTwoDArrayofReal& Amounts);

}  // namespace Textloom
