#pragma once
// Bracketed parts of byte text: the partner of an opening bracket, taking the contents of the
// next bracketed part off a cursor, removing bracketed parts, and replacing an opening bracket
// that is never closed. The brackets are ( ), < >, [ ] and { }.
//
// A bracketed part is an opening bracket, its contents and the matching closing bracket. Only
// brackets of the same kind as the outer one nest: inside "(", another "(" goes one level
// deeper and ")" one level back; brackets of the other kinds are ordinary characters there.
// Brackets are looked for up to the text's first byte 0, as for every cursor: bytes after it
// are never taken for brackets.
// Pure functions: any thread. What raises is said at each routine; the exception is
// Platform::Exception.

#include "Bytewell/AnsiCharSet.h"
#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Textloom/CharSet.h"

namespace Textloom {

using Bytewell::AnsiChar;
using Bytewell::AnsiCharSet;
using Bytewell::AnsiString;
using Bytewell::Byte;
using Bytewell::PAnsiChar;

// ( < [ {  and  ) > ] }. The two pairs have the same members.
inline constexpr TSysCharSet OpenBracket{'(', '<', '[', '{'};
inline constexpr TSysCharSet CloseBracket{')', '>', ']', '}'};
inline constexpr AnsiCharSet OpenBracketAnsi{'(', '<', '[', '{'};
inline constexpr AnsiCharSet CloseBracketAnsi{')', '>', ']', '}'};

// The closing partner of an opening bracket. Any other byte raises
// "No MatchingCloseBracket for " followed by that character.
AnsiChar MatchingCloseBracket(Byte Open);

// The contents of the next bracketed part, without its outer brackets. The cursor moves past
// the closing bracket (possibly onto the terminator, not nil); with no opening bracket left the
// result is empty and the cursor nil. An opening bracket never closed: the cursor becomes nil
// and, unless IgnoreMismatch, "Mismatched Brackets in >>" followed by the opening bracket and
// the contents is raised; with IgnoreMismatch the contents up to the end are the result.
AnsiString ExtractNextBracket(PAnsiChar& P, bool IgnoreMismatch);

// Text without its bracketed parts: each part goes, and the trimmed text before and after it is
// joined with one blank ("a (b) c (d) e" gives "a c e"). Trimming removes codes 32 and below.
// An unclosed part raises as ExtractNextBracket does, or with IgnoreMismatch runs to the end.
AnsiString RemoveBracketedText(const AnsiString& Text, bool IgnoreMismatch);

// Text with its first opening bracket that is never closed replaced by Replacement: the
// well-formed parts at the front are passed over (stopping at an empty pair), then the next
// opening bracket is checked. "a (b" with '-' gives "a -b". Nothing raises.
AnsiString RemoveMismatchedBracket(const AnsiString& Text, AnsiChar Replacement);

}  // namespace Textloom
