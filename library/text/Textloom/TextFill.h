#pragma once
// Fitting text to a width: filling with blanks to an exact width, and dropping blanks at the
// ends. Only the blank (code 32) counts as a blank here.
// Pure functions: any thread; nothing raises.

#include "Textloom/PWideChar.h"

namespace Textloom {

// Text without its leading blanks, cut or filled with blanks on the right to exactly Width
// characters (none for a Width below 1): "  ab" with 4 gives "ab  ", "abcdef" with 3 "abc".
UnicodeString SpaceFill(const UnicodeString& Text, int Width);

// Text without its leading blanks when DropLeading is set and without its trailing blanks when
// DropTrailing is set; blanks inside the text stay as they are.
UnicodeString Compact(const UnicodeString& Text, bool DropLeading, bool DropTrailing);

}  // namespace Textloom
