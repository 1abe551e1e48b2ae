#pragma once
// AnsiCharSet: a set of byte values 0..255, the set type for byte characters.
// Layout (32 bytes): value v is bit (v mod 8) of byte (v div 8). A WideChar above 255 is never
// a member. Value type; never throws.

#include <array>
#include <initializer_list>

#include "Bytewell/AnsiChar.h"

namespace Bytewell {

class AnsiCharSet {
 public:
  constexpr AnsiCharSet() noexcept = default;
  constexpr AnsiCharSet(std::initializer_list<Byte> Values) noexcept {
    for (Byte V : Values) Include(V);
  }
  // Every value from First to Last, both included.
  static constexpr AnsiCharSet Range(Byte First, Byte Last) noexcept {
    AnsiCharSet Result;
    for (int V = First; V <= Last; ++V) Result.Include(static_cast<Byte>(V));
    return Result;
  }

  constexpr void Include(Byte V) noexcept { FBits[V >> 3] |= static_cast<Byte>(1u << (V & 7)); }
  constexpr void Exclude(Byte V) noexcept { FBits[V >> 3] &= static_cast<Byte>(~(1u << (V & 7))); }
  constexpr bool Contains(Byte V) const noexcept { return (FBits[V >> 3] >> (V & 7)) & 1u; }
  constexpr bool Contains(AnsiChar C) const noexcept { return Contains(C.FData); }
  constexpr bool Contains(WideChar C) const noexcept {
    return C <= 255 && Contains(static_cast<Byte>(C));
  }
  constexpr bool Contains(char C) const noexcept { return Contains(static_cast<Byte>(C)); }
  constexpr bool IsEmpty() const noexcept { return *this == AnsiCharSet(); }

  friend constexpr AnsiCharSet operator+(AnsiCharSet L, const AnsiCharSet& R) noexcept {
    for (int I = 0; I < 32; ++I) L.FBits[I] |= R.FBits[I];
    return L;
  }
  friend constexpr AnsiCharSet operator-(AnsiCharSet L, const AnsiCharSet& R) noexcept {
    for (int I = 0; I < 32; ++I) L.FBits[I] &= static_cast<Byte>(~R.FBits[I]);
    return L;
  }
  friend constexpr bool operator==(const AnsiCharSet&, const AnsiCharSet&) noexcept = default;

  // The 32 bytes as laid out above.
  constexpr const std::array<Byte, 32>& Bits() const noexcept { return FBits; }

 private:
  std::array<Byte, 32> FBits{};
};

}  // namespace Bytewell
