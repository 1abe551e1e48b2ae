#pragma once
// Decoding the percent escapes and escaped character references of web-form values, as the
// HTTP value-pair reader (HttpValuePairs.h) receives them:
//
//   "+"                                      a blank (RecoverPostValue only)
//   "%" + up to 2 hex digits                 the byte of that code; "?" when no digit follows
//   "%26%23" + up to 9 decimal digits + "%3B"            the character of that code
//   "%26%23" + "x"/"X" + up to 8 hex digits + "%3B"      the character of that code
//   "%26%23" + digits without the closing "%3B"          "&#" (and the "x") and the digits
//   "%26" + another escape                   '&', then that escape decoded
//   any other byte                           itself, as the character of its value
//
// Hex digits are 0-9 and upper-case A-F only ("%e9" is "?e9"). A reference gives the full
// UTF-16 character (its code modulo 65536); a hex reference of more than 4 digits, and one with
// no digit, gives "?", as does a decimal reference with no digit.
// The text ends at its first byte 0. Nothing here raises; pure functions, any thread.

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Platform/PlatformText.h"

namespace Textloom {

using Bytewell::AnsiString;
using Bytewell::PAnsiChar;
using Platform::UnicodeString;
using Platform::WideChar;

// The whole value decoded: "+" as blanks, then every escape. "%41%42" gives "AB",
// "%26%2365%3B" "A", "%26%2365" "&#65", "100%" "100?".
UnicodeString RecoverPostValue(const AnsiString& Encoded);

// One stretch of the text decoded: the bytes up to the next "%" and the escape it starts (or
// the rest of the text when there is none). The cursor moves past what was decoded and becomes
// nil at the end of the text; a nil cursor gives an empty text. A single byte left is given
// as it is, even a "%".
UnicodeString ExtractIncNextPercentHex(PAnsiChar& P);

}  // namespace Textloom
