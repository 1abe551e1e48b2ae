// The array records a stored object writes into its stream. Little-endian; Word = unsigned
// 16 bits.
//
//   byte strings, short form        byte strings, long form / texts
//   +0  Word 11122                  +0  Word 11124
//   +2  Word count n                +2  Word count n
//   +4  n x (Word length k,         +4  n string records (Word 11120 or 11121, Int32
//            k bytes)                   length, the bytes or code units)
//       Word 11112                      Word 11112
//
//   two-dimensional                 numbers
//   +0  Word 11122                  +0  Word 11122
//   +2  Word rows r                 +2  Word count n
//   +4  r one-dimensional records   +4  n x Int32 | 8-byte IEEE double | Byte (0 or 1)
//       Word 11112                      Word 11112
//
// Rules of the format: a string-array writer stores the first 3201 strings only (a
// two-dimensional one the first 3201 rows, each row again at most 3201 strings); a byte
// string array takes the long form as soon as one stored string is longer than 6400 bytes,
// the short form's lengths staying far below its Word. Texts always take string records.
//
// Invariants: a number array that the count cannot hold is refused before anything is
// written; a reader checks the start word before it touches the array, and the count against
// the bytes left in the stream before it sizes the array, so a damaged count cannot make it
// allocate what the stream does not hold.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KVPermObjConst.h"
#include "Keepsake/StreamIO.h"
#include "Keepsake/TKVPersistFileObject.h"

namespace Keepsake {

using Bytewell::AnsiString;
using Platform::TDateTime;
using Platform::TStream;
using Platform::UnicodeString;

namespace {

// The most strings (and rows) a string-array writer stores: later ones are left out.
constexpr std::size_t MaxStoredStrings = 3201;
// The longest string of a short-form byte-string array.
constexpr int MaxShortFormLength = 6400;
// What the Word count of a number array holds.
constexpr std::size_t MaxArrayItems = 65535;

// The fewest bytes an item can take: a short-form length, a string record's marker and
// length, an empty one-dimensional record.
constexpr std::int64_t ShortItemBytes = 2;
constexpr std::int64_t StringRecordBytes = 6;
constexpr std::int64_t RowRecordBytes = 6;

std::uint16_t NumberArrayCount(std::size_t Count) {
  if (Count > MaxArrayItems) throw EInvalidPersistentFileAction("OverLength Array on File");
  return static_cast<std::uint16_t>(Count);
}

template <typename T>
std::span<const T> StoredStrings(std::span<const T> Items) {
  return Items.first(std::min(Items.size(), MaxStoredStrings));
}

std::uint16_t ReadStart(TStream& S, std::initializer_list<std::uint16_t> Accepted,
                        const char* Message) {
  const std::uint16_t Start = ReadWord(S);
  if (std::find(Accepted.begin(), Accepted.end(), Start) == Accepted.end()) {
    throw EInvalidPersistentFileAction(Message + std::to_string(Start));
  }
  return Start;
}

// The count, once the stream is known to hold that many items of at least MinItemBytes
// each and the end word.
std::size_t ReadCount(TStream& S, std::int64_t MinItemBytes) {
  const std::uint16_t Count = ReadWord(S);
  if (!StreamHolds(S, Count * MinItemBytes + 2)) {
    throw EInvalidPersistentFileAction(STruncatedRecord);
  }
  return Count;
}

void ReadEnd(TStream& S, const char* Message) {
  const std::uint16_t End = ReadWord(S);
  if (End != ObjRegListEnd) throw EInvalidPersistentFileAction(Message + std::to_string(End));
}

AnsiString ReadShortFormString(TStream& S) {
  const std::uint16_t Length = ReadWord(S);
  if (!StreamHolds(S, Length)) throw EInvalidPersistentFileAction(STruncatedRecord);
  AnsiString Result;
  if (Length == 0) return Result;
  Result.SetStrLength(Length);
  ReadExact(S, Result.Pointer(), Length);
  return Result;
}

const char* const SArrayEnd = "Mis Constructed Array End Reg No= ";
const char* const STwoDStart = "Mis Constructed AnsiString Two D Array Start Reg No= ";
const char* const STwoDEnd = "Mis Constructed Two D Array End Reg No= ";

}  // namespace

void TKVPersistFileObject::WriteStrmStringArray(TStream& S, std::span<const AnsiString> Strings) {
  const std::span<const AnsiString> Stored = StoredStrings(Strings);
  const bool LongForm = std::any_of(Stored.begin(), Stored.end(), [](const AnsiString& Text) {
    return Text.Length() > MaxShortFormLength;
  });
  WriteWord(S, LongForm ? ObjRegNewStringArray : ObjRegOriginalArray);
  WriteWord(S, static_cast<std::uint16_t>(Stored.size()));
  for (const AnsiString& Text : Stored) {
    if (LongForm) {
      WriteStrmString(S, Text);
    } else {
      WriteWord(S, static_cast<std::uint16_t>(Text.Length()));
      WriteExact(S, Text.Pointer(), Text.Length());
    }
  }
  WriteWord(S, ObjRegListEnd);
}

void TKVPersistFileObject::WriteStrmStringArray(TStream& S, std::span<const UnicodeString> Texts) {
  const std::span<const UnicodeString> Stored = StoredStrings(Texts);
  WriteWord(S, ObjRegNewStringArray);
  WriteWord(S, static_cast<std::uint16_t>(Stored.size()));
  for (const UnicodeString& Text : Stored) WriteStrmString(S, Text);
  WriteWord(S, ObjRegListEnd);
}

void TKVPersistFileObject::WriteStrmStringArray(TStream& S, const TTwoDStrmArrayOfStrings& Rows) {
  const std::span<const TStrmArrayOfStrings> Stored = StoredStrings(std::span(Rows));
  WriteWord(S, ObjRegOriginalArray);
  WriteWord(S, static_cast<std::uint16_t>(Stored.size()));
  for (const TStrmArrayOfStrings& Row : Stored) {
    WriteStrmStringArray(S, std::span<const AnsiString>(Row));
  }
  WriteWord(S, ObjRegListEnd);
}

void TKVPersistFileObject::WriteStrmStringArray(TStream& S,
                                                const TTwoDStrmArrayOfUniStrings& Rows) {
  const std::span<const TStrmArrayOfUniStrings> Stored = StoredStrings(std::span(Rows));
  WriteWord(S, ObjRegOriginalArray);
  WriteWord(S, static_cast<std::uint16_t>(Stored.size()));
  for (const TStrmArrayOfUniStrings& Row : Stored) {
    WriteStrmStringArray(S, std::span<const UnicodeString>(Row));
  }
  WriteWord(S, ObjRegListEnd);
}

void TKVPersistFileObject::ReadStrmStringArray(TStream& S, TStrmArrayOfStrings& Strings) {
  const bool LongForm =
      ReadStart(S, {ObjRegOriginalArray, ObjRegNewStringArray},
                "Mis Constructed AnsiString Array Start Reg No= ") == ObjRegNewStringArray;
  Strings.assign(ReadCount(S, LongForm ? StringRecordBytes : ShortItemBytes), AnsiString());
  for (AnsiString& Text : Strings) Text = LongForm ? ReadStrmString(S) : ReadShortFormString(S);
  ReadEnd(S, SArrayEnd);
}

void TKVPersistFileObject::ReadStrmStringArray(TStream& S, TStrmArrayOfUniStrings& Texts) {
  ReadStart(S, {ObjRegNewStringArray}, "Mis Constructed Unicode String Array Start Reg No= ");
  Texts.assign(ReadCount(S, StringRecordBytes), UnicodeString());
  for (UnicodeString& Text : Texts) Text = ReadStrmUnicodeString(S);
  ReadEnd(S, "Mis Constructed Unicode Array End Reg No= ");
}

void TKVPersistFileObject::ReadStrmStringArray(TStream& S, TTwoDStrmArrayOfStrings& Rows) {
  ReadStart(S, {ObjRegOriginalArray, ObjRegNewStringArray}, STwoDStart);
  Rows.assign(ReadCount(S, RowRecordBytes), TStrmArrayOfStrings());
  for (TStrmArrayOfStrings& Row : Rows) ReadStrmStringArray(S, Row);
  ReadEnd(S, STwoDEnd);
}

void TKVPersistFileObject::ReadStrmStringArray(TStream& S, TTwoDStrmArrayOfUniStrings& Rows) {
  ReadStart(S, {ObjRegOriginalArray, ObjRegNewStringArray}, STwoDStart);
  Rows.assign(ReadCount(S, RowRecordBytes), TStrmArrayOfUniStrings());
  for (TStrmArrayOfUniStrings& Row : Rows) ReadStrmStringArray(S, Row);
  ReadEnd(S, STwoDEnd);
}

void TKVPersistFileObject::WriteStrmIntegerArray(TStream& S, std::span<const std::int32_t> Values) {
  const std::uint16_t Count = NumberArrayCount(Values.size());
  WriteWord(S, ObjRegOriginalArray);
  WriteWord(S, Count);
  for (std::int32_t Value : Values) WriteInt32(S, Value);
  WriteWord(S, ObjRegListEnd);
}

void TKVPersistFileObject::ReadStrmIntegerArray(TStream& S, TStrmArrayOfIntegers& Values) {
  ReadStart(S, {ObjRegOriginalArray}, "Mis Constructed Integer Array Start Reg No= ");
  Values.assign(ReadCount(S, 4), 0);
  for (std::int32_t& Value : Values) Value = ReadInt32(S);
  ReadEnd(S, SArrayEnd);
}

void TKVPersistFileObject::WriteStrmDateTimeArray(TStream& S, std::span<const TDateTime> Values) {
  const std::uint16_t Count = NumberArrayCount(Values.size());
  WriteWord(S, ObjRegOriginalArray);
  WriteWord(S, Count);
  for (TDateTime Value : Values) {
    const auto Bits = std::bit_cast<std::uint64_t>(Value);
    std::uint8_t Bytes[8];
    for (int I = 0; I < 8; ++I) Bytes[I] = static_cast<std::uint8_t>(Bits >> (8 * I));
    WriteExact(S, Bytes, 8);
  }
  WriteWord(S, ObjRegListEnd);
}

void TKVPersistFileObject::ReadStrmDateTimeArray(TStream& S, TStrmArrayOfDateTime& Values) {
  ReadStart(S, {ObjRegOriginalArray}, "Mis Constructed DateTime Array Start Reg No= ");
  Values.assign(ReadCount(S, 8), 0.0);
  for (TDateTime& Value : Values) {
    std::uint8_t Bytes[8];
    ReadExact(S, Bytes, 8);
    std::uint64_t Bits = 0;
    for (int I = 0; I < 8; ++I) Bits |= static_cast<std::uint64_t>(Bytes[I]) << (8 * I);
    Value = std::bit_cast<TDateTime>(Bits);
  }
  ReadEnd(S, SArrayEnd);
}

void TKVPersistFileObject::WriteStrmBooleanArray(TStream& S, const TStrmArrayOfBoolean& Values) {
  const std::uint16_t Count = NumberArrayCount(Values.size());
  WriteWord(S, ObjRegOriginalArray);
  WriteWord(S, Count);
  for (bool Value : Values) WriteByte(S, Value ? 1 : 0);
  WriteWord(S, ObjRegListEnd);
}

void TKVPersistFileObject::ReadStrmBooleanArray(TStream& S, TStrmArrayOfBoolean& Values) {
  ReadStart(S, {ObjRegOriginalArray}, "Mis Constructed Boolean Array Start Reg No= ");
  Values.assign(ReadCount(S, 1), false);
  for (std::size_t I = 0; I < Values.size(); ++I) Values[I] = ReadByte(S) != 0;
  ReadEnd(S, SArrayEnd);
}

}  // namespace Keepsake
