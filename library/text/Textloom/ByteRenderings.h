#pragma once
// Renderings of raw bytes for logs and diagnostics, each readable at a glance:
//   BytesAsDottedHex     "41.C1.0A."       every byte as two hex digits and a dot
//   BytesAsReadableText  "AA!(^J)[00]"     printable bytes as themselves, the rest escaped
//   WordsAsColonHex      "6261:0063:"      little-endian 16-bit words as four hex digits
// Hex digits are upper case. Pure functions: any thread; they raise nothing of their own.

#include "Bytewell/AnsiString.h"

namespace Textloom {

using Bytewell::AnsiString;

// Each byte as two hex digits followed by "."; empty for no bytes.
AnsiString BytesAsDottedHex(const AnsiString& Bytes);

// Each byte B, with L = B without its top bit:
//   L printable (32..126)         L itself, followed by "!" when B had its top bit set
//   otherwise, B's top bit set    "[" B in hex "]"           (0x8A gives [8A], 0xFF [FF])
//   otherwise, L 1..31            "(^" the letter L + 64 ")" (1 gives (^A), 10 gives (^J))
//   otherwise (0 or 127)          "[" L in hex "]"           ([00], [7F])
AnsiString BytesAsReadableText(const AnsiString& Bytes);

// The bytes taken in pairs as little-endian 16-bit words, first pair first, each written as
// four hex digits followed by ":". An odd last byte makes a word of its own with a high byte 0:
// "abc" gives "6261:0063:".
AnsiString WordsAsColonHex(const AnsiString& Bytes);

}  // namespace Textloom
