// The string and object records a stored object writes into its stream.
//
//   8-bit string record            UTF-16 string record          object record
//   +0  Word   11120               +0  Word   11121              +0  Word register index
//   +2  Int32  length n            +2  Int32  length n (units)        (0xFFFF: nil, ends here)
//   +6  n bytes                    +6  2n bytes, each unit LE    +2  the child's Store output,
//                                                                     starting with its
//                                                                     Word data version
//
// Invariants: a writer that raises has written nothing of its record; a reader that raises
// leaves consumed what it read; no reader allocates more than the stream can still deliver.

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Glyphkit/UnicodeCompression.h"
#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KVPermObjConst.h"
#include "Keepsake/ObjectRecordRules.h"
#include "Keepsake/StreamIO.h"
#include "Keepsake/TKVObjectFile.h"
#include "Keepsake/TKVPersistFileObject.h"

namespace Keepsake {

using Bytewell::AnsiString;
using Platform::TObject;
using Platform::TStream;
using Platform::UnicodeString;

namespace {

// 100 MB: the largest string a record may hold, in bytes or code units.
constexpr std::int64_t MaxStoredStringLength = 100000000;
// The UTF-16 form holds at most half of that, so that the record stays within 100 MB.
constexpr std::int64_t MaxStoredUnicodeUnits = 50000000;
// UTF-16 text is converted and written in pieces of this many code units, so that a long
// text does not need a second buffer of its full size.
constexpr std::size_t UnitsPerPiece = 32768;

void WriteUnits(TStream& S, const UnicodeString& Text) {
  std::vector<std::uint8_t> Bytes;
  for (std::size_t Start = 0; Start < Text.size(); Start += UnitsPerPiece) {
    const std::size_t End = std::min(Text.size(), Start + UnitsPerPiece);
    Bytes.resize(2 * (End - Start));
    for (std::size_t I = Start; I < End; ++I) {
      Bytes[2 * (I - Start)] = static_cast<std::uint8_t>(Text[I] & 0xFF);
      Bytes[2 * (I - Start) + 1] = static_cast<std::uint8_t>(Text[I] >> 8);
    }
    WriteExact(S, Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  }
}

// Reads Count bytes after checking that the stream still holds them.
std::vector<std::uint8_t> ReadBytes(TStream& S, std::int64_t Count) {
  if (!StreamHolds(S, Count)) throw EInvalidPersistentFileAction(STruncatedRecord);
  std::vector<std::uint8_t> Bytes(static_cast<std::size_t>(Count));
  if (Count > 0) ReadExact(S, Bytes.data(), Count);
  return Bytes;
}

AnsiString ReadAnsiBytes(TStream& S, std::int32_t Length) {
  if (!StreamHolds(S, Length)) throw EInvalidPersistentFileAction(STruncatedRecord);
  AnsiString Result;
  if (Length < 1) return Result;
  Result.SetStrLength(Length);
  ReadExact(S, Result.Pointer(), Length);
  return Result;
}

UnicodeString ReadUnits(TStream& S, std::int32_t Length) {
  const std::vector<std::uint8_t> Bytes = ReadBytes(S, 2 * static_cast<std::int64_t>(Length));
  UnicodeString Result(static_cast<std::size_t>(Length), u'\0');
  for (std::size_t I = 0; I < Result.size(); ++I) {
    Result[I] = static_cast<char16_t>(Bytes[2 * I] | (Bytes[2 * I + 1] << 8));
  }
  return Result;
}

UnicodeString WidenBytes(TStream& S, std::int32_t Length) {
  const std::vector<std::uint8_t> Bytes = ReadBytes(S, Length);
  return UnicodeString(Bytes.begin(), Bytes.end());
}

}  // namespace

void TKVPersistFileObject::WriteStrmString(TStream& S, const AnsiString& Text) {
  const std::int32_t Length = Text.Length();
  if (Length > MaxStoredStringLength) {
    throw EInvalidPersistentFileAction("OverLength AnsiString on File");
  }
  WriteWord(S, ObjRegAnsiStrObj);
  WriteInt32(S, Length);
  if (Length >= 1) WriteExact(S, Text.Pointer(), Length);
}

void TKVPersistFileObject::WriteStrmString(TStream& S, const UnicodeString& Text) {
  const std::int64_t Length = static_cast<std::int64_t>(Text.size());
  if (Length > MaxStoredStringLength) {
    throw EInvalidPersistentFileAction("OverLength Unicode String on File");
  }
  const AnsiString Narrow = Glyphkit::CompressedUnicode(Text);
  if (!Narrow.IsEmpty()) {
    WriteStrmString(S, Narrow);
    return;
  }
  if (Length > MaxStoredUnicodeUnits) {
    throw EInvalidPersistentFileAction("OverLength Unicode String on File");
  }
  WriteWord(S, ObjRegUcodeStrObj);
  WriteInt32(S, static_cast<std::int32_t>(Length));
  WriteUnits(S, Text);
}

AnsiString TKVPersistFileObject::ReadStrmAnsiString(TStream& S) {
  const std::uint16_t Marker = ReadWord(S);
  const std::int32_t Length = ReadInt32(S);
  if (Marker == ObjRegAnsiStrObj) {
    if (Length > MaxStoredStringLength) {
      throw EInvalidPersistentFileAction("OverLength Ansi String on File");
    }
    if (Length < 0) throw EInvalidPersistentFileAction("Invalid Ansi String on File");
    return ReadAnsiBytes(S, Length);
  }
  if (Marker == ObjRegUcodeStrObj) {
    // Not readable as bytes, but consumed whole, so that the fields after it still read.
    if (Length > MaxStoredStringLength) {
      throw EInvalidPersistentFileAction("OverLength Unicode String on File");
    }
    if (Length > 0) ReadBytes(S, 2 * static_cast<std::int64_t>(Length));
    return AnsiString();
  }
  // Another kind of record has a length we cannot know: reading on would misread every
  // later field. A marker with a zero length is a complete 6-byte record, consumed.
  if (Length != 0) throw EInvalidPersistentFileAction("Invalid Ansi String on File");
  return AnsiString();
}

UnicodeString TKVPersistFileObject::ReadStrmUnicodeString(TStream& S) {
  const std::uint16_t Marker = ReadWord(S);
  const std::int32_t Length = ReadInt32(S);
  if (Length == 0) return UnicodeString();
  if (Marker == ObjRegUcodeStrObj) {
    if (Length > MaxStoredStringLength) {
      throw EInvalidPersistentFileAction("OverLength Unicode String on File");
    }
    if (Length < 0) return UnicodeString();
    return ReadUnits(S, Length);
  }
  if (Marker == ObjRegAnsiStrObj) {
    if (Length < 0) return UnicodeString();
    if (Length > MaxStoredStringLength) {
      throw EInvalidPersistentFileAction("OverLength Ansi String on File");
    }
    return WidenBytes(S, Length);
  }
  // Six more Words are part of what this reader has always consumed before giving up; a
  // stream that ends within them changes nothing about the outcome.
  std::array<std::uint8_t, 12> Ignored{};
  S.Read(Ignored.data(), static_cast<std::int64_t>(Ignored.size()));
  throw EInvalidPersistentFileAction("Invalid String on File");
}

void TKVPersistFileObject::WriteStrmObject(TObject* Destination, TKVPersistFileObject* Child) {
  if (auto* File = dynamic_cast<TKVObjectFile*>(Destination)) {
    File->WriteObject(Child);
    return;
  }
  auto* S = dynamic_cast<TStream*>(Destination);
  if (S == nullptr) {
    throw EInvalidPersistentFileAction("StreamOrDbFileRef Must be a Stream or TKVObjectFile");
  }
  if (Child == nullptr) {
    WriteWord(*S, NullObjectFlag);
    return;
  }
  GetRegFunction();
  if (!FRegObjFunct) throw EInvalidPersistentFileAction("No Db Object File Reference");
  WriteWord(*S, StoredRegisterIndex(FRegObjFunct(Child)));
  Child->Store(*S);
}

std::unique_ptr<TKVPersistFileObject> TKVPersistFileObject::ReadStrmObject(TObject* Source,
                                                                           TObject* OwnerList) {
  return ReadChildObject(Source, OwnerList, nullptr);
}

std::unique_ptr<TKVPersistFileObject> TKVPersistFileObject::ReadChildObject(
    TObject* Source, TObject* OwnerList, const Platform::TClassInfo* Expected) {
  FReadStrmNewObject = nullptr;
  if (auto* File = dynamic_cast<TKVObjectFile*>(Source)) {
    File->FExpectedClass = Expected;
    std::unique_ptr<TKVPersistFileObject> Result = File->ReadObject(OwnerList, this);
    FReadStrmNewObject = Result.get();
    return Result;
  }
  auto* S = dynamic_cast<TStream*>(Source);
  if (S == nullptr) {
    throw EInvalidPersistentFileAction("StreamOrDbFileRef Must be a Stream or TKVObjectFile");
  }
  const std::uint16_t Reference = ReadWord(*S);
  if (Reference == NullObjectFlag) return nullptr;
  GetRegClassFunction();
  if (!FGetRegClassFunct) return nullptr;
  const TObjectNestingLevel Level;
  const TPFClass Class = FGetRegClassFunct(Reference);
  // Refused before it is made: a record that claims a child of the wrong class (its parent's,
  // again and again) must not get to read on with that class's Load.
  if (Class != nullptr && Expected != nullptr && !Class->InheritsFrom(*Expected)) {
    throw EInvalidPersistentFileAction("Unexpected Object Type " + std::string(Class->Name));
  }
  std::unique_ptr<TKVPersistFileObject> Result = NewPersistentObject(Class, OwnerList, this);
  if (!Result) {
    throw EInvalidPersistentFileAction("Invalid Class from file RegIdx=" +
                                       std::to_string(Reference));
  }
  Result->Load(*S);
  // Set only once the child is complete: a child whose Load raised is gone.
  FReadStrmNewObject = Result.get();
  return Result;
}

void TKVPersistFileObject::RaiseUnexpectedClass(const TKVPersistFileObject& Object) {
  throw EInvalidPersistentFileAction("Unexpected Object Type " + std::string(Object.ClassName()));
}

void TKVPersistFileObject::WriteStrmGraphic(TStream& /*S*/, const void* /*Graphic*/) {
  throw Platform::Exception("Cannot Support StrmGraphic on Non Windows");
}

void* TKVPersistFileObject::ReadStrmGraphic(TStream& /*S*/) {
  throw Platform::Exception("Cannot Support StrmGraphic on Non Windows");
}

}  // namespace Keepsake
