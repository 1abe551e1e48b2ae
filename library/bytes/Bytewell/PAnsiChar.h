#pragma once
// PAnsiChar: the byte cursor. A position in a zero-terminated run of bytes, used to walk byte
// text as a C string: split it into fields, scan it, hand a buffer to a host call.
//
// Ownership: a cursor taken from an AnsiString keeps that string's buffer alive (it holds a
// share of it in FTempAnsiString), so it stays valid after the string variable is cleared.
// A cursor made from a raw address keeps nothing and the caller keeps the memory alive.
// Writes through a cursor go into the shared buffer and so change every AnsiString sharing it.
//
// Nil and empty: a nil cursor has no address; an empty cursor is a non-nil one on a byte 0.
// The C-string operations stop at the first byte 0 and never go further than MaxLenPAnsiChar
// bytes. A cursor that keeps a buffer never reads or writes outside that buffer (its bytes and
// the trailing 0): reads there give byte 0 and count as the terminator, writes do nothing.
// Moving a cursor is never checked; only its reads and writes are.
//
// Making one: PAnsiChar P = S (AnsiString; nil for an empty string); PAnsiChar P = Buffer
// (a char* or Byte*: nil when the address is nil or on a byte 0); PAnsiChar::AtAddress(p)
// (exactly that address, even on a byte 0); PAnsiChar(Text) for UTF-16 text (explicit).
// Threads: one thread at a time, like the strings it shares. Nothing here throws by itself;
// stream errors of WriteBytesToStrm pass through, and allocation may fail as anywhere.

#include <compare>
#include <cstddef>
#include <cstdint>

#include "Bytewell/AnsiChar.h"
#include "Bytewell/AnsiString.h"
#include "Bytewell/ByteTypes.h"

namespace Platform {
class TStream;
}

namespace Bytewell {

// 2000000 bytes: the most the length, scan and write operations go past a cursor, so a run of
// memory without a byte 0 costs at most that many steps.
inline constexpr int MaxLenPAnsiChar = 2000000;

class PAnsiChar {
 public:
  constexpr PAnsiChar() noexcept = default;
  constexpr PAnsiChar(std::nullptr_t) noexcept {}
  // A cursor at Address keeping no buffer; nil when Address is nil or its byte is 0.
  PAnsiChar(const char* Address) noexcept;
  PAnsiChar(const Byte* Address) noexcept;
  // A cursor at exactly Address, keeping no buffer, even when its byte is 0.
  static PAnsiChar AtAddress(const void* Address) noexcept;
  // At the string's first byte, keeping the string; nil for an empty string.
  PAnsiChar(const AnsiString& S) noexcept;
  // The text converted to bytes (empty when a code unit is 256 or more), kept as the buffer.
  explicit PAnsiChar(const UnicodeString& Text);

  // StrPas: the bytes to the terminator as text.
  explicit operator UnicodeString() const { return StrPas(); }
  explicit operator void*() const noexcept { return FData; }
  explicit operator std::int64_t() const noexcept;
  Byte* Address() const noexcept { return FData; }
  bool IsNil() const noexcept { return FData == nullptr; }
  explicit operator bool() const noexcept { return FData != nullptr; }

  // Bytes before the terminator, at most MaxLenPAnsiChar; 0 for a nil cursor.
  int GetLength() const noexcept;
  int Length() const noexcept { return GetLength(); }
  UnicodeString StrPas() const;
  AnsiString AStrPas() const;
  // Change the ASCII letters before the terminator in place; return a copy of this cursor.
  PAnsiChar StrUpper() const noexcept;
  PAnsiChar StrLower() const noexcept;
  // A cursor at the first byte equal to B before the terminator; nil when none (B = 0: none).
  PAnsiChar StrScan(Byte B) const;
  // The text before the next occurrence of Sep; moves past it (nil when not found).
  UnicodeString SepStrg(const AnsiString& Sep);
  // The next field separated by C after skipping leading Cs; moves past it (nil at the end).
  UnicodeString FieldSep(AnsiChar C);
  // Up to Count bytes (Count < 0: GetLength) from Offset bytes after the cursor; with
  // StopAtZero the copy stops before a byte 0.
  AnsiString Copy(int Offset, int Count, bool StopAtZero) const;
  // Writes Count bytes (Count < 0: GetLength) from the cursor; returns the stream's count.
  int WriteBytesToStrm(Platform::TStream& Stream, int Count) const;
  // The byte Index bytes after the cursor with FPtr set; byte 0 for a nil cursor.
  AnsiChar GetData(std::int64_t Index) const noexcept;
  AnsiChar operator[](std::int64_t Index) const noexcept { return GetData(Index); }
  // Writes C's byte Index bytes after the cursor for 0 <= Index <= MaxLenPAnsiChar.
  void SetData(std::int64_t Index, AnsiChar C) const noexcept;
  // The buffer string; when it is empty it first becomes AStrPas (the cursor does not move, and
  // so still reads the memory it was on).
  AnsiString GetTempString();
  // Takes S as the buffer and puts the cursor on its first byte (nil for an empty S).
  void SetTempString(const AnsiString& S);

  // Moving. The buffer stays; the address is not checked.
  PAnsiChar& operator++() noexcept { return Move(1); }
  PAnsiChar operator++(int) noexcept {
    PAnsiChar Old(*this);
    Move(1);
    return Old;
  }
  PAnsiChar& operator--() noexcept { return Move(-1); }
  PAnsiChar operator--(int) noexcept {
    PAnsiChar Old(*this);
    Move(-1);
    return Old;
  }
  PAnsiChar& operator+=(std::int64_t N) noexcept { return Move(N); }
  PAnsiChar& operator-=(std::int64_t N) noexcept { return Move(-N); }

  // Joining: nil on either side gives the other cursor; otherwise a cursor at the start of a
  // new buffer holding both runs of bytes (nil when that is empty).
  friend PAnsiChar operator+(const PAnsiChar& L, const PAnsiChar& R);
  template <ByteSource T>
  friend PAnsiChar operator+(PAnsiChar L, T N) noexcept {
    return L.Move(static_cast<std::int64_t>(N));
  }
  template <ByteSource T>
  friend PAnsiChar operator+(T N, PAnsiChar R) noexcept {
    return R.Move(static_cast<std::int64_t>(N));
  }
  // N bytes back; nil when N is positive and the address is below N.
  template <ByteSource T>
  friend PAnsiChar operator-(PAnsiChar L, T N) noexcept {
    return L.MoveBack(static_cast<std::int64_t>(N));
  }
  // Distances of addresses: 0 when the result would be negative.
  friend std::int64_t operator-(const PAnsiChar& L, const PAnsiChar& R) noexcept;
  friend std::int64_t operator-(const PAnsiChar& L, const void* R) noexcept;
  friend std::int64_t operator-(const void* L, const PAnsiChar& R) noexcept;
  template <ByteSource T>
  friend std::int64_t operator-(T L, const PAnsiChar& R) noexcept {
    return NumberMinus(static_cast<std::int64_t>(L), R);
  }

  friend bool operator==(const PAnsiChar& L, const PAnsiChar& R) noexcept {
    return L.FData == R.FData;
  }
  friend bool operator==(const PAnsiChar& L, const void* R) noexcept { return L.FData == R; }
  friend bool operator>(const PAnsiChar& L, const PAnsiChar& R) noexcept;
  friend bool operator>(const PAnsiChar& L, const void* R) noexcept;
  friend bool operator>(const void* L, const PAnsiChar& R) noexcept;
  // A nil or empty cursor is less than any non-empty one; a non-empty cursor is never less than
  // a nil or empty one; two non-empty cursors compare their addresses.
  friend bool operator<(const PAnsiChar& L, const PAnsiChar& R) noexcept;
  friend bool operator<(const PAnsiChar& L, const void* R) noexcept;
  friend bool operator<(const void* L, const PAnsiChar& R) noexcept;

 private:
  PAnsiChar& Move(std::int64_t N) noexcept;
  PAnsiChar& MoveBack(std::int64_t N) noexcept;
  static std::int64_t NumberMinus(std::int64_t L, const PAnsiChar& R) noexcept;
  // How many bytes from the cursor on may be read: up to the end of the kept buffer (its
  // trailing 0 included), MaxLenPAnsiChar + 1 for raw memory, 0 for nil or outside the buffer.
  std::int64_t Reach() const noexcept;
  bool InReach(std::int64_t Index) const noexcept;

  AnsiString FTempAnsiString;
  Byte* FData = nullptr;
  // True when FData was set inside FTempAnsiString's buffer (and so its reads are bounded by
  // it); false for raw addresses, also after GetTempString attached a buffer to one.
  bool FInBuffer = false;
};

inline PAnsiChar& Inc(PAnsiChar& P, std::int64_t N = 1) noexcept { return P += N; }
inline PAnsiChar& Dec(PAnsiChar& P, std::int64_t N = 1) noexcept { return P -= N; }

// A cursor into P1's buffer at the first occurrence of P2's bytes; nil when P1 or P2 is nil or
// empty, or when P2 does not occur.
PAnsiChar StrPos(const PAnsiChar& P1, const PAnsiChar& P2);

}  // namespace Bytewell
