#pragma once
// Turning HTML into plain byte text: break tags into line ends, decimal character references
// into their bytes, control bytes into blanks, a line of HTML into clean text, and a menu
// caption without its accelerator marks.
//
// Only "br" tags and decimal references ("&#" + digits + optional ';') are decoded; other tags
// and named references such as "&amp;" stay as they are.
// Pure functions: any thread. ReplaceSpecialHTMLChars raises Platform::EConvertError for a run
// of digits that does not fit a signed 32-bit integer; nothing else here raises.

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Platform/PlatformText.h"

namespace Textloom {

using Bytewell::AnsiString;
using Bytewell::PAnsiChar;
using Platform::UnicodeString;

// Every "br" tag (any case, with or without attributes or '/') becomes CR LF.
AnsiString ReplaceBreakWithCR(const AnsiString& Html);

// ReplaceBreakWithCR, then every "&#" + decimal digits (+ one optional ';') becomes the byte of
// the number's low 8 bits, or '?' for a code above 0 whose low 8 bits are 0 ("&#256;").
// "&#" with no digit after it vanishes, with its ';'; "&#x41;" keeps "x41;". The result ends
// before its first byte 0, so "x&#0;y" gives "x".
AnsiString ReplaceSpecialHTMLChars(const AnsiString& Html);

// Control bytes (below 32) go: a run of them right after a kept byte becomes one blank, one at
// the start of the text vanishes. TAB "a" CR LF "b" CR gives "a b ".
AnsiString ReplaceControlWithSpace(const AnsiString& Text);

// Every byte below 32 removed.
AnsiString RemoveControlChar(const AnsiString& Text);

// The next line of HTML as clean text: the text to the next line end (CR or LF, which are
// consumed with any that follow) or to the next "br" tag, whichever comes first, with its tags
// removed. At most 255 bytes are kept after each removed tag. The cursor moves past the line
// end or past the break tag's '>', and becomes nil at the end of the text.
UnicodeString TakeOneCleanLine(PAnsiChar& P);

// The caption without any '&' (the accelerator marks of a menu caption).
AnsiString TrimMenuItemCaption(const AnsiString& Caption);

}  // namespace Textloom
