// The list records a stored object writes into its stream: lists of child objects or values
// (TList records) and lists of strings with an object or a value beside each (string-list
// records). Little-endian; Word = unsigned 16 bits, Int32 = signed 32 bits.
//
//   TList record                    string-list record
//   +0  Word 11111                  +0  Word 11123 (new form; 11113 old form, read only)
//   +2  Word count n                +2  Word count n
//   +4  n items                     +4  n x (string, item)
//       Word 11112                      Word 11114
//
//   item:    with objects, an object record (Word register index, 0xFFFF for nil, then the
//            child's Store output); without, the value as Int32
//   string:  new form, a string record as WriteStrmString of a text writes it (8-bit when
//            every unit is below 256 and the text is not empty, else UTF-16); old form, a
//            Byte length k and k bytes, one character each
//
// Invariants: a writer checks the count and every item before it writes the start word, so
// a refused list leaves nothing behind (a child whose Store raises is its own matter); the
// count is read back as a signed 16-bit number, so a record holds at most 32767 items; a
// reader checks the count against the bytes left in the stream before it reads any item.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KVPermObjConst.h"
#include "Keepsake/StreamIO.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Platform/TList.h"
#include "Platform/TStringList.h"
#include "Platform/TStrings.h"
#include "Tallyrack/TKVObjList.h"
#include "Tallyrack/TKVStringPtrList.h"
#include "Tallyrack/TKvIntPtrStrings.h"

namespace Keepsake {

using Platform::TList;
using Platform::TObject;
using Platform::TStream;
using Platform::TStringList;
using Platform::TStrings;
using Platform::UnicodeString;
using Tallyrack::TKVItemValue;
using Tallyrack::TKVStringPtrList;

namespace {

// The count is read back as a signed 16-bit number: 32767 is the most a record can carry.
constexpr int MaxListItems = 32767;

// The fewest bytes an item can take, for checking a count against the stream: a nil object
// record, an Int32 value, an empty string record, an empty old-form string.
constexpr std::int64_t MinObjectBytes = 2;
constexpr std::int64_t ValueBytes = 4;
constexpr std::int64_t MinStringRecordBytes = 6;
constexpr std::int64_t MinOldStringBytes = 1;

const std::string SValueTooLarge = "List Value Too Large for File";

void CheckListCount(int Count) {
  if (Count > MaxListItems) throw EInvalidPersistentFileAction("OverLength List on File");
}

// Count items of at least MinItemBytes each, and the end word, must still be in the stream.
void CheckCountInStream(TStream& S, int Count, std::int64_t MinItemBytes) {
  if (!StreamHolds(S, static_cast<std::int64_t>(Count) * MinItemBytes + 2)) {
    throw EInvalidPersistentFileAction(STruncatedRecord);
  }
}

// The count as the reader takes it: signed, and no items for 0 or less.
int ItemCount(std::uint16_t Word) { return std::max<int>(0, static_cast<std::int16_t>(Word)); }

std::int32_t ValueOfPointer(const void* Item) {
  const auto Value = reinterpret_cast<std::intptr_t>(Item);
  if (Value < std::numeric_limits<std::int32_t>::min() ||
      Value > std::numeric_limits<std::int32_t>::max()) {
    throw EInvalidPersistentFileAction(SValueTooLarge);
  }
  return static_cast<std::int32_t>(Value);
}

void* PointerOfValue(std::int32_t Value) {
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(Value));
}

TKVPersistFileObject* PersistentItem(TObject* Item) {
  if (Item == nullptr) return nullptr;
  auto* Persistent = dynamic_cast<TKVPersistFileObject*>(Item);
  if (Persistent == nullptr) throw EInvalidPersistentFileAction("Non Persistent Object on List");
  return Persistent;
}

// The object of a string-list item. A tagged-value list keeps a wrapper of its own in each
// slot; the item's object is the one the wrapper refers to.
TObject* ItemObject(const TStrings& List, int Index) {
  TObject* Slot = List.GetObject(Index);
  if (auto* Wrapper = dynamic_cast<Tallyrack::TKvIntPtrStringsObject*>(Slot)) {
    return Wrapper->StoredObj;
  }
  return Slot;
}

// The value of a string-list item stored without objects. Objects and class references do
// not fit 32 bits; where the values mean nothing after a reload they are stored as 0.
std::int32_t ItemValue(const TStrings& List, int Index, bool ObjectsAsZero) {
  if (const auto* Pointers = dynamic_cast<const TKVStringPtrList*>(&List)) {
    const TKVItemValue Value = Pointers->GetItemPointer(Index);
    if (Value.IsNil()) return 0;
    if (Value.Kind() == TKVItemValue::TKind::Integer) return Value.AsInteger();
  } else if (List.GetObject(Index) == nullptr) {
    return 0;
  }
  if (ObjectsAsZero) return 0;
  throw EInvalidPersistentFileAction(SValueTooLarge);
}

// Deletes each object once, after the list has let go of them.
void DeleteObjects(const std::set<TObject*>& Objects) {
  for (TObject* Object : Objects) delete Object;
}

// Empties a list of objects, freeing its objects: an owning list frees them itself.
void ClearListOfObjects(TList& List) {
  auto* Owning = dynamic_cast<Tallyrack::TKVObjList*>(&List);
  if (Owning != nullptr && Owning->OwnsObjects()) {
    List.Clear();
    return;
  }
  std::set<TObject*> Objects;
  for (int I = 0; I < List.Count(); ++I) {
    if (void* Item = List.Get(I)) Objects.insert(static_cast<TObject*>(Item));
  }
  List.Clear();
  DeleteObjects(Objects);
}

void ClearStringsOfObjects(TStrings& List) {
  auto* Owning = dynamic_cast<TStringList*>(&List);
  if (Owning != nullptr && Owning->OwnsObjects()) {
    List.Clear();
    return;
  }
  std::set<TObject*> Objects;
  for (int I = 0; I < List.Count(); ++I) {
    TObject* Slot = List.GetObject(I);
    if (auto* Wrapper = dynamic_cast<Tallyrack::TKvIntPtrStringsObject*>(Slot)) {
      if (Wrapper->StoredObj != nullptr) Objects.insert(std::exchange(Wrapper->StoredObj, nullptr));
    } else if (Slot != nullptr) {
      Objects.insert(Slot);
    }
  }
  List.Clear();
  DeleteObjects(Objects);
}

// Adds an object read from the stream to List. The list may drop the item (a sorted list
// that ignores duplicates): the object is then freed here, as nobody else holds it.
void AddReadObject(TStrings& List, const UnicodeString& Text,
                   std::unique_ptr<TKVPersistFileObject> Object) {
  TObject* const Raw = Object.get();
  const int Index = List.AddObject(Text, Raw);
  if (Raw != nullptr && Index >= 0 && Index < List.Count() && ItemObject(List, Index) == Raw) {
    Object.release();
  }
}

// A string list of the kind that does not match WithObjects is refused before anything is
// read or written.
void CheckStringListKind(const TStrings* List, bool WithObjects) {
  if (WithObjects && dynamic_cast<const TKVStringPtrList*>(List) != nullptr) {
    throw EInvalidPersistentFileAction("Objects on TKVStringPtrList");
  }
  if (!WithObjects && dynamic_cast<const TStringList*>(List) != nullptr) {
    throw EInvalidPersistentFileAction("Non Objects on TStringList");
  }
}

// Duplicates are kept while a list is read, whatever its rule; a list that refuses them gets
// its rule back afterwards, also when the read fails.
class TDuplicatesAcceptedDuringRead {
 public:
  explicit TDuplicatesAcceptedDuringRead(TStrings* List) {
    if (auto* Strings = dynamic_cast<TStringList*>(List)) {
      if (Strings->Duplicates() != Platform::dupError) return;
      FStrings = Strings;
      Strings->SetDuplicates(Platform::dupAccept);
    } else if (auto* Pointers = dynamic_cast<TKVStringPtrList*>(List)) {
      if (Pointers->Duplicates() != Platform::dupError) return;
      FPointers = Pointers;
      Pointers->SetDuplicates(Platform::dupAccept);
    }
  }
  ~TDuplicatesAcceptedDuringRead() {
    if (FStrings != nullptr) FStrings->SetDuplicates(Platform::dupError);
    if (FPointers != nullptr) FPointers->SetDuplicates(Platform::dupError);
  }
  TDuplicatesAcceptedDuringRead(const TDuplicatesAcceptedDuringRead&) = delete;
  TDuplicatesAcceptedDuringRead& operator=(const TDuplicatesAcceptedDuringRead&) = delete;

 private:
  TStringList* FStrings = nullptr;
  TKVStringPtrList* FPointers = nullptr;
};

void WriteStringListRecord(TKVPersistFileObject& Self, TStream& S, const TStrings* List,
                           bool WithObjects, bool ObjectsAsZero) {
  CheckStringListKind(List, WithObjects);
  const int Count = List ? List->Count() : 0;
  CheckListCount(Count);
  std::vector<TKVPersistFileObject*> Objects;
  std::vector<std::int32_t> Values;
  for (int I = 0; I < Count; ++I) {
    if (WithObjects) {
      Objects.push_back(PersistentItem(ItemObject(*List, I)));
    } else {
      Values.push_back(ItemValue(*List, I, ObjectsAsZero));
    }
  }
  WriteWord(S, ObjRegStringListObjNew);
  WriteWord(S, static_cast<std::uint16_t>(Count));
  for (int I = 0; I < Count; ++I) {
    Self.WriteStrmString(S, List->Get(I));
    if (WithObjects) {
      Self.WriteStrmObject(&S, Objects[I]);
    } else {
      WriteInt32(S, Values[I]);
    }
  }
  WriteWord(S, ObjRegStringListEnd);
}

UnicodeString ReadOldFormString(TStream& S) {
  const std::uint8_t Length = ReadByte(S);
  std::string Bytes(Length, '\0');
  ReadExact(S, Bytes.data(), Length);
  UnicodeString Result;
  for (char Byte : Bytes) Result.push_back(static_cast<char16_t>(static_cast<std::uint8_t>(Byte)));
  return Result;
}

}  // namespace

void TKVPersistFileObject::WriteTList(TStream& S, const TList* List, bool WithObjects) {
  const int Count = List ? List->Count() : 0;
  CheckListCount(Count);
  std::vector<TKVPersistFileObject*> Objects;
  std::vector<std::int32_t> Values;
  for (int I = 0; I < Count; ++I) {
    if (WithObjects) {
      Objects.push_back(PersistentItem(static_cast<TObject*>(List->Get(I))));
    } else {
      Values.push_back(ValueOfPointer(List->Get(I)));
    }
  }
  WriteWord(S, ObjRegListObj);
  WriteWord(S, static_cast<std::uint16_t>(Count));
  for (int I = 0; I < Count; ++I) {
    if (WithObjects) {
      WriteStrmObject(&S, Objects[I]);
    } else {
      WriteInt32(S, Values[I]);
    }
  }
  WriteWord(S, ObjRegListEnd);
}

void TKVPersistFileObject::ReadTList(TStream& S, TList* List, bool WithObjects) {
  if (List != nullptr && List->Count() > 0) {
    if (WithObjects) {
      ClearListOfObjects(*List);
    } else {
      List->Clear();
    }
  }
  const std::uint16_t Start = ReadWord(S);
  if (Start != ObjRegListObj) {
    throw EInvalidPersistentFileAction("Mis Constructed TList Start Reg No= " +
                                       std::to_string(Start));
  }
  const int Count = ItemCount(ReadWord(S));
  CheckCountInStream(S, Count, WithObjects ? MinObjectBytes : ValueBytes);
  for (int I = 0; I < Count; ++I) {
    if (WithObjects) {
      std::unique_ptr<TKVPersistFileObject> Object = ReadStrmObject(&S, List);
      if (List == nullptr) continue;  // read to keep the stream in step, then dropped
      List->Add(static_cast<TObject*>(Object.get()));
      Object.release();
    } else {
      const std::int32_t Value = ReadInt32(S);
      if (List != nullptr) List->Add(PointerOfValue(Value));
    }
  }
  const std::uint16_t End = ReadWord(S);
  if (End != ObjRegListEnd) {
    throw EInvalidPersistentFileAction("Mis Constructed TList End Reg No= " + std::to_string(End));
  }
}

void TKVPersistFileObject::WriteStringList(TStream& S, const TStrings* List, bool WithObjects) {
  WriteStringListRecord(*this, S, List, WithObjects, false);
}

void TKVPersistFileObject::ReadStringList(TStream& S, TStrings* List, bool WithObjects) {
  CheckStringListKind(List, WithObjects);
  auto* Pointers = dynamic_cast<TKVStringPtrList*>(List);
  // Values need a list that keeps a value per item; any string list keeps objects.
  if (List != nullptr && !WithObjects && Pointers == nullptr) {
    throw EInvalidPersistentFileAction("Read List Object Not TList or TSringList");
  }
  TDuplicatesAcceptedDuringRead Duplicates(List);
  if (List != nullptr && List->Count() > 0) {
    if (WithObjects) {
      ClearStringsOfObjects(*List);
    } else {
      List->Clear();
    }
  }
  const std::uint16_t Start = ReadWord(S);
  if (Start != ObjRegStringListObjNew && Start != ObjRegStringListObjOld) {
    throw EInvalidPersistentFileAction("Mis Constructed AnsiString List Start Reg No= " +
                                       std::to_string(Start));
  }
  const bool NewForm = Start == ObjRegStringListObjNew;
  const int Count = ItemCount(ReadWord(S));
  CheckCountInStream(S, Count,
                     (NewForm ? MinStringRecordBytes : MinOldStringBytes) +
                         (WithObjects ? MinObjectBytes : ValueBytes));
  for (int I = 0; I < Count; ++I) {
    const UnicodeString Text = NewForm ? ReadStrmUnicodeString(S) : ReadOldFormString(S);
    if (WithObjects) {
      std::unique_ptr<TKVPersistFileObject> Object = ReadStrmObject(&S, List);
      if (List != nullptr) AddReadObject(*List, Text, std::move(Object));
    } else {
      const std::int32_t Value = ReadInt32(S);
      if (Pointers != nullptr) Pointers->AddObject(Text, TKVItemValue::FromInteger(Value));
    }
  }
  const std::uint16_t End = ReadWord(S);
  if (End != ObjRegStringListEnd) {
    throw EInvalidPersistentFileAction("Mis Constructed AnsiString End Reg No= " +
                                       std::to_string(End));
  }
}

void TKVPersistFileObject::WriteStrmList(TStream& S, TObject* List) {
  if (List == nullptr) throw EInvalidPersistentFileAction("Write List Object is null");
  if (auto* Pointers = dynamic_cast<TList*>(List)) return WriteTList(S, Pointers, true);
  if (auto* Strings = dynamic_cast<TStringList*>(List)) return WriteStringList(S, Strings, true);
  throw EInvalidPersistentFileAction("Write List Object Not TList or TSringList");
}

void TKVPersistFileObject::ReadStrmList(TStream& S, TObject* List) {
  if (List == nullptr) throw EInvalidPersistentFileAction("Read List Object is null");
  if (auto* Pointers = dynamic_cast<TList*>(List)) return ReadTList(S, Pointers, true);
  if (auto* Strings = dynamic_cast<TStrings*>(List)) return ReadStringList(S, Strings, true);
  throw EInvalidPersistentFileAction("Read List Object Not TList or TSringList");
}

void TKVPersistFileObject::WriteStrmListAsIntegers(TStream& S, TObject* List) {
  if (List == nullptr) throw EInvalidPersistentFileAction("Write List Object is null");
  if (auto* Pointers = dynamic_cast<TList*>(List)) return WriteTList(S, Pointers, false);
  if (dynamic_cast<TStringList*>(List) != nullptr || dynamic_cast<TKVStringPtrList*>(List)) {
    return WriteStringList(S, static_cast<TStrings*>(List), false);
  }
  throw EInvalidPersistentFileAction("Write List Object Not TList or TSringList");
}

void TKVPersistFileObject::ReadStrmListAsIntegers(TStream& S, TObject* List) {
  if (List == nullptr) throw EInvalidPersistentFileAction("Read List Object is null");
  if (auto* Pointers = dynamic_cast<TList*>(List)) return ReadTList(S, Pointers, false);
  if (dynamic_cast<TStringList*>(List) != nullptr || dynamic_cast<TKVStringPtrList*>(List)) {
    return ReadStringList(S, static_cast<TStrings*>(List), false);
  }
  throw EInvalidPersistentFileAction("Read List Object Not TList or TSringList");
}

void TKVPersistFileObject::WriteStrmListAsNullObjects(TStream& S, TStrings* List) {
  if (List == nullptr) throw EInvalidPersistentFileAction("Write List Object is null");
  if (dynamic_cast<TStringList*>(List) == nullptr &&
      dynamic_cast<TKVStringPtrList*>(List) == nullptr) {
    throw EInvalidPersistentFileAction("Write List Object Not TList or TSringList");
  }
  WriteStringListRecord(*this, S, List, false, true);
}

void TKVPersistFileObject::ReadStrmListAsNullObjects(TStream& S, TStrings* List) {
  ReadStrmListAsIntegers(S, List);
  // Values stored for objects mean nothing after a reload.
  for (int I = 0; I < List->Count(); ++I) List->PutObject(I, nullptr);
}

}  // namespace Keepsake
