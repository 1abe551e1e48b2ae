#pragma once
// The HTML tag scanner: the next tag, the next end tag, the next tag of a given name, the text
// before such a tag, and the contents of an element, over byte text read through a cursor.
//
// A tag runs from a '<' to the '>' that closes it; a '<' before that '>' opens a nested pair,
// so an attribute holding "<b>" stays inside its tag. A tag has the name N (lower case) when
// its text, lower-cased, starts with "<" + N and the next byte is not '-', '0'-'9', '_' or a
// letter: "<br>", "<BR/>" and "<br class=x>" have the name "br", "<bra>" does not.
//
// Cursors: taken by reference. A routine that finds a tag leaves the cursor ON the tag's '>'
// (not past it, unless it says otherwise); one that finds nothing sets the cursor to nil. A nil
// cursor on entry finds nothing.
// Returned tags are cut to keep them short: a tag of at most 301 bytes comes back whole, a
// longer one as its first 299 bytes; an end tag of at most 201 bytes whole, a longer one as its
// first 199. The cursor always moves to the tag's real '>', and every position worked out from
// a tag uses the tag's real extent, never the cut text.
//
// Malformed text (a '<' or '>' missing, an end tag missing) ends the search with an empty
// result; nothing here raises and no byte outside the cursor's text is read.
// Pure functions of their arguments: any thread may call them on its own texts.

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"

namespace Textloom {

using Bytewell::AnsiString;
using Bytewell::PAnsiChar;

// The next tag at or after the cursor.
AnsiString HTMLExtractNextTab(PAnsiChar& P);

// The next end tag (from the first "</" to the following '>'), upper-cased.
AnsiString HTMLExtractNextEndTab(PAnsiChar& P);

// The next tag named Name. Name is compared with the lower-cased tag as it is, so it must be
// given in lower case ("br"; "BR" never matches).
AnsiString HTMLExtractNextTagByType(PAnsiChar& P, const AnsiString& Name);

// The text before the next tag named Name (lower case). Found: the cursor moves one past the
// tag's '>' (nil when that is the end of the text). Not found: the rest of the text, cut
// before its first "<b" (or, failing that, "<B") when that stands after its second byte; the
// cursor becomes nil.
AnsiString HTMLExtractToNextTagByType(PAnsiChar& P, const AnsiString& Name);

// The contents of the next element named Name (any case), nested elements of the same name
// counted: "<ul><li>a<ul><li>b</ul></ul>" gives "<li>a<ul><li>b</ul>". StartTag is set to the
// start tag as it stands in the text. The cursor moves to the matching end tag's '>'; for an
// element without end tag (see EndTagRequired) to the start tag's '>' with empty contents;
// when the end tag is missing it becomes nil and the contents are empty.
AnsiString HTMLExtractTagContents(PAnsiChar& P, AnsiString& StartTag, const AnsiString& Name);

// An element whose end tag may be left out, as with list items and paragraphs. StartTag and
// Contents are set; the contents run to the first end tag of the name, and are empty when
// another start tag of the name comes first or no end tag follows. With contents the cursor
// moves to the end tag's '>', without to the start tag's '>'. Nesting is not counted.
void HTMLExtractTagWithOptionalContents(PAnsiChar& P, AnsiString& StartTag, AnsiString& Contents,
                                        const AnsiString& Name);

// False for the elements that have no end tag: "br", "hr", "img" and "link" in any letter
// case; True for every other name, the empty one included.
bool EndTagRequired(const AnsiString& Name);

}  // namespace Textloom
