#pragma once
// People's names as they are written: capitalising, initials, short forms, blanks after
// punctuation and the fixed case rule of LwrCaseKV / UprCaseKV.
//
// Character positions count from 1 in the descriptions below; no routine reads past the end of
// its text. Case changes touch the ASCII letters only, except where LwrCaseKV / UprCaseKV say
// otherwise; every other character (a no-break space, for one) comes back unchanged.
// Thread-safe: plain functions of their arguments. Nothing here throws.

#include "Platform/PlatformText.h"
#include "Textloom/CharSet.h"

namespace Textloom {

using Platform::UnicodeString;
using Platform::WideChar;

// The name without outer blanks and control characters, lower-cased, with a capital at its
// start, after a blank or one of ' ( , - . : ; [ { and after "Mc" ("o'brien-smith" gives
// "O'Brien-Smith", "mcdonald" gives "McDonald"). An empty or all-blank name gives "".
UnicodeString Capitalize(const UnicodeString& Name);

// The capitals A-Z of Capitalize(Name), in order: "john paul smith" gives "JPS".
UnicodeString ExtractInitials(const UnicodeString& Name);

// Capitalize(Text), keeping of each word its capital and the two letters after it; digits,
// blanks and ' , - . : ; stay, other characters are dropped: "john smith" gives "Joh Smi".
UnicodeString Abbreviate(const UnicodeString& Text);

// Lower-cases A-Z and the Greek capitals U+0391..U+03AA (by adding 32); every other
// character, whatever its low byte, is returned unchanged.
WideChar LwrCaseKV(WideChar C);
UnicodeString LwrCaseKV(const UnicodeString& Text);
// Upper-cases a-z and the Greek small letters U+03B1..U+03CA (by subtracting 32); every
// other character is returned unchanged.
WideChar UprCaseKV(WideChar C);
UnicodeString UprCaseKV(const UnicodeString& Text);

// A copy of Text with a blank after every member of Chars, unless that member ends the text
// or the marker follows it. With RemoveBefore set, a marker that the new text ends with is
// first removed when a member of Chars or the marker itself comes next (not at the start and
// only once the new text holds 2 or more characters). The marker counts as a character of the
// text by its low byte. So "a,b" gives "a, b", and "a , b" with RemoveBefore gives "a, b".
UnicodeString InsertCharAfterChars(const UnicodeString& Text, const TSysCharSet& Chars,
                                   WideChar Marker, bool RemoveBefore);

}  // namespace Textloom
