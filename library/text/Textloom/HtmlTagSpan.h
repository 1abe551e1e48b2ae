#pragma once
// Shared inside the unit: where the next HTML tag stands, as offsets from a byte cursor, for
// the tag routines (HtmlScan.h) and the routines that cut text around tags (HtmlClean.h).
//
// Offsets count bytes from the cursor (0 = the cursor's own byte) and always lie before the
// text's terminator, so the bytes between them may be read directly. Scans read through the
// cursor's bounded reads and never look further than MaxLenPAnsiChar bytes.
// Pure functions; nothing throws.

#include <cstdint>

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"

namespace Textloom::HtmlTagSpan {

// A tag from its '<' (Open) to the '>' that closes it (Close); both -1 when none was found.
struct TTagSpan {
  std::int64_t Open = -1;
  std::int64_t Close = -1;

  bool Found() const noexcept { return Close >= 0; }
  std::int64_t Length() const noexcept { return Close - Open + 1; }
};

// The byte with an ASCII capital letter made small; every other byte as it is.
constexpr std::uint8_t LowerByte(std::uint8_t C) noexcept {
  return C >= 'A' && C <= 'Z' ? static_cast<std::uint8_t>(C + 32) : C;
}

// The byte Offset bytes after P; 0 (the terminator) for a nil cursor or outside its text.
std::uint8_t ByteAt(const Bytewell::PAnsiChar& P, std::int64_t Offset) noexcept;

// Offset of the first byte B at or after From; -1 when the terminator comes first.
std::int64_t FindByte(const Bytewell::PAnsiChar& P, std::int64_t From, std::uint8_t B) noexcept;

// The next tag at or after P. A '<' that stands before the closing '>' opens a nested pair, so
// the tag runs on to the '>' after the next one (an attribute holding "<b>" stays inside).
TTagSpan NextTag(const Bytewell::PAnsiChar& P) noexcept;

// The next end tag: from the first "</" at or after P to the first '>' after it.
TTagSpan NextEndTag(const Bytewell::PAnsiChar& P) noexcept;

// True when the tag Span has the name Name (given in lower case): after the '<' come the
// letters of Name in any case and then a byte that is not '-', '0'-'9', '_' or a letter.
bool TagHasName(const Bytewell::PAnsiChar& P, const TTagSpan& Span,
                const Bytewell::AnsiString& Name) noexcept;

// The first tag at or after P that has the name Name (lower case).
TTagSpan NextTagByName(const Bytewell::PAnsiChar& P, const Bytewell::AnsiString& Name) noexcept;

// The bytes from offset From to offset To, both included (empty when To < From).
Bytewell::AnsiString BytesBetween(const Bytewell::PAnsiChar& P, std::int64_t From, std::int64_t To);

}  // namespace Textloom::HtmlTagSpan
