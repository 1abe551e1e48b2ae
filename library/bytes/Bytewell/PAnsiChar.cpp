/*
 * Implements a byte cursor: an address and, when it was taken from a string, a share of that
 * string's buffer. FInBuffer ties the two together, since Reach and InReach then measure FData
 * against FTempAnsiString. GetLength builds on Reach, and the text, case and search routines build
 * on GetLength. Moving changes the address alone, so a cursor can leave its buffer and come back.
 * SepStrg and FieldSep consume the cursor: each call returns a field and leaves the cursor behind
 * its separator, or nil after the last field.
 */
#include "Bytewell/PAnsiChar.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "Bytewell/CopyMemory.h"

namespace Bytewell {

namespace {

// Addresses are moved and compared as integers because pointer arithmetic outside an object, or on
// nil, is undefined in C++.
std::uintptr_t AddressOf(const void* P) { return reinterpret_cast<std::uintptr_t>(P); }

Byte* AtAddressValue(std::uintptr_t A) { return reinterpret_cast<Byte*>(A); }

// Difference of two addresses, 0 when negative.
std::int64_t Distance(std::uintptr_t L, std::uintptr_t R) {
  // The test comes first because the unsigned subtraction would wrap to a huge value when R is the
  // larger.
  return L > R ? static_cast<std::int64_t>(L - R) : 0;
}

}  // namespace

PAnsiChar::PAnsiChar(const char* Address) noexcept
    : PAnsiChar(reinterpret_cast<const Byte*>(Address)) {}

PAnsiChar::PAnsiChar(const Byte* Address) noexcept {
  if (Address != nullptr && *Address != 0) FData = const_cast<Byte*>(Address);
}

PAnsiChar PAnsiChar::AtAddress(const void* Address) noexcept {
  PAnsiChar Result;
  Result.FData = static_cast<Byte*>(const_cast<void*>(Address));
  return Result;
}

// FData comes from S while the bounds come from FTempAnsiString; this works because the copy
// shares the same buffer.
PAnsiChar::PAnsiChar(const AnsiString& S) noexcept
    : FTempAnsiString(S), FData(S.Pointer()), FInBuffer(!S.IsEmpty()) {}

PAnsiChar::PAnsiChar(const UnicodeString& Text) : PAnsiChar(AnsiString(Text)) {}

PAnsiChar::operator std::int64_t() const noexcept {
  return static_cast<std::int64_t>(AddressOf(FData));
}

std::int64_t PAnsiChar::Reach() const noexcept {
  if (FData == nullptr) return 0;
  if (!FInBuffer) return std::int64_t{MaxLenPAnsiChar} + 1;
  const std::uintptr_t Start = AddressOf(FTempAnsiString.Pointer());
  // The 1 covers the trailing 0. On the 'c' of "abcdef" the reach is 7 - 2 = 5: four letters and
  // the terminator.
  const std::uintptr_t End = Start + FTempAnsiString.GetLength() + 1;
  const std::uintptr_t At = AddressOf(FData);
  if (At < Start || At >= End) return 0;
  return static_cast<std::int64_t>(End - At);
}

bool PAnsiChar::InReach(std::int64_t Index) const noexcept {
  if (FData == nullptr) return false;
  if (!FInBuffer) return true;
  const std::uintptr_t Start = AddressOf(FTempAnsiString.Pointer());
  const std::uintptr_t End = Start + FTempAnsiString.GetLength() + 1;
  // A negative Index wraps in the unsigned addition and lands before the cursor: from offset 3,
  // Index -2 tests offset 1, which is inside the buffer.
  const std::uintptr_t At = AddressOf(FData) + static_cast<std::uintptr_t>(Index);
  return At >= Start && At < End;
}

int PAnsiChar::GetLength() const noexcept {
  // A cursor moved outside its buffer has a reach of 0, so its length is 0 and no memory is read.
  const std::int64_t Limit = std::min<std::int64_t>(Reach(), MaxLenPAnsiChar);
  int Count = 0;
  while (Count < Limit && FData[Count] != 0) ++Count;
  return Count;
}

UnicodeString PAnsiChar::StrPas() const {
  const int Count = GetLength();
  UnicodeString Result(static_cast<std::size_t>(Count), u'\0');
  // Each byte becomes the code unit of the same value, with no code page involved: 0xC8 gives
  // U+00C8.
  for (int I = 0; I < Count; ++I) Result[I] = FData[I];
  return Result;
}

AnsiString PAnsiChar::AStrPas() const {
  const int Count = GetLength();
  if (Count == 0) return AnsiString();
  return AnsiString(std::string_view(reinterpret_cast<const char*>(FData), Count));
}

PAnsiChar PAnsiChar::StrUpper() const noexcept {
  const int Count = GetLength();
  for (int I = 0; I < Count; ++I) {
    // ASCII cases lie 32 apart: 'a' is 97 and 'A' is 65. The method is const because only the
    // bytes pointed to change, not the cursor.
    if (FData[I] >= 'a' && FData[I] <= 'z') FData[I] -= 32;
  }
  return *this;
}

PAnsiChar PAnsiChar::StrLower() const noexcept {
  const int Count = GetLength();
  for (int I = 0; I < Count; ++I) {
    if (FData[I] >= 'A' && FData[I] <= 'Z') FData[I] += 32;
  }
  return *this;
}

PAnsiChar PAnsiChar::StrScan(Byte B) const {
  const int Count = GetLength();
  for (int I = 0; I < Count; ++I) {
    if (FData[I] == B) {
      // Copying the whole cursor carries the buffer share and FInBuffer along, so the result stays
      // alive and bounded like this one.
      PAnsiChar Result(*this);
      Result.FData = FData + I;
      return Result;
    }
  }
  return PAnsiChar();
}

// From "ab::cd" with Sep "::" the first call returns "ab" and moves on 2 + 2 bytes to "cd"; the
// second returns "cd" and leaves a nil cursor. An empty Sep is never found, so the whole rest is
// returned.
UnicodeString PAnsiChar::SepStrg(const AnsiString& Sep) {
  if (GetLength() == 0) return UnicodeString();
  const PAnsiChar Found = StrPos(*this, PAnsiChar(Sep));
  if (Found.IsNil()) {
    // The text has to be taken before the cursor is reset, which drops the address and the buffer
    // share.
    UnicodeString Result = StrPas();
    *this = PAnsiChar();
    return Result;
  }
  const AnsiString Field = Copy(0, static_cast<int>(Found - *this), true);
  FData = Found.FData + Sep.GetLength();
  return Field.UnCompressedToUnicode();
}

// From ",,a,b" with ',' the first call skips two bytes, returns "a" and stops on "b"; the second
// returns "b" and leaves nil. A run of separators alone gives an empty text and a nil cursor.
UnicodeString PAnsiChar::FieldSep(AnsiChar C) {
  if (FData == nullptr || C.FData == 0) return UnicodeString();
  // The length is taken once, before the skipping, and bounds the loop so that it stops at the
  // terminator at the latest.
  const int Skip = GetLength();
  int Skipped = 0;
  while (Skipped < Skip && FData[0] == C.FData) {
    ++FData;
    ++Skipped;
  }
  const PAnsiChar Found = StrScan(C.FData);
  if (Found.IsNil()) {
    UnicodeString Result = StrPas();
    *this = PAnsiChar();
    return Result;
  }
  const AnsiString Field = Copy(0, static_cast<int>(Found - *this), true);
  FData = Found.FData + 1;
  return Field.UnCompressedToUnicode();
}

AnsiString PAnsiChar::Copy(int Offset, int Count, bool StopAtZero) const {
  const int N = Count < 0 ? GetLength() : Count;
  if (FData == nullptr) return AnsiString();
  if (StopAtZero && FData[0] == 0) return AnsiString();
  // Count first, so that a large Count over a short buffer allocates no more than is there.
  int Copied = 0;
  // The trailing 0 of a kept buffer is in reach. Without StopAtZero a Count of 10 at the start of
  // "abc" therefore takes 4 bytes, the last one being 0.
  while (Copied < N && InReach(static_cast<std::int64_t>(Offset) + Copied)) {
    if (StopAtZero && FData[static_cast<std::int64_t>(Offset) + Copied] == 0) break;
    ++Copied;
  }
  if (Copied == 0) return AnsiString();
  return AnsiString(std::string_view(reinterpret_cast<const char*>(FData + Offset), Copied));
}

AnsiChar PAnsiChar::GetData(std::int64_t Index) const noexcept {
  // The byte 0 returned here is what stops loops such as the one in StrComp at the end of a
  // buffer.
  if (!InReach(Index)) return AnsiChar();
  AnsiChar Result(FData[Index]);
  Result.FPtr = FData + Index;
  return Result;
}

void PAnsiChar::SetData(std::int64_t Index, AnsiChar C) const noexcept {
  // Unlike GetData, a negative Index is refused even when it would land inside the buffer.
  if (Index < 0 || Index > MaxLenPAnsiChar || !InReach(Index)) return;
  FData[Index] = C.FData;
}

AnsiString PAnsiChar::GetTempString() {
  // FInBuffer is left alone: FData still points at the raw memory, and measured against the new
  // buffer it would have a reach of 0.
  if (FTempAnsiString.IsEmpty()) FTempAnsiString = AStrPas();
  return FTempAnsiString;
}

// Assigning a whole cursor replaces the address, the buffer and the flag together, so they cannot
// disagree.
void PAnsiChar::SetTempString(const AnsiString& S) { *this = PAnsiChar(S); }

PAnsiChar& PAnsiChar::Move(std::int64_t N) noexcept {
  FData = AtAddressValue(AddressOf(FData) + static_cast<std::uintptr_t>(N));
  return *this;
}

PAnsiChar& PAnsiChar::MoveBack(std::int64_t N) noexcept {
  // Going 8 back from address 5 would wrap to a very high address, so the cursor becomes nil. The
  // -= and -- operators call Move directly and do not pass through this check.
  if (N > 0 && AddressOf(FData) < static_cast<std::uintptr_t>(N)) {
    FData = nullptr;
    return *this;
  }
  return Move(-N);
}

std::int64_t PAnsiChar::NumberMinus(std::int64_t L, const PAnsiChar& R) noexcept {
  const std::int64_t A = static_cast<std::int64_t>(R);
  return L > A ? L - A : 0;
}

PAnsiChar operator+(const PAnsiChar& L, const PAnsiChar& R) {
  if (L.IsNil()) return R;
  if (R.IsNil()) return L;
  // The joined bytes get a buffer of their own, so writes through the result leave both operands
  // unchanged. When one side is nil, the cursor returned still shares its old buffer.
  return PAnsiChar(L.AStrPas() + R.AStrPas());
}

std::int64_t operator-(const PAnsiChar& L, const PAnsiChar& R) noexcept {
  return Distance(AddressOf(L.FData), AddressOf(R.FData));
}

std::int64_t operator-(const PAnsiChar& L, const void* R) noexcept {
  return Distance(AddressOf(L.FData), AddressOf(R));
}

std::int64_t operator-(const void* L, const PAnsiChar& R) noexcept {
  return Distance(AddressOf(L), AddressOf(R.FData));
}

// This compares addresses alone, while < looks at the bytes first, so the two are not mirror
// images: an empty cursor above a non-empty one is both > and < it.
bool operator>(const PAnsiChar& L, const PAnsiChar& R) noexcept {
  return AddressOf(L.FData) > AddressOf(R.FData);
}

bool operator>(const PAnsiChar& L, const void* R) noexcept {
  return AddressOf(L.FData) > AddressOf(R);
}

bool operator>(const void* L, const PAnsiChar& R) noexcept {
  return AddressOf(L) > AddressOf(R.FData);
}

bool operator<(const PAnsiChar& L, const PAnsiChar& R) noexcept {
  // GetData(0) gives 0 for a nil cursor, for an empty one and for one outside its buffer, so all
  // three count as empty.
  const bool LeftFull = L.GetData(0).FData != 0;
  const bool RightFull = R.GetData(0).FData != 0;
  if (LeftFull) return RightFull && AddressOf(L.FData) < AddressOf(R.FData);
  return RightFull;
}

bool operator<(const PAnsiChar& L, const void* R) noexcept {
  return AddressOf(L.FData) < AddressOf(R);
}

bool operator<(const void* L, const PAnsiChar& R) noexcept {
  return AddressOf(L) < AddressOf(R.FData);
}

PAnsiChar StrPos(const PAnsiChar& P1, const PAnsiChar& P2) {
  const int Length1 = P1.GetLength();
  const int Length2 = P2.GetLength();
  if (Length1 == 0 || Length2 == 0) return PAnsiChar();
  // K stops where P2 no longer fits. For "abd" in "abcabd" K runs from 0 to 3: at 0 two bytes
  // match before 'c' differs from 'd', and at 3 all three match.
  for (int K = 0; K + Length2 <= Length1; ++K) {
    int I = 0;
    while (I < Length2 && P1.GetData(K + I).FData == P2.GetData(I).FData) ++I;
    // Adding K works on a copy of P1, so the result shares P1's buffer and its bounds, and the
    // caller may subtract P1 to get the offset.
    if (I == Length2) return P1 + K;
  }
  return PAnsiChar();
}

}  // namespace Bytewell
