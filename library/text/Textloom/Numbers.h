#pragma once
// Numbers in text: pulling runs of numeric characters or digits off a cursor, comparing texts
// such as version or street numbers by their runs of digits, reading the number at the front of
// a text, and the time inside a date-and-time text.
//
// Cursors follow the unit's rules (by reference, left on the first character not consumed, nil
// when the text is used up, a nil cursor is an empty text).
// Pure functions: any thread. Only ExtractNumber raises (see there); the readers return a
// default instead.

#include <cstdint>

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Platform/DateTime.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

using Bytewell::AnsiString;
using Bytewell::PAnsiChar;
using Platform::TDateTime;

// Skips characters that are not numeric (IsNumericCode with SignAndPoint), then takes the run
// of numeric characters; the cursor becomes nil when that reaches the end of the text. Always
// byte text: every numeric character is ASCII.
AnsiString ExtractNumberChars(PAnsiChar& P, bool SignAndPoint);
AnsiString ExtractNumberChars(PWideChar& P, bool SignAndPoint);

// The same with digits only, read as a decimal number; 0 when no digit was found. A run beyond
// the signed 32-bit range raises Platform::EConvertError (the cursor has already moved past it).
std::int32_t ExtractNumber(PAnsiChar& P);
std::int32_t ExtractNumber(PWideChar& P);

// Compares two texts by their runs of digits, in order: -1, 0 or 1. Equal texts give 0; an
// empty text is below a text holding a digit and equal to one without; otherwise the first
// runs that differ decide, and when one text runs out of runs the result is 0 ("1.2" equals
// "1.2.3"). So "1.10" is above "1.9". Runs of any length compare by value; nothing raises.
int CompareSeparatedNumbers(const UnicodeString& A, const UnicodeString& B);

// The number at the front of the text, by the lenient reading (Platform::Val): "12abc" gives
// 12, "3.5 kg" gives 3.5, a text that does not begin with a number gives 0.
std::int32_t ExtractInt(const UnicodeString& Text);
double ExtractReal(const UnicodeString& Text);
// The integer at the front of the text: the characters before the first one the lenient
// reading cannot use, read as an integer; 0 for the empty text.
std::int32_t FrontInteger(const UnicodeString& Text);

// The time in a text such as "12/05/2020 10:30": when the first time separator of the
// process-wide format settings stands at position 4 or later and a blank comes before it,
// everything up to that blank is dropped; the rest is read as a time (Platform::StrToTimeDef),
// Default when it is not one.
TDateTime ExtractTime(const UnicodeString& Text, TDateTime Default);

}  // namespace Textloom
