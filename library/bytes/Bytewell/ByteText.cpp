/*
 * Gives byte strings and cursors a set of free routines for substrings, case, length, search,
 * comparison and copying. The case, length and scan routines hand straight over to the AnsiString
 * or PAnsiChar method. Those that move bytes end in the bounded copy, so its limit decides how
 * long a result can be. Both Copy overloads check the index first, then clip the count, then copy.
 */
#include "Bytewell/ByteText.h"

#include <algorithm>
#include <string>

#include "Bytewell/CopyMemory.h"
#include "Platform/Exception.h"

namespace Bytewell {

namespace {

[[noreturn]] void BadCopyIndex(int Index) {
  throw Platform::Exception("Bad use of AnsiCopy Offest=" + std::to_string(Index));
}

// Count after clipping to Available bytes from the start index; worked out in 64 bits so that
// Count = MaxInt cannot overflow. A negative Count inside the range is returned as it is.
std::int64_t ClipCount(std::int64_t Start, std::int64_t Count, std::int64_t Length) {
  // With Length 6, Start 4 and Count 10 this gives 2; Start 8 and Count 1 gives max(-2, 0) = 0, so
  // a start past the end yields an empty result.
  if (Start + Count > Length) return std::max<std::int64_t>(Length - Start, 0);
  return Count;
}

}  // namespace

AnsiString Copy(const AnsiString& S, int Index, int Count) {
  if (Index < 1) BadCopyIndex(Index);
  const std::int64_t N = ClipCount(std::int64_t{Index} - 1, Count, S.GetLength());
  AnsiString Result;
  // The pointer is advanced only when there is something to copy, so an Index far past the end
  // never forms an address outside the buffer.
  const Byte* Source = N > 0 ? S.Pointer() + (Index - 1) : S.Pointer();
  Result.CopyBytesFromMemory(Source, static_cast<int>(N));
  return Result;
}

AnsiString Copy(const PAnsiChar& P, int Index, int Count) {
  if (Index < 0) BadCopyIndex(Index);
  // Index is already 0-based here, so nothing is subtracted. A nil cursor has length 0, which
  // clips a positive Count to 0.
  const std::int64_t N = ClipCount(Index, Count, P.GetLength());
  AnsiString Result;
  const Byte* Source = N > 0 ? P.Address() + Index : P.Address();
  Result.CopyBytesFromMemory(Source, static_cast<int>(N));
  return Result;
}

AnsiString UpperCase(const AnsiString& S) { return S.UpperCase(); }

AnsiString LowerCase(const AnsiString& S) { return S.LowerCase(); }

void UniqueString(AnsiString& S) {
  // The copy is finished before S is assigned, so S keeps its old value when the bounded copy
  // raises.
  AnsiString Own;
  Own.CopyBytesFromMemory(S.Pointer(), S.GetLength());
  S = Own;
}

int ByteType(const AnsiString&, int) { return 0; }

int StrLen(const PAnsiChar& P) { return P.GetLength(); }

PAnsiChar StrScan(const PAnsiChar& P, Byte B) { return P.StrScan(B); }

PAnsiChar StrUpper(const PAnsiChar& P) { return P.StrUpper(); }

PAnsiChar StrLower(const PAnsiChar& P) { return P.StrLower(); }

int StrComp(const PAnsiChar& P1, const PAnsiChar& P2) {
  std::int64_t I = 0;
  while (true) {
    // GetData yields 0 for a nil cursor and beyond a kept buffer, which ends the loop there. For
    // "abc" against "ab" the third step gives 99 - 0 = 99.
    const Byte B1 = P1.GetData(I).FData;
    const Byte B2 = P2.GetData(I).FData;
    if (B1 != B2 || B1 == 0) return int{B1} - int{B2};
    ++I;
  }
}

PAnsiChar StrCopy(const PAnsiChar& Dest, const PAnsiChar& Source) {
  const int Length = Source.GetLength();
  if (Source.IsNil()) {
    Dest.SetData(0, AnsiChar());
    return Dest;
  }
  // The extra byte is the terminator, so the longest source that passes the limit has 199999
  // bytes.
  CopyMemory(Dest.Address(), Source.Address(), static_cast<std::uint32_t>(Length) + 1);
  return Dest;
}

PAnsiChar StrLCopy(const PAnsiChar& Dest, const PAnsiChar& Source, std::uint32_t MaxLen) {
  const std::uint32_t N = std::min(static_cast<std::uint32_t>(Source.GetLength()), MaxLen);
  CopyMemory(Dest.Address(), Source.Address(), N);
  Dest.SetData(N, AnsiChar());
  return Dest;
}

PAnsiChar StrLCopy(void* Dest, const PAnsiChar& Source, std::uint32_t MaxLen) {
  // AtAddress keeps the address even when the target starts with a byte 0, as a zeroed buffer
  // does.
  return StrLCopy(PAnsiChar::AtAddress(Dest), Source, MaxLen);
}

}  // namespace Bytewell
