/*
 * Pins down the array search, value-set and column routines with literal inputs and exact expected
 * results, across byte-string, UTF-16 and numeric arrays. Single-array lookups come first, then
 * the routines that work on one column of a grid, whose expectations follow from the earlier ones:
 * a column's value set is the value set of the extracted column. The tests share no state, so
 * their order does not matter. A lookup that finds nothing gives -1, and a cell missing from a
 * short row counts as the empty value or 0.
 */
#include "Rowmill/ArraySearch.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace Rowmill {
namespace {

using Platform::TObject;

TEST(IndexInArray, TextsCompareExactlyOrWithAsciiFolding) {
  const TArrayOfAnsiStrings Bytes{"a", "b", "B"};
  EXPECT_EQ(IndexInArray(Bytes, AnsiString("B"), true), 2);
  // Folding makes "b" at index 1 equal to "B", and the first match wins over the exact one at
  // index 2.
  EXPECT_EQ(IndexInArray(Bytes, AnsiString("B"), false), 1);
  // 0xC9 and 0xE9 are the two cases of one Latin-1 letter, but folding covers only A to Z, so they
  // stay different.
  EXPECT_EQ(IndexInArray(TArrayOfAnsiStrings{AnsiString{0xC9}}, AnsiString{0xE9}, false), -1);

  const TArrayOfUnicodeStrings Texts{u"a", u"b", u"B"};
  EXPECT_EQ(IndexInArray(Texts, u"B", true), 2);
  EXPECT_EQ(IndexInArray(Texts, u"B", false), 1);
  EXPECT_EQ(IndexInArray(TArrayOfUnicodeStrings{u"\u00c9"}, u"\u00e9", false), -1);
  EXPECT_TRUE(InArray(Texts, u"b", true));
  // Without elements there is nothing to equal, not even for the empty text.
  EXPECT_FALSE(InArray(TArrayOfUnicodeStrings(), u"", false));
}

TEST(IndexInArray, NumbersByValueObjectsByIdentity) {
  EXPECT_EQ(IndexInArray(TArrayofInteger{4, -1, -1}, -1), 1);
  EXPECT_EQ(IndexInArray(TArrayofLongWord{4294967295u, 1}, 1u), 1);
  // In double arithmetic 0.1 + 0.2 is slightly more than 0.3, and the comparison allows no
  // tolerance.
  EXPECT_EQ(IndexInArray(TArrayOfReal{0.3}, 0.1 + 0.2), -1);
  // NaN is unequal to itself, so a search by value cannot find it.
  EXPECT_EQ(IndexInArray(TArrayOfReal{std::nan("")}, std::nan("")), -1);
  EXPECT_EQ(IndexInArray(TArrayofInteger(), 0), -1);
  // An open list is any part of an array.
  const TArrayofInteger Ints{1, 2, 3};
  // The index counts from the start of the span: 3 sits at index 2 of Ints but at 1 of the part
  // that begins with 2.
  EXPECT_EQ(IndexInArray(std::span<const std::int32_t>(Ints).subspan(1), 3), 1);

  TObject First, Second;
  const TArrayofObjects Objects{&First, nullptr};
  EXPECT_EQ(IndexInArray(Objects, &Second), -1);
  // A null pointer is an ordinary value to look for, not a sign of a missing argument.
  EXPECT_EQ(IndexInArray(Objects, nullptr), 1);
  EXPECT_TRUE(InArray(Objects, &First));
  EXPECT_FALSE(InArray(TArrayOfReal{1.0}, 2.0));
}

TEST(PosInArray, FindsCaseSensitiveSubstrings) {
  EXPECT_TRUE(PosInArray(TArrayOfUnicodeStrings{u"Hello", u"x"}, u"ell"));
  EXPECT_FALSE(PosInArray(TArrayOfUnicodeStrings{u"Hello", u"x"}, u"ELL"));
  // The empty text counts as found nowhere, unlike std::u16string::find, which would report
  // position 0.
  EXPECT_FALSE(PosInArray(TArrayOfUnicodeStrings{u"Hello"}, u""));
  EXPECT_TRUE(PosInArray(TArrayOfAnsiStrings{"x", "Hello"}, AnsiString("llo")));
  EXPECT_FALSE(PosInArray(TArrayOfAnsiStrings{"Hello"}, AnsiString("")));
}

TEST(IsNumArray, TrimsAndAcceptsSignsPointsAndEmpties) {
  EXPECT_TRUE(IsNumArray(TArrayOfUnicodeStrings{u" 12 ", u"-3.5", u""}));
  // Exponent notation is refused, although a floating-point parser would accept it.
  EXPECT_FALSE(IsNumArray(TArrayOfUnicodeStrings{u"1e5"}));
  EXPECT_TRUE(IsNumArray(TArrayOfUnicodeStrings()));
  EXPECT_TRUE(IsNumArray(TArrayOfAnsiStrings{"\t7\r\n", "+.1"}));
  EXPECT_FALSE(IsNumArray(TTwoDArrayOfUnicodeString{{u"1"}, {u"x"}}));
  // One bad cell is enough, even in the last place of a longer row.
  EXPECT_FALSE(IsNumArray(TTwoDArrayOfAnsiString{{"1"}, {"2", "x"}}));
  EXPECT_TRUE(IsNumArray(TTwoDArrayOfAnsiString()));
}

TEST(GetRangeSet, NumbersKeepFirstAppearanceWithZeroFirst) {
  // 0 moves to the front although 3 appears before it; 3 and 5 keep the order of their first
  // appearance.
  EXPECT_EQ(GetRangeSet(TArrayofInteger{3, 0, 3, 5, 0}), (TArrayofInteger{0, 3, 5}));
  // The front place is for a zero that occurs; none is added here.
  EXPECT_EQ(GetRangeSet(TArrayofInteger{3, 5, 3}), (TArrayofInteger{3, 5}));
  EXPECT_TRUE(GetRangeSet(TArrayofInteger()).IsEmpty());
  EXPECT_EQ(GetRangeSet(TArrayofLongWord{7, 4294967295u, 0, 7}),
            (TArrayofLongWord{0, 7, 4294967295u}));
}

TEST(GetRangeSet, TextsAreTrimmedAndFoldedUnlessCaseSensitive) {
  // " B " trims and folds to "b", which is already there, and the empty text takes the front place
  // that 0 has for numbers.
  EXPECT_EQ(GetRangeSet(TArrayOfUnicodeStrings{u"b", u" B ", u"", u"a"}, false),
            (TArrayOfUnicodeStrings{u"", u"b", u"a"}));
  EXPECT_EQ(GetRangeSet(TArrayOfUnicodeStrings{u"b", u" B ", u"", u"a"}, true),
            (TArrayOfUnicodeStrings{u"", u"b", u"B", u"a"}));
  EXPECT_EQ(GetRangeSet(TArrayOfAnsiStrings{"a", "  ", "b"}, true),
            (TArrayOfAnsiStrings{"", "a", "b"}));
  // The result holds the lower-case form, not the spelling seen first, which was "X".
  EXPECT_EQ(GetRangeSet(TArrayOfAnsiStrings{"X", "x"}, false), (TArrayOfAnsiStrings{"x"}));
  EXPECT_TRUE(GetRangeSet(TArrayOfAnsiStrings(), false).IsEmpty());
}

TEST(GetColunm, ShortRowsGiveTheEmptyValue) {
  const TTwoDArrayOfUnicodeString Texts{{u"a", u"b", u"c"}, {u"d"}, {}};
  // Column 2 exists only in the first row, yet each row gives one element, so result indexes still
  // match row numbers.
  EXPECT_EQ(GetColunm(Texts, 2), (TArrayOfUnicodeStrings{u"c", u"", u""}));
  EXPECT_EQ(GetColunm(TTwoDArrayofInteger{{1, 2, 3}, {4}}, 2), (TArrayofInteger{3, 0}));
  EXPECT_EQ(GetColunm(TTwoDArrayofLongWord{{}, {9}}, 0), (TArrayofLongWord{0, 9}));
  EXPECT_EQ(GetColunm(TTwoDArrayOfAnsiString{{"p", "q"}}, 1), (TArrayOfAnsiStrings{"q"}));
  EXPECT_TRUE(GetColunm(TTwoDArrayofInteger(), 4).IsEmpty());
}

TEST(GetColunmRangeSet, IsTheValueSetOfTheColumn) {
  // Column 1 reads "B", missing, "b": the gap becomes the empty text and goes first, and the other
  // two fold into one "b".
  EXPECT_EQ(GetColunmRangeSet(TTwoDArrayOfAnsiString{{"x", "B"}, {"y"}, {"z", "b"}}, 1, false),
            (TArrayOfAnsiStrings{"", "b"}));
  EXPECT_EQ(GetColunmRangeSet(TTwoDArrayofInteger{{5}, {}, {5}, {6}}, 0),
            (TArrayofInteger{0, 5, 6}));
  EXPECT_TRUE(GetColunmRangeSet(TTwoDArrayOfUnicodeString(), 0, true).IsEmpty());
}

TEST(MaxNoOccurancesInCol, EmptyValueWinsTiesAndCaseVariantsCountAsOne) {
  const TTwoDArrayOfUnicodeString Rows{{u"x"}, {u""}, {u"y"}, {u"x"}, {u""}};
  // "x" and the empty text both occur twice. The empty text wins the tie, and the answer is its
  // first row, 1, rather than a count.
  EXPECT_EQ(MaxNoOccurancesInCol(Rows, 0, true), 1);
  EXPECT_EQ(MaxNoOccurancesInCol(TTwoDArrayOfAnsiString{{"a"}, {"A"}, {"b"}}, 0, true), 0);
  // "A" and "a" form a group of two even with the flag false, which beats the single "b"; its
  // first row is 1.
  EXPECT_EQ(MaxNoOccurancesInCol(TTwoDArrayOfAnsiString{{"b"}, {"A"}, {"a"}}, 0, false), 1);
  EXPECT_EQ(MaxNoOccurancesInCol(TTwoDArrayOfAnsiString{{"q"}, {" z"}, {"z "}}, 0, true), 1);
  EXPECT_EQ(MaxNoOccurancesInCol(TTwoDArrayofInteger{{5}, {}, {5}}, 0), 0);
  // The missing cell counts once as 0, so 7 with two rows wins and its first row is 1.
  EXPECT_EQ(MaxNoOccurancesInCol(TTwoDArrayofInteger{{}, {7}, {7}}, 0), 1);
  EXPECT_EQ(MaxNoOccurancesInCol(TTwoDArrayofLongWord{{1}, {2}, {2}}, 0), 1);
  EXPECT_EQ(MaxNoOccurancesInCol(TTwoDArrayofInteger(), 0), -1);
  EXPECT_EQ(MaxNoOccurancesInCol(TTwoDArrayOfUnicodeString(), 3, false), -1);
}

TEST(MaxNoOccurancesInCol, UnicodeKeysOutsideBytesCountAsEmpty) {
  // "€" cannot be byte text, so both such rows count for the empty value with row 2.
  const TTwoDArrayOfUnicodeString Rows{{u"\u20ac"}, {u"a"}, {u""}, {u"\u20ac1"}};
  // Rows 0, 2 and 3 form the empty group, three against one for "a", and its first row is 0.
  EXPECT_EQ(MaxNoOccurancesInCol(Rows, 0, true), 0);
}

TEST(ArraySearch, NegativeColumnRaisesRangeError) {
  const TTwoDArrayofInteger Grid{{1}};
  // Only a negative column is an error; one past the end of a row just reads as empty.
  EXPECT_THROW(GetColunm(Grid, -1), Platform::ERangeError);
  EXPECT_THROW(GetColunmRangeSet(Grid, -1), Platform::ERangeError);
  EXPECT_THROW(MaxNoOccurancesInCol(Grid, -1), Platform::ERangeError);
  EXPECT_THROW(MaxNoOccurancesInCol(TTwoDArrayOfAnsiString{{"a"}}, -2, true),
               Platform::ERangeError);
  // A row without cells is still a row, so the column is checked.
  EXPECT_THROW(GetColunm(TTwoDArrayOfUnicodeString{{}}, -1), Platform::ERangeError);
}

TEST(ArraySearch, GridWithoutRowsGivesItsEmptyAnswerForAnyColumn) {
  // With no rows the same negative column raises nothing.
  EXPECT_TRUE(GetColunm(TTwoDArrayofInteger(), -1).IsEmpty());
  EXPECT_TRUE(GetColunmRangeSet(TTwoDArrayOfAnsiString(), -1, false).IsEmpty());
  EXPECT_EQ(MaxNoOccurancesInCol(TTwoDArrayofLongWord(), -1), -1);
  EXPECT_EQ(MaxNoOccurancesInCol(TTwoDArrayOfUnicodeString(), -5, true), -1);
}

TEST(StrArrayToInt, StoresThe32BitsAndUsesTheDefault) {
  EXPECT_EQ(StrArrayToInt(TArrayOfAnsiStrings{"12", "x", "-1"}, 7),
            (TArrayofLongWord{12, 7, 4294967295u}));
  // 2147483648 is one more than a signed 32-bit value can hold, so it takes the default: -2,
  // stored as 4294967294. -2147483648 just fits and keeps its bits as 2147483648.
  EXPECT_EQ(StrArrayToInt(TArrayOfUnicodeStrings{u"2147483648", u"-2147483648", u""}, -2),
            (TArrayofLongWord{4294967294u, 2147483648u, 4294967294u}));
  EXPECT_TRUE(StrArrayToInt(TArrayOfUnicodeStrings(), 0).IsEmpty());
}

}  // namespace
}  // namespace Rowmill
