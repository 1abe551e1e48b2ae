#pragma once
// Searching and comparing UTF-16 text with the ASCII letters compared without case (no other
// character is folded, so the results are the same in every locale).
// Pure functions: any thread; nothing raises.

#include "Platform/PlatformText.h"

namespace Textloom {

using Platform::UnicodeString;

// 1-based position of Sought in Searched, letters A-Z compared without case; 0 when absent;
// -1 when either text is empty.
int PosNoCase(const UnicodeString& Sought, const UnicodeString& Searched);

// 1-based position in the whole of Searched of the first Sought at or after position Start;
// 0 when absent. A Start of 1 or less searches the whole text (and so, ignoring case, gives
// -1 for an empty text, as PosNoCase does). "a" in "banana" from 3 gives 4.
int PosFrmHere(const UnicodeString& Sought, const UnicodeString& Searched, int Start,
               bool IgnoreCase);

// True when both texts have the same length and are equal without case. Two empty texts are
// not equal.
bool StrEquNoCase(const UnicodeString& A, const UnicodeString& B);

}  // namespace Textloom
