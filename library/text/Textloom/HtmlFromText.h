#pragma once
// Writing UTF-16 text as HTML byte text: characters outside a safe set become decimal
// character references ("&#" + code + ";"), so the result is plain bytes whatever the text.
// Each UTF-16 code unit is written on its own (a surrogate pair gives two references).
// Pure functions: any thread; nothing throws.

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace Textloom {

using Bytewell::AnsiString;
using Platform::UnicodeString;

// Line ends become "<BR>" (CR LF, LF CR and LF LF give one, CR LF CR LF two); blanks, '.',
// digits and ASCII letters stay; every other character becomes a reference.
// "a&b" CR LF "c" gives "a&#38;b<BR>c".
AnsiString GenerateSpecialHTMLChars(const UnicodeString& Text);

// Characters below 255 as the byte of their code; 255 and above as references.
AnsiString HtmlFrmWideChar(const UnicodeString& Text);

// The blank, '!', the apostrophe to '?', 'A' to '_' and 'a' to 'z' as bytes (so '<', '=' and
// '>' stay); every other character, '"', '#', '$', '%', '&' and control characters among them,
// as references.
AnsiString HtmlChars(const UnicodeString& Text);

}  // namespace Textloom
