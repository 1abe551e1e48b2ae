#pragma once
// Stored classes for the unit's tests and its fuzz target: notes, folders holding a note,
// chains of links (a class whose child is of its own class, so records nest as deep as the
// bytes say) and shelves holding every kind of list and array record. No test framework here:
// the fuzz target includes this too.

#include <cstdint>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Keepsake/StrmArrayTypes.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Platform/PlatformText.h"
#include "Platform/TList.h"
#include "Platform/TStream.h"
#include "Platform/TStringList.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace KeepsakeTesting {

using Bytewell::AnsiString;
using Platform::TObject;
using Platform::TStream;
using Platform::UnicodeString;

// The data versions the tests run with; a note stored before NumberVersion has no number.
inline constexpr std::uint16_t TestCurrentVersion = 21900;
inline constexpr std::uint16_t TestLowestVersion = 18000;
inline constexpr std::uint16_t NumberVersion = 21000;

class TTestNote : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TTestNote, Keepsake::TKVPersistFileObject)

 public:
  TTestNote(TObject* IntOwnerList, TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  void Store(TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmString(S, Title);
    WriteStrmString(S, Text);
    S.WriteBuffer(&Number, 4);
  }
  void Load(TStream& S) override {
    TKVPersistFileObject::Load(S);
    Title = ReadStrmAnsiString(S);
    Text = ReadStrmUnicodeString(S);
    if (FVersion >= NumberVersion) S.ReadBuffer(&Number, 4);
  }

  AnsiString Title;
  UnicodeString Text;
  std::int32_t Number = -1;
};

class TTestFolder : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TTestFolder, Keepsake::TKVPersistFileObject)

 public:
  TTestFolder(TObject* IntOwnerList, TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  void Store(TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmString(S, Name);
    WriteStrmObject(&S, Note.get());
  }
  void Load(TStream& S) override {
    TKVPersistFileObject::Load(S);
    Name = ReadStrmAnsiString(S);
    Note = ReadStrmObjectAs<TTestNote>(&S, this);
  }

  AnsiString Name;
  std::unique_ptr<TTestNote> Note;

  // For the resolver tests.
  using TKVPersistFileObject::FGetRegClassFunct;
  using TKVPersistFileObject::FRegObjFunct;
};

// A link of a chain: a name and the next link, of its own class.
class TTestChain : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TTestChain, Keepsake::TKVPersistFileObject)

 public:
  TTestChain(TObject* IntOwnerList, TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  void Store(TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmString(S, Name);
    WriteStrmObject(&S, Next.get());
  }
  void Load(TStream& S) override {
    TKVPersistFileObject::Load(S);
    Name = ReadStrmAnsiString(S);
    Next = ReadStrmObjectAs<TTestChain>(&S, this);
  }

  AnsiString Name;
  std::unique_ptr<TTestChain> Next;

  using TKVPersistFileObject::FGetRegClassFunct;
};

// Every list and array record: child objects in a TList, a sorted string list of objects, a
// string list of values, and one array of each kind.
class TTestShelf : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TTestShelf, Keepsake::TKVPersistFileObject)

 public:
  TTestShelf(TObject* IntOwnerList, TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner), Named(true) {
    Named.SetSorted(true);
  }
  ~TTestShelf() override {
    for (int I = 0; I < Items.Count(); ++I) delete static_cast<TObject*>(Items.Get(I));
  }

  void Store(TStream& S) override {
    TKVPersistFileObject::Store(S);
    WriteStrmList(S, &Items);
    WriteStrmList(S, &Named);
    WriteStrmListAsIntegers(S, &Counted);
    WriteStrmStringArray(S, Texts);
    WriteStrmStringArray(S, Grid);
    WriteStrmIntegerArray(S, Numbers);
    WriteStrmDateTimeArray(S, Dates);
    WriteStrmBooleanArray(S, Flags);
  }
  void Load(TStream& S) override {
    TKVPersistFileObject::Load(S);
    ReadStrmList(S, &Items);
    ReadStrmList(S, &Named);
    ReadStrmListAsIntegers(S, &Counted);
    ReadStrmStringArray(S, Texts);
    ReadStrmStringArray(S, Grid);
    ReadStrmIntegerArray(S, Numbers);
    ReadStrmDateTimeArray(S, Dates);
    ReadStrmBooleanArray(S, Flags);
  }

  Platform::TList Items;        // stored objects, freed with the shelf
  Platform::TStringList Named;  // sorted, owns its objects
  Tallyrack::TKVStringPtrList Counted;
  Keepsake::TStrmArrayOfUniStrings Texts;
  Keepsake::TTwoDStrmArrayOfStrings Grid;
  Keepsake::TStrmArrayOfIntegers Numbers;
  Keepsake::TStrmArrayOfDateTime Dates;
  Keepsake::TStrmArrayOfBoolean Flags;
};

// The stored test classes, for registering them all.
inline const Platform::TClassInfo* const StoredTestClasses[] = {
    &TTestNote::StaticClass(), &TTestFolder::StaticClass(), &TTestChain::StaticClass(),
    &TTestShelf::StaticClass()};

}  // namespace KeepsakeTesting
