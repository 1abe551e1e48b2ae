#pragma once
// Taking lists, break-separated lines and headers out of HTML as arrays of byte strings.
//
// HTMLBrArray and HTMLListItemArray look into the first "ul" element, or failing that the first
// "ol" element, or failing that the whole text.
// Pure functions: any thread. HtmlExtractHeaders passes on the Platform::EConvertError of
// ReplaceSpecialHTMLChars (a character reference too long for a 32-bit number); nothing else
// here raises.

#include "Bytewell/AnsiChar.h"
#include "Bytewell/AnsiString.h"
#include "Rowmill/ArrayTypes.h"

namespace Textloom {

using Bytewell::AnsiChar;
using Bytewell::AnsiString;
using Rowmill::TArrayOfAnsiStrings;

// The pieces between "br" tags: "one<br>two<br>three" gives "one", "two", "three". The list
// text is first trimmed of everything but letters, digits, '<' and '>' at both ends.
TArrayOfAnsiStrings HTMLBrArray(const AnsiString& Html);

// The contents of the "li" elements, in order. The first empty item ends the list.
TArrayOfAnsiStrings HTMLListItemArray(const AnsiString& Html);

// The contents of every non-empty header element "h" + Level ('1' for "h1"), with break tags
// turned into CR LF and decimal references decoded. With Clean, control bytes also become
// blanks, blanks and control bytes at both ends go, and each pair of blanks becomes one.
TArrayOfAnsiStrings HtmlExtractHeaders(const AnsiString& Html, AnsiChar Level, bool Clean);

}  // namespace Textloom
