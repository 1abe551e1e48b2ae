/*
 * Runs the filling and reading routines against real list classes and compares complete contents,
 * including the attached objects. The filling tests use a fixture whose list already holds a line,
 * so a missing Clear would show up as an extra line. The reading tests build their own lists. One
 * test passes a string-pointer list through both directions, to show that the routines depend only
 * on the virtual operations.
 */
#include "Rowmill/ArrayStringLists.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/TStringList.h"
#include "Rowmill/RowmillTestSupport.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace Rowmill {
namespace {

using Platform::TObject;
using Platform::TStringList;

using RowmillTesting::Bytes;

// Copies the lines out so that one comparison covers their number, order and text.
std::vector<std::u16string> Lines(const Platform::TStrings& List) {
  std::vector<std::u16string> Result;
  for (int I = 0; I < List.Count(); ++I) Result.push_back(List.Strings(I));
  return Result;
}

// The fixture has the same name as the function it tests. Inside its tests the plain name means
// the class, so calls need the Rowmill:: prefix.
class PopulateStringsFromArray : public ::testing::Test {
 protected:
  void SetUp() override { FList.Add(u"old"); }
  TStringList FList;
  // Only their addresses matter; they serve as two distinguishable values for the object slot.
  TObject FFirst, FSecond;
};

TEST_F(PopulateStringsFromArray, ObjectsGoWithTheLinesTheyHaveAnEntryFor) {
  Rowmill::PopulateStringsFromArray(&FList, Bytes({"a", "b"}), TArrayofObjects{&FFirst});
  EXPECT_EQ(Lines(FList), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(FList.Objects(0), &FFirst);
  // The object array has one entry for two lines, so the second line is added without an object.
  EXPECT_EQ(FList.Objects(1), nullptr);

  // Here the object array is the longer one, and its second entry goes unused. The euro sign
  // survives because UTF-16 items are never narrowed.
  Rowmill::PopulateStringsFromArray(&FList, TArrayOfUnicodeStrings{u"\u20ac"},
                                    TArrayofObjects{&FFirst, &FSecond});
  EXPECT_EQ(Lines(FList), (std::vector<std::u16string>{u"\u20ac"}));
  EXPECT_EQ(FList.Objects(0), &FFirst);
}

TEST_F(PopulateStringsFromArray, BytesAreWidenedOneUnitPerByte) {
  Rowmill::PopulateStringsFromArray(&FList, TArrayOfAnsiStrings{AnsiString{0xE9}},
                                    TArrayofObjects());
  EXPECT_EQ(Lines(FList), (std::vector<std::u16string>{u"\u00e9"}));
}

TEST_F(PopulateStringsFromArray, RowsAreJoinedWithTheSeparator) {
  Rowmill::PopulateStringsFromArray(&FList, TTwoDArrayOfAnsiString{Bytes({"a", " b"}), Bytes({})},
                                    u',', TArrayofObjects{nullptr, &FSecond});
  // The blank before b is trimmed away, and the row without items still produces a line, which
  // keeps line and object indexes in step.
  EXPECT_EQ(Lines(FList), (std::vector<std::u16string>{u"a,b", u""}));
  EXPECT_EQ(FList.Objects(1), &FSecond);

  // Byte rows take the separator's low byte; text rows take it whole.
  Rowmill::PopulateStringsFromArray(&FList, TTwoDArrayOfAnsiString{Bytes({"a", "b"})}, u'\u0141',
                                    TArrayofObjects());
  // The low byte of U+0141 is 0x41, so the separator turns into the letter A.
  EXPECT_EQ(Lines(FList), (std::vector<std::u16string>{u"aAb"}));
  Rowmill::PopulateStringsFromArray(&FList, TTwoDArrayOfUnicodeString{{u"a", u""}, {u" "}},
                                    u'\u2022', TArrayofObjects());
  // The blank second item still brings its separator, while a row of one blank item has none to
  // show.
  EXPECT_EQ(Lines(FList), (std::vector<std::u16string>{u"a\u2022", u""}));
}

TEST_F(PopulateStringsFromArray, OneObjectForEveryLineUnlessNil) {
  Rowmill::PopulateStringsFromArray(&FList, TArrayOfUnicodeStrings{u"x", u"y"}, &FFirst);
  EXPECT_EQ(FList.Objects(0), &FFirst);
  EXPECT_EQ(FList.Objects(1), &FFirst);
  // The typed null selects the overload that takes one object for all lines.
  Rowmill::PopulateStringsFromArray(&FList, Bytes({"z"}), static_cast<TObject*>(nullptr));
  EXPECT_EQ(Lines(FList), (std::vector<std::u16string>{u"z"}));
  EXPECT_EQ(FList.Objects(0), nullptr);
}

TEST_F(PopulateStringsFromArray, MissingListRaises) {
  // Written as try and catch because the message is checked too, which EXPECT_THROW does not do.
  try {
    Rowmill::PopulateStringsFromArray(nullptr, Bytes({"a"}), TArrayofObjects());
    FAIL() << "no exception";
  } catch (const Platform::Exception& E) {
    EXPECT_STREQ(E.what(), "PopulateStringsFromArray");
  }
  // Even a grid without rows raises, since the list is checked before any data is looked at.
  EXPECT_THROW(Rowmill::PopulateStringsFromArray(nullptr, TTwoDArrayOfUnicodeString(), u',',
                                                 TArrayofObjects()),
               Platform::Exception);
  EXPECT_EQ(Lines(FList), (std::vector<std::u16string>{u"old"}));
}

// The string-pointer list keeps its values out of sight of TStrings::Objects, but AddObject
// and Clear reach them through the virtual operations.
TEST_F(PopulateStringsFromArray, FillsAStringPointerList) {
  Tallyrack::TKVStringPtrList PtrList;
  // This entry must be gone after the call, both its line and its pointer.
  PtrList.AddObject(u"stale", &FSecond);
  Rowmill::PopulateStringsFromArray(&PtrList, Bytes({"a", "b"}), TArrayofObjects{&FFirst});
  EXPECT_EQ(Lines(PtrList), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(PtrList.GetItemPointer(0).AsObject(), &FFirst);
  EXPECT_TRUE(PtrList.GetItemPointer(1).IsNil());

  const TTwoDArrayOfAnsiString Rows = BuildArrayFromTStrings(&PtrList, ',');
  EXPECT_EQ(Rows, (TTwoDArrayOfAnsiString{Bytes({"a"}), Bytes({"b"})}));
}

TEST(BuildArrayFromTStrings, LinesAsByteStrings) {
  TStringList List;
  List.Add(u"a");
  List.Add(u"\u00e9");
  List.Add(u"\u20ac");
  // The euro sign has no one-byte form, so its line becomes empty but keeps its place.
  EXPECT_EQ(BuildArrayFromTStrings(&List),
            (TArrayOfAnsiStrings{AnsiString("a"), AnsiString{0xE9}, AnsiString()}));
  EXPECT_TRUE(BuildArrayFromTStrings(nullptr).IsEmpty());
}

TEST(BuildArrayFromTStrings, LinesSplitTrimmedWithBlankFieldsKept) {
  TStringList List;
  List.Add(u"a, b");
  List.Add(u"");
  // With quotes treated as plain characters, the comma between x and y splits as well, giving four
  // fields; the lone blank is trimmed to an empty field and kept.
  List.Add(u"\"x,y\", ,z");
  const TTwoDArrayOfAnsiString Rows = BuildArrayFromTStrings(&List, ',');
  ASSERT_EQ(Rows.Length(), 3);
  EXPECT_EQ(Rows[0], Bytes({"a", "b"}));
  EXPECT_TRUE(Rows[1].IsEmpty());
  EXPECT_EQ(Rows[2], Bytes({"\"x", "y\"", "", "z"}));  // quoting is off
}

TEST(BuildArrayFromTStrings, NumbersCarryTheLinesObjects) {
  TStringList List;
  TObject Object;
  // A small integer carried in the object slot comes back whole.
  List.AddObject(u"1;2", reinterpret_cast<TObject*>(std::uintptr_t{42}));
  List.Add(u"3");
  List.AddObject(u"4", &Object);
  // Starts longer than the list, so leftover elements would show in the length check below.
  TArrayofLongWord Numbers{7, 7, 7, 7, 7};
  const TTwoDArrayOfAnsiString Rows = BuildArrayFromTStrings(&List, ';', Numbers);
  EXPECT_EQ(Rows, (TTwoDArrayOfAnsiString{Bytes({"1", "2"}), Bytes({"3"}), Bytes({"4"})}));
  ASSERT_EQ(Numbers.Length(), 3);
  EXPECT_EQ(Numbers[0], 42u);
  EXPECT_EQ(Numbers[1], 0u);
  // The expected value is cut to 32 bits in the same way, since a real address may be wider.
  EXPECT_EQ(Numbers[2], static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&Object)));

  // Numbers still holds three elements here, and a null list must empty it.
  EXPECT_TRUE(BuildArrayFromTStrings(nullptr, ';', Numbers).IsEmpty());
  EXPECT_TRUE(Numbers.IsEmpty());
}

}  // namespace
}  // namespace Rowmill
