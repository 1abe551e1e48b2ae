#pragma once
// TSysCharSet: a set of byte values 0 to 255, the character-class argument of the text routines.
//
// Layout (32 bytes, the form callers and stored settings see through Bytes()):
//   byte v div 8, bit v mod 8  <->  value v is a member
// A UTF-16 character whose code is above 255 is never a member, so a set can be tested with
// either a byte character or a UTF-16 character.
//
// The byte routines take the byte string layer's own set type, Bytewell::AnsiCharSet, which has
// the same members and layout; the two convert into each other implicitly.
//
// A plain value type: copy it freely, share it read-only between threads.

#include <array>
#include <cstdint>
#include <initializer_list>

#include "Bytewell/AnsiCharSet.h"

namespace Textloom {

class TSysCharSet {
 public:
  using TBytes = std::array<std::uint8_t, 32>;

  constexpr TSysCharSet() noexcept = default;
  // The set of the listed values: TSysCharSet{'(', ')'} or TSysCharSet{10, 13}.
  constexpr TSysCharSet(std::initializer_list<std::uint8_t> Values) noexcept {
    for (std::uint8_t Value : Values) Include(Value);
  }
  // The set of First..Last, both included; empty when Last is below First.
  static constexpr TSysCharSet Range(std::uint8_t First, std::uint8_t Last) noexcept {
    TSysCharSet Result;
    for (unsigned Value = First; Value <= Last; ++Value) Result.Include(Value);
    return Result;
  }
  constexpr TSysCharSet(const Bytewell::AnsiCharSet& Set) noexcept : FBits(Set.Bits()) {}
  constexpr operator Bytewell::AnsiCharSet() const noexcept {
    Bytewell::AnsiCharSet Result;
    for (unsigned Value = 0; Value <= 255; ++Value)
      if (Contains(Value)) Result.Include(static_cast<std::uint8_t>(Value));
    return Result;
  }
  static constexpr TSysCharSet FromBytes(const TBytes& Bytes) noexcept {
    TSysCharSet Result;
    Result.FBits = Bytes;
    return Result;
  }

  // Codes above 255 (UTF-16 characters outside Latin-1) are never members.
  constexpr bool Contains(std::uint32_t Code) const noexcept {
    return Code <= 255 && (FBits[Code >> 3] & (1u << (Code & 7))) != 0;
  }
  constexpr void Include(std::uint32_t Code) noexcept {
    if (Code <= 255)
      FBits[Code >> 3] = static_cast<std::uint8_t>(FBits[Code >> 3] | (1u << (Code & 7)));
  }
  constexpr void Exclude(std::uint32_t Code) noexcept {
    if (Code <= 255)
      FBits[Code >> 3] = static_cast<std::uint8_t>(FBits[Code >> 3] & ~(1u << (Code & 7)));
  }
  constexpr bool IsEmpty() const noexcept {
    for (std::uint8_t Byte : FBits)
      if (Byte != 0) return false;
    return true;
  }
  constexpr const TBytes& Bytes() const noexcept { return FBits; }

  // Union, difference and intersection, as the set operators +, - and * of the byte sets.
  friend constexpr TSysCharSet operator+(TSysCharSet A, const TSysCharSet& B) noexcept {
    for (unsigned I = 0; I < A.FBits.size(); ++I)
      A.FBits[I] = static_cast<std::uint8_t>(A.FBits[I] | B.FBits[I]);
    return A;
  }
  friend constexpr TSysCharSet operator-(TSysCharSet A, const TSysCharSet& B) noexcept {
    for (unsigned I = 0; I < A.FBits.size(); ++I)
      A.FBits[I] = static_cast<std::uint8_t>(A.FBits[I] & ~B.FBits[I]);
    return A;
  }
  friend constexpr TSysCharSet operator*(TSysCharSet A, const TSysCharSet& B) noexcept {
    for (unsigned I = 0; I < A.FBits.size(); ++I)
      A.FBits[I] = static_cast<std::uint8_t>(A.FBits[I] & B.FBits[I]);
    return A;
  }
  friend constexpr bool operator==(const TSysCharSet&, const TSysCharSet&) noexcept = default;

 private:
  TBytes FBits{};
};

static_assert(sizeof(TSysCharSet) == 32, "a character set is exactly 32 bytes");

}  // namespace Textloom
