#pragma once
// AnsiChar: one byte character of byte text. It holds the byte and, when it was read from a
// byte string or a cursor by index, the address it was read from (FPtr), so that code that
// walks text can find its way back into the buffer.
//
// Conversions: made implicitly from any integral value (the low 8 bits: a byte, a char or a
// WideChar); converts implicitly to its Byte, and so also to a WideChar of the byte's value;
// to its address only explicitly. Comparisons with integral values compare against the low
// 8 bits of the value, so WideChar U+0141 equals the byte character 'A'.
// Value type; no locks; never throws.

#include <type_traits>

#include "Bytewell/ByteTypes.h"

namespace Bytewell {

struct AnsiChar {
  Byte FData = 0;
  // Address of the byte inside the buffer it was read from; set only by the indexed reads.
  Byte* FPtr = nullptr;

  constexpr AnsiChar() noexcept = default;
  template <ByteSource T>
  constexpr AnsiChar(T Value) noexcept : FData(static_cast<Byte>(Value)) {}
  constexpr AnsiChar(const AnsiChar&) noexcept = default;
  // Assignment only to variables: S[i] = 'x' on a temporary read would silently change nothing.
  constexpr AnsiChar& operator=(const AnsiChar&) & noexcept = default;

  constexpr operator Byte() const noexcept { return FData; }
  constexpr WideChar AsWideChar() const noexcept { return FData; }
  explicit constexpr operator Byte*() const noexcept { return FPtr; }
  constexpr Byte* Ptr() const noexcept { return FPtr; }

  static constexpr int GetLength() noexcept { return 1; }
  static constexpr int Length() noexcept { return 1; }

  friend constexpr bool operator==(AnsiChar L, AnsiChar R) noexcept { return L.FData == R.FData; }
  template <ByteSource T>
  friend constexpr bool operator==(AnsiChar L, T R) noexcept {
    return L.FData == static_cast<Byte>(R);
  }

  // Two byte characters join into a UTF-16 text of two code units, one per byte. A template
  // so that C + 1 stays the byte arithmetic it reads as.
  template <std::same_as<AnsiChar> T>
  friend UnicodeString operator+(T L, T R) {
    return UnicodeString{static_cast<WideChar>(L.FData), static_cast<WideChar>(R.FData)};
  }
  // Text and a byte character: the text with one code unit of the byte's value added.
  friend UnicodeString operator+(const UnicodeString& L, AnsiChar R) {
    UnicodeString Result(L);
    Result.push_back(static_cast<WideChar>(R.FData));
    return Result;
  }
  friend UnicodeString operator+(AnsiChar L, const UnicodeString& R) {
    UnicodeString Result(1, static_cast<WideChar>(L.FData));
    Result += R;
    return Result;
  }
  // The same for text literals, which would otherwise be pointer arithmetic.
  friend UnicodeString operator+(const char16_t* L, AnsiChar R) { return UnicodeString(L) + R; }
  friend UnicodeString operator+(AnsiChar L, const char16_t* R) { return L + UnicodeString(R); }
};

}  // namespace Bytewell
