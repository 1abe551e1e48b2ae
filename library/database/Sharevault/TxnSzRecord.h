#pragma once
// TTxnSzRecord: an unsigned 32-bit size carried inside a transaction text as 4 bytes, low byte
// first; TSmallSzRecord: the same for an unsigned 16-bit size in 2 bytes.
//
//   offset 0   1   2   3
//          a   b   c   d        Sz = a | b << 8 | c << 16 | d << 24
//          \-low-/ \-high/      the two 16-bit halves
//
// Every byte value 0..255 comes through unchanged. Plain values: thread-safe, nothing throws.

#include <cstdint>
#include <string_view>

#include "Bytewell/AnsiString.h"

namespace Sharevault {

struct TTxnSzRecord {
  std::uint32_t Sz = 0;

  Bytewell::Byte a() const noexcept { return static_cast<Bytewell::Byte>(Sz); }
  Bytewell::Byte b() const noexcept { return static_cast<Bytewell::Byte>(Sz >> 8); }
  Bytewell::Byte c() const noexcept { return static_cast<Bytewell::Byte>(Sz >> 16); }
  Bytewell::Byte d() const noexcept { return static_cast<Bytewell::Byte>(Sz >> 24); }
  std::uint16_t low() const noexcept { return static_cast<std::uint16_t>(Sz); }
  std::uint16_t high() const noexcept { return static_cast<std::uint16_t>(Sz >> 16); }

  // The 4 bytes as a 4-character byte string, a first.
  Bytewell::AnsiString AsString() const {
    const char Bytes[4] = {static_cast<char>(a()), static_cast<char>(b()), static_cast<char>(c()),
                           static_cast<char>(d())};
    return Bytewell::AnsiString(std::string_view(Bytes, 4));
  }
  // Sz from the 4 bytes at AOffset (0-based) of aString; 0 when they are not all there.
  void FrmString(const Bytewell::AnsiString& aString, int AOffset) noexcept {
    Sz = 0;
    if (AOffset < 0 || aString.GetLength() - AOffset < 4) return;
    FrmChar(aString[AOffset], aString[AOffset + 1], aString[AOffset + 2], aString[AOffset + 3]);
  }
  void FrmChar(Bytewell::Byte aa, Bytewell::Byte ab, Bytewell::Byte ac,
               Bytewell::Byte ad) noexcept {
    Sz = static_cast<std::uint32_t>(aa) | static_cast<std::uint32_t>(ab) << 8 |
         static_cast<std::uint32_t>(ac) << 16 | static_cast<std::uint32_t>(ad) << 24;
  }
};

struct TSmallSzRecord {
  std::uint16_t Sz = 0;

  Bytewell::Byte a() const noexcept { return static_cast<Bytewell::Byte>(Sz); }
  Bytewell::Byte b() const noexcept { return static_cast<Bytewell::Byte>(Sz >> 8); }
  Bytewell::AnsiString AsString() const {
    const char Bytes[2] = {static_cast<char>(a()), static_cast<char>(b())};
    return Bytewell::AnsiString(std::string_view(Bytes, 2));
  }
};

}  // namespace Sharevault
