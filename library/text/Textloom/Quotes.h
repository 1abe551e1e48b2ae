#pragma once
// RemoveQuotes: a text without the double quotes (34) or apostrophes (39) that enclose it.
// Pure; any thread; nothing throws.

#include "Bytewell/AnsiString.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

// When the first and the last character are the same quote character, both go; a lone quote
// character gives the empty text; mismatched quotes leave the text as it is.
UnicodeString RemoveQuotes(const UnicodeString& Text);
Bytewell::AnsiString RemoveQuotes(const Bytewell::AnsiString& Text);

}  // namespace Textloom
