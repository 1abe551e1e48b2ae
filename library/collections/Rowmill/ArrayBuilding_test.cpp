/*
 * Checks array building at its edges: the ends of the integer ranges, empty rows and lists,
 * characters above 255, and header rows at the limits of the row count. The counting tests share a
 * fixture whose keys are sorted before use, and call the function on plain integer arrays to see
 * both the lengthening and the increments.
 */
#include "Rowmill/ArrayBuilding.h"

#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Rowmill/RowmillTestSupport.h"

namespace Rowmill {
namespace {

using RowmillTesting::Bytes;

TEST(StringArrayOfValue, DecimalTextsOfSignedAndUnsignedValues) {
  // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int
  // literal.
  EXPECT_EQ(StringArrayOfValue(TArrayofInteger{-5, 0, 2147483647, -2147483647 - 1}),
            Bytes({"-5", "0", "2147483647", "-2147483648"}));
  EXPECT_EQ(StringArrayOfValue(TArrayofLongWord{4294967295u, 7}), Bytes({"4294967295", "7"}));
  EXPECT_TRUE(StringArrayOfValue(TArrayofInteger()).IsEmpty());
}

TEST(StringArrayOfValue, GridsKeepEveryRowAndItsLength) {
  const TTwoDArrayOfAnsiString Texts = StringArrayOfValue(TTwoDArrayofInteger{{1, 2}, {}, {3}, {}});
  ASSERT_EQ(Texts.Length(), 4);
  EXPECT_EQ(Texts[0], Bytes({"1", "2"}));
  EXPECT_TRUE(Texts[1].IsEmpty());
  EXPECT_EQ(Texts[2], Bytes({"3"}));
  EXPECT_TRUE(Texts[3].IsEmpty());

  const TTwoDArrayOfAnsiString Words =
      StringArrayOfValue(TTwoDArrayofLongWord{{}, {0, 4294967295u}});
  ASSERT_EQ(Words.Length(), 2);
  EXPECT_TRUE(Words[0].IsEmpty());
  EXPECT_EQ(Words[1], Bytes({"0", "4294967295"}));
  EXPECT_TRUE(StringArrayOfValue(TTwoDArrayofInteger()).IsEmpty());
}

TEST(ConstArrays, CopyOrConvertTheListedValues) {
  // U+00E9 fits one byte and becomes 0xE9, while U+20AC is above 255 and leaves its element empty
  // without dropping it from the array.
  EXPECT_EQ(GetAnsiArrayFromConstArray({u"a", u"\u00e9", u"\u20ac"}),
            (TArrayOfAnsiStrings{AnsiString("a"), AnsiString{0xE9}, AnsiString()}));
  EXPECT_TRUE(GetAnsiArrayFromConstArray(std::span<const std::u16string>()).IsEmpty());
  EXPECT_EQ(GetUnicodeArrayFromConstArray({u"x", u"\u20ac"}),
            (TArrayOfUnicodeStrings{u"x", u"\u20ac"}));
  EXPECT_EQ(GetRealArrayFromConstArray({1.5, -2}), (TArrayOfReal{1.5, -2}));

  const std::array<std::u16string, 3> Texts{u"p", u"q", u"r"};
  // subspan(1) skips u"p", which shows that a part of an array is accepted and that the result
  // starts at the part's first element.
  EXPECT_EQ(GetUnicodeArrayFromConstArray(std::span(Texts).subspan(1)),
            (TArrayOfUnicodeStrings{u"q", u"r"}));
  const TArrayOfReal Reals{1, 2};
  TArrayOfReal Copy = GetRealArrayFromConstArray(Reals);
  // Writing to the result must not reach the array it was built from.
  Copy[0] = 9;
  EXPECT_EQ(Reals, (TArrayOfReal{1, 2}));
}

TEST(GetTwoDAnsiArrayWithHeader, HeaderRowComesAfterTheDataRows) {
  const TTwoDArrayOfAnsiString WithHeader = GetTwoDAnsiArrayWithHeader(u"Name", 3);
  ASSERT_EQ(WithHeader.Length(), 4);
  for (int R = 0; R < 3; ++R) EXPECT_TRUE(WithHeader[R].IsEmpty());
  EXPECT_EQ(WithHeader[3], Bytes({"Name"}));

  // An empty header adds no row at all, so the length is exactly Rows.
  EXPECT_EQ(GetTwoDAnsiArrayWithHeader(u"", 3).Length(), 3);
  EXPECT_TRUE(GetTwoDAnsiArrayWithHeader(u"", 0).IsEmpty());
  EXPECT_EQ(GetTwoDAnsiArrayWithHeader(u"Name", 0), (TTwoDArrayOfAnsiString{Bytes({"Name"})}));
  EXPECT_THROW(GetTwoDAnsiArrayWithHeader(u"Name", -1), Platform::ERangeError);
  // One row more than the largest Integer cannot be counted.
  EXPECT_THROW(GetTwoDAnsiArrayWithHeader(u"Name", 2147483647), Platform::ERangeError);
}

// The fixture has the same name as the function under test, so the tests call the function as
// Rowmill::IncrementArrayByStrings; the bare name would mean this class.
class IncrementArrayByStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Added out of order on purpose: sorting puts a, b and c at indexes 0, 1 and 2, which are the
    // positions the expected counts refer to.
    for (const char16_t* Key : {u"c", u"a", u"b"}) FKeys.Add(Key);
    FKeys.SetSorted(true);
  }
  Platform::TStringList FKeys;
  Platform::TStringList FValues;
};

TEST_F(IncrementArrayByStrings, CountsFoundStringsByKeyIndex) {
  for (const char16_t* Value : {u"b", u"B", u"x", u"c"}) FValues.Add(Value);
  // The single count is lengthened to (1, 0, 0). Then b and B both raise index 1, x is ignored and
  // c raises index 2, giving (1, 2, 1).
  TArrayofInteger Counts{1};
  Rowmill::IncrementArrayByStrings(Counts, &FKeys, &FValues);
  EXPECT_EQ(Counts, (TArrayofInteger{1, 2, 1}));

  // B no longer matches the key b, so this second pass adds one to b and one to c only.
  FKeys.SetCaseSensitive(true);
  Rowmill::IncrementArrayByStrings(Counts, &FKeys, &FValues);
  EXPECT_EQ(Counts, (TArrayofInteger{1, 3, 2}));
}

TEST_F(IncrementArrayByStrings, LongerCountsKeepTheirExtraElements) {
  FValues.Add(u"a");
  TArrayofInteger Counts{0, 0, 0, 5, 6};
  Rowmill::IncrementArrayByStrings(Counts, &FKeys, &FValues);
  EXPECT_EQ(Counts, (TArrayofInteger{1, 0, 0, 5, 6}));
}

TEST_F(IncrementArrayByStrings, ACountPastTheLargestIntegerRaises) {
  FValues.Add(u"b");
  FValues.Add(u"a");
  // The array first grows to three elements, then b raises at index 1. The value a comes after it
  // and is not reached, so index 0 stays 0 while the added zero remains.
  TArrayofInteger Counts{0, 2147483647};
  EXPECT_THROW(Rowmill::IncrementArrayByStrings(Counts, &FKeys, &FValues), Platform::ERangeError);
  EXPECT_EQ(Counts, (TArrayofInteger{0, 2147483647, 0}));
}

TEST_F(IncrementArrayByStrings, MissingListsDoNothing) {
  FValues.Add(u"a");
  TArrayofInteger Counts;
  // The null checks come before the lengthening, so Counts stays empty in both calls.
  Rowmill::IncrementArrayByStrings(Counts, nullptr, &FValues);
  Rowmill::IncrementArrayByStrings(Counts, &FKeys, nullptr);
  EXPECT_TRUE(Counts.IsEmpty());
  // No values: the counts are still brought up to the number of keys.
  Platform::TStringList None;
  Rowmill::IncrementArrayByStrings(Counts, &FKeys, &None);
  EXPECT_EQ(Counts, (TArrayofInteger{0, 0, 0}));
}

}  // namespace
}  // namespace Rowmill
