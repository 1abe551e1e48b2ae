/*
 * Checks how a parent object writes lists to a stream and reads them back, comparing exact bytes,
 * contents, ownership and error texts. One parent is rebuilt for each test; its two resolver
 * functions turn an object into a register index on writing and an index into a class on reading.
 * A record is a start word, a two-byte count, the items and an end word, low byte first. Most
 * tests write into a memory stream, rewind it and read in the order of writing; others read
 * hand-built bytes for older, damaged or oversized records.
 */
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/KeepsakeTestSupport.h"
#include "Keepsake/ListFreeing.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TestClasses.h"
#include "Platform/TList.h"
#include "Platform/TMemoryStream.h"
#include "Platform/TStringList.h"
#include "Tallyrack/TKVObjList.h"
#include "Tallyrack/TKVStringPtrList.h"
#include "Tallyrack/TKvIntPtrStrings.h"

namespace Keepsake {
namespace {

using Bytewell::AnsiString;
using KeepsakeTesting::B;
using KeepsakeTesting::Bytes;
using KeepsakeTesting::KeepsakeTest;
using KeepsakeTesting::MessageOf;
using KeepsakeTesting::NoteRecord;
using KeepsakeTesting::StreamOf;
using KeepsakeTesting::TTestFolder;
using KeepsakeTesting::TTestNote;
using Platform::TList;
using Platform::TMemoryStream;
using Platform::TObject;
using Platform::TStringList;
using Tallyrack::TKVItemValue;
using Tallyrack::TKVObjList;
using Tallyrack::TKVStringPtrList;

// Packs a number into the pointer slot of a list, which is how integer lists are held here. The
// conversion keeps the sign: -1 becomes a pointer with all bits set and is written as FF FF FF FF.
void* ValueItem(std::intptr_t Value) { return reinterpret_cast<void*>(Value); }

// The parent whose Store and Load write and read the lists: notes are register index 0,
// folders 1.
class ListValues : public KeepsakeTest {
 protected:
  void SetUp() override {
    KeepsakeTest::SetUp();
    Parent = std::make_unique<TTestFolder>(nullptr, nullptr);
    // The two resolvers must stay inverses: a note is written under 0 and 0 reads back as the note
    // class. Each class other than TTestNote gets 1, so a third stored class would be read back as
    // a folder unless both functions are extended.
    Parent->FRegObjFunct = [](TObject* Obj) { return Obj->ClassName() == "TTestNote" ? 0 : 1; };
    Parent->FGetRegClassFunct = [](std::int32_t Reference) -> TPFClass {
      if (Reference == 0) return TTestNote::ClassRef();
      if (Reference == 1) return TTestFolder::ClassRef();
      return nullptr;
    };
  }
  void TearDown() override {
    // The parent goes first, the reverse of SetUp, so it is destroyed while whatever the base
    // fixture set up still stands.
    Parent.reset();
    KeepsakeTest::TearDown();
  }

  // The note has neither an owner nor an owner list, so an owner found after a read was set by
  // that read. The caller owns the result: get() lends it to a list, release() hands it over.
  static std::unique_ptr<TTestNote> Note(const char* Title, int Number) {
    auto Result = std::make_unique<TTestNote>(nullptr, nullptr);
    Result->Title = Title;
    Result->Number = Number;
    return Result;
  }

  std::unique_ptr<TTestFolder> Parent;
};

TEST_F(ListValues, TListRecordsHaveTheirByteLayout) {
  TMemoryStream Empty;
  TList None;
  // An empty list and a null list give the same six bytes: start word 0x2B67, count 0, end word
  // 0x2B68. A reader can't tell them apart.
  Parent->WriteTList(Empty, &None, true);
  Parent->WriteTList(Empty, nullptr, true);
  EXPECT_EQ(Bytes(Empty), B({0x67, 0x2B, 0, 0, 0x68, 0x2B, 0x67, 0x2B, 0, 0, 0x68, 0x2B}));

  TMemoryStream Values;
  TList Numbers;
  Numbers.Add(ValueItem(1));
  Numbers.Add(ValueItem(2));
  Numbers.Add(ValueItem(-1));
  // With false, the items are plain values of four bytes each, so 2 is stored as 02 00 00 00
  // whatever the width of a pointer.
  Parent->WriteTList(Values, &Numbers, false);
  EXPECT_EQ(Bytes(Values),
            B({0x67, 0x2B, 3, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x68, 0x2B}));

  auto First = Note("a", 1);
  auto Second = Note("b", 2);
  TMemoryStream Objects;
  TList Children;
  // The list takes an untyped pointer, so the note is first converted to its TObject base. The
  // stored address is then that of a TObject, independent of how the derived class is laid out.
  Children.Add(static_cast<TObject*>(First.get()));
  Children.Add(nullptr);
  Children.Add(static_cast<TObject*>(Second.get()));
  // With true, the items are object records. The null in the middle takes just the two bytes FF FF
  // but still counts, so the count is 3 and the second note keeps its place.
  Parent->WriteTList(Objects, &Children, true);
  EXPECT_EQ(Bytes(Objects), B({0x67, 0x2B, 3, 0}) + NoteRecord(0, 'a', 1) + B({0xFF, 0xFF}) +
                                NoteRecord(0, 'b', 2) + B({0x68, 0x2B}));
}

TEST_F(ListValues, TListRecordsReadBackWithOwnersSet) {
  auto First = Note("a", 1);
  TList Children;
  Children.Add(static_cast<TObject*>(First.get()));
  Children.Add(nullptr);
  TMemoryStream S;
  Parent->WriteTList(S, &Children, true);
  // The same record is written twice, one copy for the owning list below and one for the plain
  // list.
  Parent->WriteTList(S, &Children, true);
  S.SetPosition(0);

  // An owning list frees the objects it held before the read and those it read.
  TKVObjList Owning;
  Owning.Add(Note("old", 9).release());
  // The count of 2 afterwards shows that the read replaces the contents rather than appending: one
  // old note plus two items would give 3.
  Parent->ReadTList(S, &Owning, true);
  ASSERT_EQ(Owning.Count(), 2);
  auto* Read = dynamic_cast<TTestNote*>(Owning.Items(0));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->Title, AnsiString("a"));
  EXPECT_EQ(Read->Number, 1);
  // Two links are set on a read object: its owner is the parent that did the reading, its owner
  // list the list it was put into.
  EXPECT_EQ(Read->Owner(), Parent.get());
  EXPECT_EQ(Read->OwnerList(), &Owning);
  EXPECT_EQ(Owning.Items(1), nullptr);

  // A plain list: the objects it held are freed by the read, the new ones by FreeListFO.
  auto Plain = std::make_unique<TList>();
  Plain->Add(static_cast<TObject*>(Note("old", 9).release()));
  Parent->ReadTList(S, Plain.get(), true);
  ASSERT_EQ(Plain->Count(), 2);
  EXPECT_EQ(static_cast<TTestNote*>(Plain->Get(0))->OwnerList(), Plain.get());
  // Both records have been used up exactly, end words included; a reader that left bytes behind
  // would put the next read out of step.
  EXPECT_EQ(S.Position(), S.Size());
  FreeListFO(Plain);
}

TEST_F(ListValues, ValuesRoundTripAndAnEmptyRecordClearsTheList) {
  TList Numbers;
  // These are the edges of a signed 32-bit value. The lowest is written as -2147483647 - 1 because
  // 2147483648 doesn't fit an int literal.
  for (std::intptr_t V : {0, 1, -1, 2147483647, -2147483647 - 1}) Numbers.Add(ValueItem(V));
  TMemoryStream S;
  Parent->WriteStrmListAsIntegers(S, &Numbers);
  // A null list writes an empty record, which the last read of this test uses to clear the five
  // values.
  Parent->WriteTList(S, nullptr, false);
  S.SetPosition(0);
  TList Read;
  Parent->ReadStrmListAsIntegers(S, &Read);
  ASSERT_EQ(Read.Count(), 5);
  // Comparing whole pointers also checks the sign extension: where pointers have 64 bits, -1 must
  // come back with all of them set, not as 0xFFFFFFFF.
  for (int I = 0; I < 5; ++I) EXPECT_EQ(Read.Get(I), Numbers.Get(I)) << I;
  Parent->ReadTList(S, &Read, false);
  EXPECT_EQ(Read.Count(), 0);
}

TEST_F(ListValues, StringListRecordsHaveTheirByteLayout) {
  TKVStringPtrList Values;
  Values.AddObject(u"a", TKVItemValue::FromInteger(5));
  Values.AddObject(u"b", TKVItemValue::FromInteger(7));
  Values.AddObject(u"", TKVItemValue());
  TMemoryStream S;
  Parent->WriteStrmListAsIntegers(S, &Values);
  // Start word 0x2B73, count 3, then each string followed by its four-byte value, and end word
  // 0x2B6A. A string is a tag word, a four-byte length and its characters: "a" with 5 is 70 2B, 01
  // 00 00 00, 'a', 05 00 00 00. The empty string carries the other tag, 0x2B71, with length 0, and
  // the nil value is four zero bytes.
  EXPECT_EQ(Bytes(S),
            B({0x73, 0x2B, 3, 0, 0x70, 0x2B, 1,    0, 0, 0, 'a', 5, 0, 0, 0, 0x70, 0x2B, 1, 0, 0, 0,
               'b',  7,    0, 0, 0,    0x71, 0x2B, 0, 0, 0, 0,   0, 0, 0, 0, 0x6A, 0x2B}));

  S.SetPosition(0);
  TKVStringPtrList Read;
  // An entry that must be gone after the read; were it kept, the count would be 4 instead of 3.
  Read.AddObject(u"old", TKVItemValue::FromInteger(1));
  Parent->ReadStrmListAsIntegers(S, &Read);
  ASSERT_EQ(Read.Count(), 3);
  EXPECT_EQ(Read.Get(0), u"a");
  EXPECT_EQ(Read.GetItemPointer(0).AsInteger(), 5);
  EXPECT_EQ(Read.Get(1), u"b");
  EXPECT_EQ(Read.GetItemPointer(1).AsInteger(), 7);
  EXPECT_EQ(Read.Get(2), u"");

  // Text beyond 8 bits is stored as a UTF-16 record.
  TKVStringPtrList Wide;
  Wide.AddObject(u"\u20AC", TKVItemValue::FromInteger(-2));
  TMemoryStream W;
  // The length counts UTF-16 units, not bytes: U+20AC has length 1 but takes two bytes, AC 20. The
  // value -2 follows as FE FF FF FF.
  Parent->WriteStringList(W, &Wide, false);
  EXPECT_EQ(Bytes(W), B({0x73, 0x2B, 1, 0, 0x71, 0x2B, 1, 0, 0, 0, 0xAC, 0x20, 0xFE, 0xFF, 0xFF,
                         0xFF, 0x6A, 0x2B}));
}

TEST_F(ListValues, StringListsWithObjectsReadBackWithOwnersSet) {
  auto First = Note("a", 1);
  TStringList Strings;
  // The list only borrows the note, which First still owns; a list constructed to own its objects
  // would free it a second time.
  Strings.AddObject(u"n1", First.get());
  Strings.AddObject(u"n2", nullptr);
  TMemoryStream S;
  Parent->WriteStrmList(S, &Strings);
  // An object takes the place of the four-byte value behind each string. "n2" has none, so its
  // string is followed by the nil record FF FF.
  EXPECT_EQ(Bytes(S), B({0x73, 0x2B, 2, 0, 0x70, 0x2B, 2, 0, 0, 0, 'n', '1'}) +
                          NoteRecord(0, 'a', 1) +
                          B({0x70, 0x2B, 2, 0, 0, 0, 'n', '2', 0xFF, 0xFF, 0x6A, 0x2B}));

  // The same bytes are read into a list that owns its objects and into one that doesn't; contents,
  // owner and owner list must come out alike.
  for (bool Owns : {true, false}) {
    S.SetPosition(0);
    auto Read = std::make_unique<TStringList>(Owns);
    Read->AddObject(u"old", Note("old", 9).release());
    Parent->ReadStrmList(S, Read.get());
    ASSERT_EQ(Read->Count(), 2);
    auto* Child = dynamic_cast<TTestNote*>(Read->Objects(0));
    ASSERT_NE(Child, nullptr);
    EXPECT_EQ(Read->Strings(0), u"n1");
    EXPECT_EQ(Child->Number, 1);
    EXPECT_EQ(Child->Owner(), Parent.get());
    EXPECT_EQ(Child->OwnerList(), Read.get());
    EXPECT_EQ(Read->Objects(1), nullptr);
    // A list that doesn't own its objects leaves them behind when it is destroyed, so they are
    // freed together with it here. The owning list needs no such call.
    if (!Owns) FreeSListFO(Read);
  }
}

TEST_F(ListValues, TheOldFormIsRead) {
  // The older record starts with 0x2B69 and gives each string a one-byte length without a tag, so
  // a string can have at most 255 characters. Here 3 is followed by 'A', 'B' and 0xC9, which
  // becomes U+00C9, then by the nil object FF FF.
  auto S = StreamOf(B({0x69, 0x2B, 1, 0, 3, 'A', 'B', 0xC9, 0xFF, 0xFF, 0x6A, 0x2B}));
  TStringList Read;
  Parent->ReadStringList(*S, &Read, true);
  ASSERT_EQ(Read.Count(), 1);
  EXPECT_EQ(Read.Strings(0), u"AB\u00C9");
  EXPECT_EQ(Read.Objects(0), nullptr);

  // The older form can carry values too: after 'k' come the four bytes of 9. The record doesn't
  // say which kind follows, so the caller's last argument has to match what was written.
  auto V = StreamOf(B({0x69, 0x2B, 1, 0, 1, 'k', 9, 0, 0, 0, 0x6A, 0x2B}));
  TKVStringPtrList Values;
  Parent->ReadStringList(*V, &Values, false);
  ASSERT_EQ(Values.Count(), 1);
  EXPECT_EQ(Values.GetItemPointer(0).AsInteger(), 9);
}

TEST_F(ListValues, DuplicatesAreKeptDuringAReadAndTheRuleComesBack) {
  // Two equal strings "a" with the values 1 and 2, which a sorted list set to dupError would
  // refuse if they were added in the ordinary way.
  const std::string Record = B({0x73, 0x2B, 2,    0, 0x70, 0x2B, 1, 0,   0, 0, 'a', 1, 0,    0,
                                0,    0x70, 0x2B, 1, 0,    0,    0, 'a', 2, 0, 0,   0, 0x6A, 0x2B});
  TKVStringPtrList Values;
  Values.SetSorted(true);
  Values.SetDuplicates(Platform::dupError);
  auto S = StreamOf(Record);
  Parent->ReadStringList(*S, &Values, false);
  EXPECT_EQ(Values.Count(), 2);
  // The read suspends the rule so that a stored list comes back whole, then has to restore it for
  // later adds.
  EXPECT_EQ(Values.Duplicates(), Platform::dupError);

  // The same record with its end word replaced by 0x2B68, which is the 11112 in the message. The
  // failure comes after both items were read, so this covers restoring the rule when the read
  // throws.
  auto Bad = StreamOf(Record.substr(0, Record.size() - 2) + B({0x68, 0x2B}));
  EXPECT_EQ(MessageOf([&] { Parent->ReadStringList(*Bad, &Values, false); }),
            "Mis Constructed AnsiString End Reg No= 11112");
  // Two entries, not four: the second read didn't add to those left by the first.
  EXPECT_EQ(Values.Count(), 2);
  EXPECT_EQ(Values.Duplicates(), Platform::dupError);
}

TEST_F(ListValues, AnObjectWhoseItemASortedListDropsIsFreed) {
  auto First = Note("a", 1);
  auto Second = Note("b", 2);
  TStringList Strings;
  Strings.AddObject(u"same", First.get());
  Strings.AddObject(u"same", Second.get());
  TMemoryStream S;
  Parent->WriteStringList(S, &Strings, true);
  S.SetPosition(0);
  TStringList Sorted(true);
  Sorted.SetSorted(true);
  // Both notes are read from the stream, but the sorted list keeps just the first "same". Nothing
  // in the list refers to the second note, so its release can't be left to the list, even though
  // the list owns its objects.
  Parent->ReadStringList(S, &Sorted, true);
  ASSERT_EQ(Sorted.Count(), 1);
  EXPECT_EQ(static_cast<TTestNote*>(Sorted.Objects(0))->Number, 1);
}

TEST_F(ListValues, ASortedListPlacesReadItemsAsItsOwnAddsDo) {
  // Case-free equal strings: a sorted list ignores a later equal string or puts it in front of
  // the equal ones already there; a list that refuses duplicates accepts them during the read.
  std::vector<std::unique_ptr<TTestNote>> Notes;
  // The source is unsorted, so the record holds the items in the order b, B, a, c, b. That order
  // decides which equal string arrives first in the sorted lists below.
  TStringList Source;
  const char* const Texts[] = {"b", "B", "a", "c", "b"};
  for (int I = 0; I < 5; ++I) {
    Notes.push_back(Note(Texts[I], I + 1));
    Source.AddObject(Platform::Utf8ToUnicode(Texts[I]), Notes.back().get());
  }
  TMemoryStream S;
  Parent->WriteStringList(S, &Source, true);
  struct TCase {
    Platform::TDuplicates Duplicates;
    std::string Expected;  // text and note number of each item, in list order
  };
  // With dupIgnore, b1 goes in and B2 and b5 are dropped as equal to it. With dupAccept, B2 is put
  // before b1 and b5 before B2, which gives b5 B2 b1. dupError must give the same order as
  // dupAccept, since the refusal is lifted while reading.
  const TCase Cases[] = {{Platform::dupIgnore, "a3 b1 c4 "},
                         {Platform::dupAccept, "a3 b5 B2 b1 c4 "},
                         {Platform::dupError, "a3 b5 B2 b1 c4 "}};
  for (const TCase& Case : Cases) {
    TStringList Sorted(true);
    Sorted.SetSorted(true);
    Sorted.SetDuplicates(Case.Duplicates);
    S.SetPosition(0);
    Parent->ReadStringList(S, &Sorted, true);
    std::string Got;
    for (int I = 0; I < Sorted.Count(); ++I) {
      Got += Platform::UnicodeToUtf8(Sorted.Get(I)) +
             std::to_string(static_cast<TTestNote*>(Sorted.Objects(I))->Number) + " ";
    }
    EXPECT_EQ(Got, Case.Expected) << Case.Duplicates;
    // As in the test above, the rule set before the read must still be in force after it.
    EXPECT_EQ(Sorted.Duplicates(), Case.Duplicates);
  }
}

TEST_F(ListValues, ObjectsBehindTaggedValuesAreStoredAndRead) {
  auto First = Note("a", 1);
  Tallyrack::TKvIntPtrStrings Tagged;
  Tagged.AddObject(u"x", First.get());
  TMemoryStream S;
  Parent->WriteStrmList(S, &Tagged);
  S.SetPosition(0);
  auto Read = std::make_unique<Tallyrack::TKvIntPtrStrings>();
  Parent->ReadStrmList(S, Read.get());
  ASSERT_EQ(Read->Count(), 1);
  // The object is fetched through ApplicationObjects, the accessor this class offers for the
  // object behind a tagged value.
  EXPECT_EQ(static_cast<TTestNote*>(Read->ApplicationObjects(0))->Number, 1);
  S.SetPosition(0);
  Parent->ReadStrmList(S, Read.get());  // frees the object read before
  EXPECT_EQ(Read->Count(), 1);
  FreeSListFO(Read);
}

TEST_F(ListValues, NullObjectsWriteObjectsAsZeroAndReadNoValues) {
  auto First = Note("a", 1);
  TKVStringPtrList Values;
  Values.AddObject(u"a", TKVItemValue(First.get()));
  Values.AddObject(u"b", TKVItemValue::FromInteger(4));
  // An object's address doesn't fit the four bytes a value has in the record, so writing it as an
  // integer is refused instead of being cut off.
  EXPECT_EQ(MessageOf([&] {
              TMemoryStream S;
              Parent->WriteStrmListAsIntegers(S, &Values);
            }),
            "List Value Too Large for File");
  TMemoryStream S;
  // This writer puts 0 where an item holds an object, while the plain integer 4 is still written
  // as 4.
  Parent->WriteStrmListAsNullObjects(S, &Values);
  EXPECT_EQ(Bytes(S), B({0x73, 0x2B, 2,    0, 0x70, 0x2B, 1, 0,   0, 0, 'a', 0, 0,    0,
                         0,    0x70, 0x2B, 1, 0,    0,    0, 'b', 4, 0, 0,   0, 0x6A, 0x2B}));
  S.SetPosition(0);
  TKVStringPtrList Read;
  // The reader steps over the values and keeps none of them: even "b", stored with 4, comes back
  // nil.
  Parent->ReadStrmListAsNullObjects(S, &Read);
  ASSERT_EQ(Read.Count(), 2);
  EXPECT_TRUE(Read.GetItemPointer(0).IsNil());
  EXPECT_TRUE(Read.GetItemPointer(1).IsNil());
}

TEST_F(ListValues, ListOperationsDispatchOnTheListsClass) {
  TKVStringPtrList Pointers;
  TStringList Strings;
  TTestNote Other(nullptr, nullptr);
  struct TCase {
    const char* Name;
    std::function<void(TMemoryStream&)> Action;
    const char* Expected;
  };
  // The object calls accept a TStringList but refuse a TKVStringPtrList, and the integer calls
  // refuse a TStringList. On writing, a TKVStringPtrList gets the same text as an unrelated class,
  // while reading has a text of its own for it.
  const TCase Cases[] = {
      {"write nil", [&](auto& S) { Parent->WriteStrmList(S, nullptr); },
       "Write List Object is null"},
      {"read nil", [&](auto& S) { Parent->ReadStrmList(S, nullptr); }, "Read List Object is null"},
      {"write ints nil", [&](auto& S) { Parent->WriteStrmListAsIntegers(S, nullptr); },
       "Write List Object is null"},
      {"read ints nil", [&](auto& S) { Parent->ReadStrmListAsIntegers(S, nullptr); },
       "Read List Object is null"},
      {"write pointers", [&](auto& S) { Parent->WriteStrmList(S, &Pointers); },
       "Write List Object Not TList or TSringList"},
      {"read pointers", [&](auto& S) { Parent->ReadStrmList(S, &Pointers); },
       "Objects on TKVStringPtrList"},
      {"write strings as ints", [&](auto& S) { Parent->WriteStrmListAsIntegers(S, &Strings); },
       "Non Objects on TStringList"},
      {"read strings as ints", [&](auto& S) { Parent->ReadStrmListAsIntegers(S, &Strings); },
       "Non Objects on TStringList"},
      {"write other", [&](auto& S) { Parent->WriteStrmList(S, &Other); },
       "Write List Object Not TList or TSringList"},
      {"read other", [&](auto& S) { Parent->ReadStrmList(S, &Other); },
       "Read List Object Not TList or TSringList"},
      {"write other ints", [&](auto& S) { Parent->WriteStrmListAsIntegers(S, &Other); },
       "Write List Object Not TList or TSringList"},
      {"read other ints", [&](auto& S) { Parent->ReadStrmListAsIntegers(S, &Other); },
       "Read List Object Not TList or TSringList"},
  };
  for (const TCase& Case : Cases) {
    TMemoryStream S;
    EXPECT_EQ(MessageOf([&] { Case.Action(S); }), Case.Expected) << Case.Name;
    // The class check comes before any output, so a refused call leaves no partial record in the
    // stream.
    EXPECT_EQ(S.Size(), 0) << Case.Name;
  }
}

TEST_F(ListValues, WritersRefuseWhatTheRecordCannotHoldAndWriteNothing) {
  TList TooMany;
  // One more than a signed 16-bit count can hold, whose highest value is 32767.
  for (int I = 0; I < 32768; ++I) TooMany.Add(nullptr);
  TList TooLarge;
  TooLarge.Add(ValueItem(1));
  // The first value that needs a 33rd bit. It follows a valid item on purpose: the stream must
  // stay empty, so the writer can't put out the 1 before it has found the bad one.
  TooLarge.Add(ValueItem(static_cast<std::intptr_t>(1) << 32));
  TList Plain;
  TObject NotStored;
  // A bare TObject isn't a persistent object and has no record to write, unlike a null item, which
  // is allowed.
  Plain.Add(static_cast<TObject*>(&NotStored));
  TKVStringPtrList ManyStrings;
  for (int I = 0; I < 32768; ++I) ManyStrings.Add(u"s");
  struct TCase {
    const char* Name;
    std::function<void(TMemoryStream&)> Action;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"32768 items", [&](auto& S) { Parent->WriteTList(S, &TooMany, true); },
       "OverLength List on File"},
      {"32768 strings", [&](auto& S) { Parent->WriteStringList(S, &ManyStrings, false); },
       "OverLength List on File"},
      {"wide value", [&](auto& S) { Parent->WriteTList(S, &TooLarge, false); },
       "List Value Too Large for File"},
      {"plain object", [&](auto& S) { Parent->WriteTList(S, &Plain, true); },
       "Non Persistent Object on List"},
  };
  for (const TCase& Case : Cases) {
    TMemoryStream S;
    EXPECT_EQ(MessageOf([&] { Case.Action(S); }), Case.Expected) << Case.Name;
    EXPECT_EQ(S.Size(), 0) << Case.Name;
  }

  // 32767 is the most a record holds, and it reads back whole.
  TooMany.Delete(0);
  TMemoryStream S;
  // Written as values, so each null becomes four zero bytes.
  Parent->WriteTList(S, &TooMany, false);
  S.SetPosition(0);
  TList Read;
  Parent->ReadTList(S, &Read, false);
  EXPECT_EQ(Read.Count(), 32767);
}

TEST_F(ListValues, ReadersRefuseDamagedRecords) {
  TList List;
  TKVStringPtrList Values;
  struct TCase {
    const char* Name;
    std::string Record;
    std::function<void(TMemoryStream&)> Action;
    const char* Expected;
  };
  const auto ReadTList = [&](TMemoryStream& S) { Parent->ReadTList(S, &List, false); };
  const auto ReadValues = [&](TMemoryStream& S) { Parent->ReadStringList(S, &Values, false); };
  // The counts and lengths claim more than the stream holds: 0x7FFF items with two bytes left, or
  // a string of 0xFFFF characters with six left. Each must end in the truncation error. A wrong
  // start or end word is reported by its number, as 0x2B6A is by 11114.
  const TCase Cases[] = {
      {"list start", B({0x68, 0x2B, 0, 0, 0x68, 0x2B}), ReadTList,
       "Mis Constructed TList Start Reg No= 11112"},
      {"list end", B({0x67, 0x2B, 0, 0, 0x6A, 0x2B}), ReadTList,
       "Mis Constructed TList End Reg No= 11114"},
      {"list count beyond the stream", B({0x67, 0x2B, 0xFF, 0x7F, 0x68, 0x2B}), ReadTList,
       "Truncated Record on File"},
      {"list cut short", B({0x67, 0x2B, 1, 0, 1, 0}), ReadTList, "Truncated Record on File"},
      {"strings start", B({0x67, 0x2B, 0, 0, 0x6A, 0x2B}), ReadValues,
       "Mis Constructed AnsiString List Start Reg No= 11111"},
      {"strings count beyond the stream", B({0x73, 0x2B, 9, 0, 0x6A, 0x2B}), ReadValues,
       "Truncated Record on File"},
      {"string beyond the stream",
       B({0x73, 0x2B, 1, 0, 0x70, 0x2B, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0, 0x6A, 0x2B}), ReadValues,
       "Truncated Record on File"},
  };
  for (const TCase& Case : Cases) {
    auto S = StreamOf(Case.Record);
    EXPECT_EQ(MessageOf([&] { Case.Action(*S); }), Case.Expected) << Case.Name;
  }

  // A count with the top bit set reads as no items.
  auto Negative = StreamOf(B({0x67, 0x2B, 0xFF, 0xFF, 0x68, 0x2B}));
  Parent->ReadTList(*Negative, &List, false);
  // 0xFFFF is -1 as a signed 16-bit count. The end word directly after it is still accepted, so no
  // item bytes were consumed.
  EXPECT_EQ(List.Count(), 0);
}

TEST_F(ListValues, ReadingIntoANilListKeepsTheStreamInStep) {
  auto First = Note("a", 1);
  TList Children;
  Children.Add(static_cast<TObject*>(First.get()));
  TStringList Strings;
  Strings.AddObject(u"s", First.get());
  TMemoryStream S;
  Parent->WriteTList(S, &Children, true);
  Parent->WriteStringList(S, &Strings, true);
  // A marker behind the two lists: it can be read correctly only if both reads before it stopped
  // exactly at their end words.
  Parent->WriteStrmString(S, AnsiString("after"));
  S.SetPosition(0);
  // With no list to fill, the records inside must still be read through, because the frame gives a
  // count of items and not a length in bytes to skip.
  Parent->ReadTList(S, nullptr, true);
  Parent->ReadStringList(S, nullptr, true);
  EXPECT_EQ(Parent->ReadStrmAnsiString(S), AnsiString("after"));
}

}  // namespace
}  // namespace Keepsake
