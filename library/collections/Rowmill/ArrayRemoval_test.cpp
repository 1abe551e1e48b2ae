/*
 * Runs each removal on small literal arrays and compares results, so that both the survivors and
 * their order are checked. Besides plain removals the cases cover positions outside the array,
 * ragged and empty grids, and reversed ranges. Two tests keep a second handle on the array: one
 * must still see the old items, the other must see the grid change.
 */
#include "Rowmill/ArrayRemoval.h"

#include <vector>

#include <gtest/gtest.h>

#include "Rowmill/RowmillTestSupport.h"

namespace Rowmill {
namespace {

using RowmillTesting::Bytes;

// Builds byte-string grids, both as input and as expected value; rows may differ in length or be
// empty.
TTwoDArrayOfAnsiString Grid(std::initializer_list<std::initializer_list<const char*>> Rows) {
  std::vector<TArrayOfAnsiStrings> Result;
  for (auto Row : Rows) Result.push_back(Bytes(Row));
  return TTwoDArrayOfAnsiString(std::move(Result));
}

TEST(DropArrayItemAtPos, PositionsOutsideTheArrayChangeNothing) {
  TArrayofInteger Arr{1, 2, 3};
  DropArrayItemAtPos(Arr, -1);
  // High() is 2 here, so 3 is the first position past the end.
  DropArrayItemAtPos(Arr, 3);
  EXPECT_EQ(Arr, (TArrayofInteger{1, 2, 3}));
  DropArrayItemAtPos(Arr, 2);
  EXPECT_EQ(Arr, (TArrayofInteger{1, 2}));
  DropArrayItemAtPos(Arr, 0);
  EXPECT_EQ(Arr, (TArrayofInteger{2}));
  DropArrayItemAtPos(Arr, 0);
  EXPECT_TRUE(Arr.IsEmpty());
  DropArrayItemAtPos(Arr, 0);
  EXPECT_TRUE(Arr.IsEmpty());
}

TEST(DropArrayItemAtPos, EveryElementTypeAndRowsOfGrids) {
  TArrayOfUnicodeStrings Texts{u"a", u"b", u"c"};
  DropArrayItemAtPos(Texts, 1);
  EXPECT_EQ(Texts, (TArrayOfUnicodeStrings{u"a", u"c"}));
  TArrayOfReal Reals{1.5, 2.5};
  DropArrayItemAtPos(Reals, 0);
  EXPECT_EQ(Reals, (TArrayOfReal{2.5}));
  Platform::TObject O;
  TArrayofObjects Objects{nullptr, &O};
  DropArrayItemAtPos(Objects, 0);
  EXPECT_EQ(Objects, (TArrayofObjects{&O}));
  TTwoDArrayOfAnsiString Rows = Grid({{"a"}, {"b", "c"}, {}});
  DropArrayItemAtPos(Rows, 1);
  EXPECT_EQ(Rows, Grid({{"a"}, {}}));
  TTwoDArrayOfUnicodeString URows{{u"x"}, {u"y"}};
  DropArrayItemAtPos(URows, 0);
  EXPECT_EQ(URows, (TTwoDArrayOfUnicodeString{{u"y"}}));
}

TEST(DropArrayItemAtPos, OtherHoldersOfTheArrayKeepWhatTheyHad) {
  TArrayofInteger Arr{1, 2, 3};
  // Sharer starts on the same buffer as Arr; the removal must move Arr to a new one instead of
  // shifting items in place.
  const TArrayofInteger Sharer = Arr;
  DropArrayItemAtPos(Arr, 0);
  EXPECT_EQ(Sharer, (TArrayofInteger{1, 2, 3}));
}

TEST(DropArrayItemByValue, RemovesEveryEqualItem) {
  TArrayofInteger Ints{2, 2, 1, 2};
  DropArrayItemByValue(Ints, 2);
  EXPECT_EQ(Ints, (TArrayofInteger{1}));
  TArrayOfAnsiStrings Strings = Bytes({"a", "A", "a ", "a"});
  // Equality is byte for byte, so neither the capital nor the trailing blank matches.
  DropArrayItemByValue(Strings, AnsiString("a"));
  EXPECT_EQ(Strings, Bytes({"A", "a "}));
  DropArrayItemByValue(Strings, AnsiString("zz"));
  EXPECT_EQ(Strings, Bytes({"A", "a "}));
}

TEST(DropDuplicateItems, KeepsFirstOccurrencesInOrder) {
  struct TCase {
    TArrayofInteger In, Out;
  };
  const TCase Cases[] = {
      {{1, 1, 1}, {1}}, {{1, 2, 1}, {1, 2}}, {{3, 1, 3, 2, 1}, {3, 1, 2}}, {{}, {}}, {{7}, {7}}};
  for (const TCase& Case : Cases) {
    // Arr shares the buffer of Case.In, yet the const case stays intact because a removal gives
    // Arr a new buffer.
    TArrayofInteger Arr = Case.In;
    DropDuplicateItems(Arr);
    EXPECT_EQ(Arr, Case.Out);
  }
  TArrayOfAnsiStrings Strings = Bytes({"b", "a", "B", "b", "a"});
  DropDuplicateItems(Strings);
  EXPECT_EQ(Strings, Bytes({"b", "a", "B"}));
}

TEST(RemoveArrayColumn, ShortRowsAndBadColumnsStayAsTheyAre) {
  // Only the first row has a cell at index 3; the others must pass through unchanged.
  TTwoDArrayofInteger Arr{{1, 2, 3, 4}, {1, 2, 3}, {}};
  RemoveArrayColumn(Arr, 3);
  EXPECT_EQ(Arr, (TTwoDArrayofInteger{{1, 2, 3}, {1, 2, 3}, {}}));
  RemoveArrayColumn(Arr, -1);
  RemoveArrayColumn(Arr, 3);
  EXPECT_EQ(Arr, (TTwoDArrayofInteger{{1, 2, 3}, {1, 2, 3}, {}}));
  RemoveArrayColumn(Arr, 0);
  EXPECT_EQ(Arr, (TTwoDArrayofInteger{{2, 3}, {2, 3}, {}}));

  TTwoDArrayofReal Reals{{1, 2}};
  RemoveArrayColumn(Reals, 1);
  EXPECT_EQ(Reals, (TTwoDArrayofReal{{1}}));
  TTwoDArrayofObjects Objects{{nullptr, nullptr}};
  RemoveArrayColumn(Objects, 0);
  EXPECT_EQ(Objects[0].Length(), 1);
}

TEST(RemoveArrayColumns, ListedNumbersNameTheColumnsOfBeforeTheCall) {
  struct TCase {
    TArrayofInteger Columns;
    TTwoDArrayOfAnsiString Out;
  };
  // For 3, 0, 1 the order worked is 3, 1, 0: a b c d becomes a b c, then a c, then c. For 2, 2 the
  // column c goes once and d stays.
  const TCase Cases[] = {
      {{0, 2}, Grid({{"b", "d"}})},       {{2, 2}, Grid({{"a", "b", "d"}})},
      {{}, Grid({{"a", "b", "c", "d"}})}, {{-1, 3}, Grid({{"a", "b", "c"}})},
      {{3, 0, 1}, Grid({{"c"}})},
  };
  for (const TCase& Case : Cases) {
    TTwoDArrayOfAnsiString Arr = Grid({{"a", "b", "c", "d"}});
    RemoveArrayColumns(Arr, Case.Columns);
    EXPECT_EQ(Arr, Case.Out);
  }
}

TEST(RemoveArrayColumns, HugeOrEmptyListsReturnAtOnce) {
  TTwoDArrayofInteger Arr{{1, 2}};
  // The huge number is handled first and matches no cell, then column 1 goes.
  RemoveArrayColumns(Arr, TArrayofInteger{2147483647, 1});
  EXPECT_EQ(Arr, (TTwoDArrayofInteger{{1}}));
  RemoveArrayColumns(Arr, TArrayofInteger());
  EXPECT_EQ(Arr, (TTwoDArrayofInteger{{1}}));
  TTwoDArrayOfUnicodeString Texts{{u"a", u"b"}, {u"c"}};
  RemoveArrayColumns(Texts, TArrayofInteger{0});
  EXPECT_EQ(Texts, (TTwoDArrayOfUnicodeString{{u"b"}, {}}));
}

TEST(DropNullColsInArray, RemovesBlankItemsAndCountsThem) {
  // Tab, carriage return and line feed have codes below 32, so the last item is blank as well.
  TArrayOfAnsiStrings Arr = Bytes({"x", "", "  ", "y", "\t\r\n"});
  EXPECT_EQ(DropNullColsInArray(Arr), 3);
  EXPECT_EQ(Arr, Bytes({"x", "y"}));
  EXPECT_EQ(DropNullColsInArray(Arr), 0);
}

TEST(DropBlankRowsInArray, RowsWithACellInTheirOwnRangeStay) {
  TTwoDArrayOfAnsiString Arr = Grid({{"", "", "x"}, {" ", ""}, {"y"}});
  DropBlankRowsInArray(Arr, 0, 9, 0, 9);
  EXPECT_EQ(Arr, Grid({{"", "", "x"}, {"y"}}));

  // Rows ending before the first column are blank; rows outside the row range stay.
  TTwoDArrayOfUnicodeString Texts{{u"a"}, {u"a", u"b"}, {u"a"}, {u""}};
  // Looking only from column 1 on, rows 0 and 2 have no cell there and go. Row 1 has b, and the
  // blank row 3 lies past LastRow.
  DropBlankRowsInArray(Texts, 0, 2, 1, 5);
  EXPECT_EQ(Texts, (TTwoDArrayOfUnicodeString{{u"a", u"b"}, {u""}}));
}

TEST(DropBlankRowsInArray, EmptyArraysAndRangesChangeNothing) {
  TTwoDArrayOfAnsiString Empty;
  DropBlankRowsInArray(Empty, 0, 9, 0, 9);
  EXPECT_TRUE(Empty.IsEmpty());
  TTwoDArrayOfAnsiString Arr = Grid({{""}, {""}});
  DropBlankRowsInArray(Arr, 1, 0, 0, 9);
  EXPECT_EQ(Arr.Length(), 2);
  // Both -3 count as 0, leaving row 0 as the only one tested.
  DropBlankRowsInArray(Arr, -3, 0, -3, 9);
  EXPECT_EQ(Arr.Length(), 1);
}

TEST(NonZeroValueText, DigitBeforeLetterUnlessStrict) {
  struct TCase {
    const char16_t* Text;
    bool Loose, Strict;
  };
  // 1st is the one text here on which the two modes differ: the digit comes first, then letters.
  const TCase Cases[] = {
      {u"1st", true, false},    {u"A1", false, false},   {u"-0.5", true, true},
      {u"0", false, false},     {u"0.00", false, false}, {u"", false, false},
      {u"$ 1,200", true, true}, {u"12", true, true},     {u"Name", false, false},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(NonZeroValueText(Case.Text, false), Case.Loose) << "loose";
    EXPECT_EQ(NonZeroValueText(Case.Text, true), Case.Strict) << "strict";
    EXPECT_EQ(NonZeroValueText(AnsiString(std::u16string(Case.Text)), true), Case.Strict);
  }
}

TEST(DropZeroColsInArray, RemovesColumnsWithoutValuesAndListsTheirFormerIndexes) {
  TTwoDArrayOfAnsiString Arr = Grid({{"Name", "0", "12"}, {"Bob", "0.00", ""}});
  // Caller holds the same outer buffer as Arr, so the rows replaced by the call show through it.
  const TTwoDArrayOfAnsiString Caller = Arr;
  EXPECT_EQ(DropZeroColsInArray(Arr, 0, 9, 0, 9, false), (TArrayofInteger{0, 1}));
  EXPECT_EQ(Caller, Grid({{"12"}, {""}}));

  TTwoDArrayOfUnicodeString One{{u"0", u"5"}};
  EXPECT_EQ(DropZeroColsInArray(One, 0, 9, 0, 0, false), (TArrayofInteger{0}));
  EXPECT_EQ(One, (TTwoDArrayOfUnicodeString{{u"5"}}));
}

TEST(DropZeroColsInArray, RowRangeDecidesButEveryRowLosesTheColumn) {
  TTwoDArrayOfAnsiString Arr = Grid({{"7", "0", "1st"}, {"0", "0", "0"}, {"0", "9", "0"}});
  // Rows 0 and 1 decide. The 9 in row 2 does not save column 1, and Strict rejects 1st in column
  // 2; both columns still leave row 2.
  EXPECT_EQ(DropZeroColsInArray(Arr, 0, 9, 0, 1, true), (TArrayofInteger{1, 2}));
  EXPECT_EQ(Arr, Grid({{"7"}, {"0"}, {"0"}}));

  // No row in the range: every column of the column range goes.
  TTwoDArrayOfAnsiString Wide = Grid({{"1", "2", "3"}, {"4"}});
  // LastCol 5 is cut to 2, the longest row's last index, before columns 1 and 2 go.
  EXPECT_EQ(DropZeroColsInArray(Wide, 1, 5, 1, 0, false), (TArrayofInteger{1, 2}));
  EXPECT_EQ(Wide, Grid({{"1"}, {"4"}}));
}

TEST(DropZeroColsInArray, LastColumnIsCutToTheLongestRow) {
  // Row 0 is short, so the last column comes from the longest row.
  TTwoDArrayOfAnsiString Arr = Grid({{"0"}, {"1", "0", "0"}});
  // The cut makes LastCol 2. Column 0 stays because of the 1 in the second row, though row 0 holds
  // 0.
  EXPECT_EQ(DropZeroColsInArray(Arr, 0, 100, 0, 9, false), (TArrayofInteger{1, 2}));
  EXPECT_EQ(Arr, Grid({{"0"}, {"1"}}));

  // A last column within row 0 is kept as given.
  TTwoDArrayOfAnsiString Kept = Grid({{"0", "0", "0"}});
  // The range ends at column 1, so the third column is never tested and stays, though it holds 0
  // too.
  EXPECT_EQ(DropZeroColsInArray(Kept, 0, 1, 0, 0, false), (TArrayofInteger{0, 1}));
  EXPECT_EQ(Kept, Grid({{"0"}}));
}

TEST(DropZeroColsInArray, EmptyArrayRemovesNothing) {
  EXPECT_TRUE(DropZeroColsInArray(TTwoDArrayOfAnsiString(), 0, 9, 0, 9, false).IsEmpty());
  TTwoDArrayOfAnsiString Rows = Grid({{}, {}});
  // Empty rows still leave column 0 in the range, so it is reported although no cell goes.
  EXPECT_EQ(DropZeroColsInArray(Rows, 0, 9, 0, 9, false), (TArrayofInteger{0}));
  EXPECT_EQ(Rows, Grid({{}, {}}));
}

}  // namespace
}  // namespace Rowmill
