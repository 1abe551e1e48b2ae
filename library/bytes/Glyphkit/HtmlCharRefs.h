#pragma once
// Decoding of HTML line breaks and numeric character references in text taken from web
// forms and mail bodies. Pure function; any thread.

#include "Platform/PlatformText.h"

namespace Glyphkit {

using Platform::UnicodeString;

// Returns Text with
//  - every "<Br>", in any letter case, replaced by LF CR (code units 10, 13, in that order);
//  - every "&#" followed by decimal digits, or by "x"/"X" and hexadecimal digits, replaced by
//    the character of that code (decimal: the low 16 bits of the number, "?" when those are
//    0 for a number above 0; hexadecimal: as StrToHexChar reads it, so more than four digits
//    give "?"); one ";" right after the
//    digits is consumed; "&#" (and an "x") with no digit after it vanishes with its ";";
//  - everything from the first code unit 0 on removed, so "&#0;" cuts the text there.
// A decimal reference beyond the signed 32-bit range raises Platform::EConvertError.
UnicodeString ReplaceSpecialHTMLChars(const UnicodeString& Text);

}  // namespace Glyphkit
