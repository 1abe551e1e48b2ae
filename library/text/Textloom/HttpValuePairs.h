#pragma once
// Named values carried inside HTTP text: the writer and the reader of the value-pair format.
//
// Wire format: any number of pairs one after the other, each
//
//   "&#38;"  name (as it is, not escaped)  "&#61;"  escaped value (may be empty)
//
// Value escaping, character by character:
//   '%' -> "%25"   '+' -> "%2B"   '#' -> "%23"   ';' -> "%3B"   byte 0 -> "%00"
//   '&' -> "%26", or "%26%2338%3B" when a '#', a '&' or a character of 255 or above follows
//   a character of 255 or above -> "%26%23" + its decimal code + "%3B"
//   every other character -> the byte of its code.
// So an escaped value holds no '&' and a pair ends where the next "&#38;" begins; and since
// "%26" directly before "%23" would read as the start of a reference, an ampersand that could
// be followed by one is written as a reference itself. RecoverHTTPTextValuePair gives back
// every value written this way (up to its length limit).
//
// The reader also takes the plainer forms "&" + name + "=" + value and name + "=" + value, as
// web forms send them, decoded by RecoverPostValue (PercentEscapes.h).
// Pure functions: any thread.

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace Textloom {

using Bytewell::AnsiString;
using Platform::UnicodeString;
using Platform::WideChar;

// The longest value the reader decodes, in escaped bytes; a longer one reads as empty.
inline constexpr int MaxHTTPValueLength = 12800;

// One pair: "&#38;" + Name + "&#61;" + the escaped Value; just "&#38;" when Name is empty.
// "city", "a&b;c#d" gives "&#38;city&#61;a%26b%3Bc%23d".
UnicodeString GenerateHTTPTextValuePair(const UnicodeString& Name, const UnicodeString& Value);

// The same for byte text (each byte one character).
AnsiString CreateHTTPTextValuePair(const AnsiString& Name, const AnsiString& Value);

// The decoded value of the pair named Name (at least 3 characters, compared exactly) in Text;
// empty when there is none, when the value is empty or when it is longer than
// MaxHTTPValueLength. The pair is looked for as "&#38;" + Name + "&#61;", then "&" + Name + "=",
// then Name + "=" where a pair starts (at the start of Text or after '&', '?' or "&#38;", so
// "city" is not found in "velocity=5"); the first form found counts. Its value runs to the
// next "&#38;" (first
// form), the next "&" (second form), or for the third form to the next "&" when Text holds no
// "&#38;" after its second byte, else to the next "&#38;"; or to the end of the text.
// Raises Platform::Exception "RecoverHTTPTextValuePair error <" + Name + ">   " + the message
// of any failure inside.
UnicodeString RecoverHTTPTextValuePair(const AnsiString& Name, const AnsiString& Text);

}  // namespace Textloom
