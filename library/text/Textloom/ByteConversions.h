#pragma once
// Small conversions between numbers, UTF-16 text and byte text, and two measures of byte text.
//
// Byte layout of AsAnsi / ValFromAnsi (little-endian, unsigned):
//   count 1:  b0
//   count 2:  b0 b1
//   count 3:  b0 b1 b2
//   count 4:  b0 b1 b2 b3        value = b0 + 256*b1 + 65536*b2 + 16777216*b3
// Pure functions: any thread. Only AsAnsi raises (see there).

#include <cstdint>

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

using Bytewell::AnsiString;
using Bytewell::PAnsiChar;

// Text to bytes, one byte per code unit; the empty string as soon as a unit is 256 or more.
AnsiString U8A(const UnicodeString& Text);
// Its argument, unchanged.
AnsiString A8U(const AnsiString& Text);

// The two bytes of Value, low byte first.
AnsiString AsAnsi(std::uint16_t Value);
// The Count (1 to 4) lowest bytes of Value, low byte first; the empty string for any other
// Count. A Value that does not fit in Count bytes raises Platform::ERangeError
// "AsAnsi Overload".
AnsiString AsAnsi(std::uint32_t Value, int Count);
// The same on the 32 bits of Value (so -1 with Count 4 gives FF FF FF FF, and with Count 2
// raises).
AnsiString AsAnsi(std::int32_t Value, int Count);

// The Count (1 to 4) bytes at the cursor read as an unsigned little-endian number, returned as
// a 32-bit integer (Count 4 may give a negative value); 0 for any other Count or a nil cursor.
// Only those bytes are read.
std::int32_t ValFromAnsi(const PAnsiChar& P, int Count);

// The length of the zero-terminated byte text at the cursor; 0 for nil.
int PAnsiChrLen(const PAnsiChar& P);

// The 0-based index of the last byte of Filter that is neither '*' nor '?'; -1 when there is
// none. One less than the length of the filter without its trailing wildcards.
int StarQuestionFilterLength(const AnsiString& Filter);

}  // namespace Textloom
