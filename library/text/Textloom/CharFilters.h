#pragma once
// Filtering a text down to a class of characters: digits and set members, letters, letters and
// digits, and trimming away what is outside a class at both ends. Classes are ASCII (see
// CharClasses.h); a UTF-16 character above 255 is never a member of a set.
//
// The in-place forms change only the caller's variable: the byte forms build a new string, so
// copies that shared the old bytes keep their text.
// Pure functions: any thread; nothing throws.

#include "Bytewell/AnsiCharSet.h"
#include "Bytewell/AnsiString.h"
#include "Textloom/CharSet.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

using Bytewell::AnsiCharSet;
using Bytewell::AnsiString;

// Keeps, in order, the characters that are digits or members of Set: "(02) 9876-5432" with
// {'(', ')'} becomes "(02)98765432".
void NumericOnly(UnicodeString& Text, const TSysCharSet& Set);
void NumericOnly(AnsiString& Text, const AnsiCharSet& Set);
// NumericOnly on a copy.
UnicodeString Numeric(const UnicodeString& Text, const TSysCharSet& Set);

// Every character that is not a letter becomes a blank; the length stays.
void AlphaOnly(UnicodeString& Text);

// Letters and digits stay. Without Compress every other character becomes a blank. With
// Compress a blank stays only right after a kept character that is not a blank, and every
// other character goes: "a-b  c!" gives "a b  c " without and "ab c" with Compress (one
// trailing blank can remain).
void AlphaNumericOnly(UnicodeString& Text, bool Compress);
void AlphaNumericOnly(AnsiString& Text, bool Compress);
// AlphaNumericOnly on a copy.
UnicodeString AlphaNumeric(const UnicodeString& Text, bool Compress);

// Text without its leading and trailing characters that are neither a letter, a digit nor a
// member of Keep; what lies between stays. Empty when no character is kept.
UnicodeString TrimWthAll(const UnicodeString& Text, const TSysCharSet& Keep);

}  // namespace Textloom
