#pragma once
// Cutting fields off text: the cursor routines that take the next field up to a separator
// string or a separator character, the field cut off the front of a string variable, the first
// field without moving, and the backward scan for a member of a character set.
//
// Cursors (PWideChar over UTF-16 text, PAnsiChar over bytes) are taken by reference, left on
// the first character not consumed and set to nil (nullptr) when the text is used up; a nil
// cursor on entry gives an empty result and stays nil. Separators are compared exactly.
// Quotes and brackets are not special here.
// Pure functions of their arguments: any thread; nothing throws.

#include "Bytewell/AnsiChar.h"
#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Textloom/CharSet.h"
#include "Textloom/PWideChar.h"

namespace Textloom {

using Bytewell::AnsiChar;
using Bytewell::AnsiString;
using Bytewell::PAnsiChar;

// The text before the next occurrence of Sep. The cursor moves past the separator, and becomes
// nil when the separator ends the text or does not occur (the result is then the rest). An
// empty Sep gives the rest of the text and a nil cursor.
UnicodeString SepStrg(PWideChar& P, const UnicodeString& Sep);

// The byte twin differs at the end of the text: a cursor on the terminator gives an empty text
// and stays where it is, and a separator that ends the text leaves the cursor ON the
// terminator, not nil. Loop while bytes remain at the cursor, not while it is not nil:
//   while (P && P[0] != 0) Field = SepStrg(P, Sep);
// An empty Sep is never found: the result is the rest and the cursor becomes nil.
AnsiString SepStrg(PAnsiChar& P, const AnsiString& Sep);

// The text of S before the first Sep; S keeps what follows the separator (empty when it ends
// the text). When Sep does not occur (or is empty) the result is all of S and S becomes empty.
AnsiString SepStrg(AnsiString& S, const AnsiString& Sep);

// The next field separated by Sep. Separators at the cursor are skipped first, so leading
// separators and runs of them count as one. Found: the cursor moves past the separator (it may
// then stand on the terminator); not found: the result is the rest (empty on the terminator)
// and the cursor becomes nil. "a,,b," yields "a", "b", "" and then a nil cursor. A zero Sep
// returns an empty text and leaves the cursor alone.
UnicodeString FieldSep(PWideChar& P, WideChar Sep);
AnsiString FieldSep(PAnsiChar& P, AnsiChar Sep);

// FieldSep on a copy of the cursor: the first field; the caller's cursor does not move.
AnsiString FirstField(PAnsiChar P, AnsiChar Sep);

// A cursor on the nearest member of Set at or before P, examining at most MaxCount characters
// (P's own and the MaxCount - 1 before it); nil when none of them is a member or MaxCount is
// below 1. An empty Set gives P itself. The routine does not know where the text starts: keep
// MaxCount within the characters from the start of the text to P. A nil P gives nil.
PWideChar BackScanFromHere(PWideChar P, const TSysCharSet& Set, int MaxCount);
PAnsiChar BackScanFromHere(const PAnsiChar& P, const TSysCharSet& Set, int MaxCount);

}  // namespace Textloom
