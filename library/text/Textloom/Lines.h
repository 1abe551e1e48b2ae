#pragma once
// Lines of text: taking one line off a cursor, dropping blank lines, and the blank-line test.
//
// Line ends are LF (10) and CR (13), always, plus the zero character that ends the text; a
// caller may add more. Cursors follow the unit's rules (by reference, nil when used up, a nil
// cursor gives an empty result). Pure functions: any thread; nothing throws.

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Textloom/CharSet.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

using Bytewell::AnsiString;
using Bytewell::PAnsiChar;

// The characters up to the next line end (LF, CR, a member of ExtraLineEnds, or the end of the
// text). The line end is consumed, and after it every following member of SkipAfter; the cursor
// becomes nil when that reaches the end of the text. With SkipAfter {10, 13} a CR LF pair and
// any empty lines after it go with the line; with an empty SkipAfter the LF of a CR LF pair
// gives an empty line of its own.
UnicodeString TakeOneLine(PWideChar& P, const TSysCharSet& ExtraLineEnds,
                          const TSysCharSet& SkipAfter);
AnsiString TakeOneLine(PAnsiChar& P, const TSysCharSet& ExtraLineEnds,
                       const TSysCharSet& SkipAfter);

// The lines of Text that hold something other than blanks and control characters (codes 32
// and below), unchanged, joined with CR LF, with no final line end. Text ends at its first
// zero character.
UnicodeString RemoveBlankLines(const UnicodeString& Text);
AnsiString RemoveBlankLines(const AnsiString& Text);

// True when S is empty or every byte is blank: 0..32 or 127..160.
bool BlankLine(const AnsiString& S);

}  // namespace Textloom
