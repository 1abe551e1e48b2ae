/*
 * Exercises the array reshaping routines on small literal arrays and compares whole results. Byte
 * string rows are built from UTF-16 literals, and byte string grids are mostly turned back into
 * UTF-16 rows before comparing, so an expectation reads as plain text. Because arrays can share
 * buffers, several tests take a second handle before a call or write through one handle
 * afterwards. The other handle then shows whether a routine wrote into a shared buffer, replaced
 * it, or changed one variable's length.
 */
#include "Rowmill/ArrayReshape.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace Rowmill {
namespace {

using Platform::TObject;

AnsiString A(const std::u16string& Text) { return AnsiString(Text); }

TArrayOfAnsiStrings Row(std::initializer_list<const char16_t*> Texts) {
  std::vector<AnsiString> Cells;
  for (const char16_t* Text : Texts) Cells.push_back(A(Text));
  return TArrayOfAnsiStrings(std::move(Cells));
}

// The grid as UTF-16 rows, for comparing with a readable expectation.
std::vector<std::vector<std::u16string>> Texts(const TTwoDArrayOfAnsiString& Grid) {
  std::vector<std::vector<std::u16string>> Result;
  for (const TArrayOfAnsiStrings& R : Grid) {
    // The row is added before its cells are read, so a row without cells still appears as an empty
    // vector and row counts stay comparable.
    Result.emplace_back();
    for (const AnsiString& Cell : R) Result.back().push_back(Cell.UnCompressedToUnicode());
  }
  return Result;
}

using TGrid = std::vector<std::vector<std::u16string>>;

TEST(ResetArray, EmptiesElementsThroughTheSharedBufferAndKeepsLengths) {
  TArrayOfAnsiStrings Strings = Row({u"a", u"b"});
  // The parameter is a by-value handle, so the emptied cells show up in Strings only because both
  // handles share one buffer.
  ResetArray(Strings);
  EXPECT_EQ(Strings, Row({u"", u""}));

  TObject Object;
  TArrayofObjects Objects{&Object, &Object};
  ResetArray(Objects);
  EXPECT_EQ(Objects, (TArrayofObjects{nullptr, nullptr}));

  // Row lengths 2, 0 and 1 check that an empty row is passed over and that no row changes its
  // length.
  TTwoDArrayofInteger Grid{{1, 2}, {}, {3}};
  ResetArray(Grid);
  EXPECT_EQ(Grid, (TTwoDArrayofInteger{{0, 0}, {}, {0}}));

  TTwoDArrayOfUnicodeString Texts2{{u"x"}, {u"y", u"z"}};
  ResetArray(Texts2);
  EXPECT_EQ(Texts2, (TTwoDArrayOfUnicodeString{{u""}, {u"", u""}}));
}

TEST(CopyArray, GridCopySharesNoRowWithTheSource) {
  TTwoDArrayofInteger Source{{1, 2}, {3}};
  TTwoDArrayofInteger Copy = CopyArray(Source);
  // The cell write would reach Source if a row buffer were shared; the SetLength on the next line
  // would reach it if the outer array were shared.
  Copy[0][0] = 99;
  Copy[1].SetLength(0);
  EXPECT_EQ(Source, (TTwoDArrayofInteger{{1, 2}, {3}}));

  TArrayofInteger Flat{4, 5};
  TArrayofInteger FlatCopy = CopyArray(Flat);
  FlatCopy[0] = 0;
  EXPECT_EQ(Flat[0], 4);
  EXPECT_TRUE(CopyArray(TArrayofInteger()).IsEmpty());
}

TEST(SetLengthUnique, WritesAfterwardsAreNotSeenByFormerSharers) {
  TTwoDArrayOfAnsiString Grid{Row({u"ab"}), Row({u"c", u"d"})};
  // One handle is kept for each level that can be shared: the outer array, a row and a single byte
  // string.
  TTwoDArrayOfAnsiString Before = Grid;
  TArrayOfAnsiStrings RowBefore = Grid[1];
  AnsiString StringBefore = Grid[0][0];
  SetLengthUnique(Grid);
  EXPECT_EQ(Texts(Grid), (TGrid{{u"ab"}, {u"c", u"d"}}));
  Grid[1][0] = A(u"changed");
  // This changes a character inside the string instead of replacing the cell, so StringBefore
  // would show it if the bytes were still shared.
  Grid[0][0].SetData(0, Bytewell::AnsiChar(std::uint8_t('X')));
  EXPECT_EQ(Texts(Before), (TGrid{{u"ab"}, {u"c", u"d"}}));
  EXPECT_EQ(RowBefore[0], A(u"c"));
  EXPECT_EQ(StringBefore, A(u"ab"));

  TTwoDArrayofObjects Empty;
  SetLengthUnique(Empty);
  EXPECT_TRUE(Empty.IsEmpty());
}

TEST(ConcatArrays, ExtendsInPlaceAndLeavesSharersTheirLength) {
  TArrayofInteger Arr{1, 2};
  TArrayofInteger Sharer = Arr;
  ConcatArrays(Arr, TArrayofInteger{3});
  EXPECT_EQ(Arr, (TArrayofInteger{1, 2, 3}));
  EXPECT_EQ(Sharer, (TArrayofInteger{1, 2}));

  // Tail is a handle of its own on the three elements, so they remain readable while Arr grows to
  // six.
  ConcatArrays(Arr, Arr);
  EXPECT_EQ(Arr, (TArrayofInteger{1, 2, 3, 1, 2, 3}));
}

TEST(ConcatArrays, GridAppendsTheRowsThemselves) {
  TTwoDArrayOfAnsiString Grid{Row({u"a"})};
  TTwoDArrayOfAnsiString Tail{Row({u"b"})};
  ConcatArrays(Grid, Tail);
  // Row 1 of Grid and row 0 of Tail are the same row buffer, so a write through one is seen
  // through the other.
  Grid[1][0] = A(u"B");
  EXPECT_EQ(Tail[0][0], A(u"B"));
}

TEST(ConcatArraysTo, ReturnsANewArrayAndChangesNeitherArgument) {
  const TArrayOfReal First{1.5, 2.5};
  const TArrayOfReal Second{3.5};
  EXPECT_EQ(ConcatArraysTo(First, Second), (TArrayOfReal{1.5, 2.5, 3.5}));
  // Joining with an empty array must still give a new buffer; the write to OnlyFirst below would
  // otherwise change First.
  TArrayOfReal OnlyFirst = ConcatArraysTo(First, TArrayOfReal());
  EXPECT_EQ(OnlyFirst, First);
  OnlyFirst[0] = 0;
  EXPECT_EQ(First[0], 1.5);
  EXPECT_EQ(ConcatArraysTo(TArrayOfReal(), Second), Second);
  EXPECT_EQ(First.Length(), 2);
  EXPECT_EQ(Second.Length(), 1);
}

TEST(ConcatTwoDArrayInX, PadsLeftRowsAndFillsAddedRows) {
  TTwoDArrayOfAnsiString Left{Row({u"a"})};
  const TTwoDArrayOfAnsiString Right{Row({u"x"}), Row({u"y"})};
  const TArrayOfAnsiStrings Filler = Row({u"f"});
  // Left's own row grows from 1 cell to 3 with "-" and then takes "x". The added row starts from
  // the filler, and its two extra cells stay empty because PadText applies to original rows only.
  ConcatTwoDArrayInX(Left, Right, 3, false, Filler, u"-");
  EXPECT_EQ(Texts(Left), (TGrid{{u"a", u"-", u"-", u"x"}, {u"f", u"", u"", u"y"}}));
  EXPECT_EQ(Texts(Right), (TGrid{{u"x"}, {u"y"}}));
  EXPECT_EQ(Filler, Row({u"f"}));
}

TEST(ConcatTwoDArrayInX, UsesTheFillerWhereRightHasNoRow) {
  TTwoDArrayOfAnsiString Left{Row({u"a"}), Row({u"b"})};
  // Right has no row 1, so the filler's cell is appended to "b" in its place.
  ConcatTwoDArrayInX(Left, TTwoDArrayOfAnsiString{Row({u"x"})}, 1, false, Row({u"f"}), u"");
  EXPECT_EQ(Texts(Left), (TGrid{{u"a", u"x"}, {u"b", u"f"}}));
}

TEST(ConcatTwoDArrayInX, WidthCutAndTheLargeWidthFallback) {
  // With Width 3, five cells stay five unless Cut is set. Width 9999 is still honoured while 10000
  // falls back to 20, and Width 0 empties the left part only with Cut.
  struct TCase {
    int Width;
    bool Cut;
    int LeftCells;
    int Expected;  // cells before the right row's one cell
  } Cases[] = {{3, false, 5, 5},       {3, true, 5, 3}, {10000, false, 2, 20},
               {9999, false, 2, 9999}, {0, true, 2, 0}, {0, false, 2, 2}};
  for (const TCase& Case : Cases) {
    TArrayOfAnsiStrings LeftRow;
    LeftRow.SetLength(Case.LeftCells);
    TTwoDArrayOfAnsiString Left{LeftRow};
    ConcatTwoDArrayInX(Left, TTwoDArrayOfAnsiString{Row({u"r"})}, Case.Width, Case.Cut,
                       TArrayOfAnsiStrings(), u"");
    ASSERT_EQ(Left[0].Length(), Case.Expected + 1) << Case.Width << " " << Case.Cut;
    EXPECT_EQ(Left[0][Case.Expected], A(u"r"));
    EXPECT_EQ(LeftRow.Length(), Case.LeftCells);  // the caller's row handle keeps its cells
  }
}

TEST(ConcatTwoDArrayInX, NegativeWidthRaisesAndChangesNothing) {
  TTwoDArrayOfAnsiString Left{Row({u"a"})};
  // Left is also passed as Right, so the width has to be rejected before any row is touched.
  EXPECT_THROW(ConcatTwoDArrayInX(Left, Left, -1, true, Row({u"f"}), u"-"), Platform::ERangeError);
  EXPECT_EQ(Texts(Left), (TGrid{{u"a"}}));
}

TEST(ConcatTwoDArrayInX, LeftPassedAsRightAndFillerDoesNotReshapeThem) {
  TTwoDArrayOfAnsiString Left{Row({u"a", u"b"})};
  TTwoDArrayOfAnsiString Same = Left;
  // Same shares its row with Left. If lengthening Left's row to 3 cells also reached Same, three
  // cells would be appended instead of "a" and "b".
  ConcatTwoDArrayInX(Left, Same, 3, false, Same[0], u"");
  EXPECT_EQ(Texts(Left), (TGrid{{u"a", u"b", u"", u"a", u"b"}}));
  EXPECT_EQ(Texts(Same), (TGrid{{u"a", u"b"}}));
}

TEST(TransposeArray, ShortRowsGiveEmptyValues) {
  EXPECT_EQ(TransposeArray(TTwoDArrayofInteger{{1, 2, 3}, {4}}),
            (TTwoDArrayofInteger{{1, 4}, {2, 0}, {3, 0}}));
  // A grid without rows still gives one row, with no cells; two empty rows give one row of two
  // zeros.
  TTwoDArrayofInteger FromEmpty = TransposeArray(TTwoDArrayofInteger());
  ASSERT_EQ(FromEmpty.Length(), 1);
  EXPECT_TRUE(FromEmpty[0].IsEmpty());
  EXPECT_EQ(TransposeArray(TTwoDArrayofInteger{{}, {}}), (TTwoDArrayofInteger{{0, 0}}));

  TObject O;
  EXPECT_EQ(TransposeArray(TTwoDArrayofObjects{{&O}, {}}), (TTwoDArrayofObjects{{&O, nullptr}}));
}

TEST(TransposeArray, UnicodeFormGivesByteStrings) {
  // U+00FC and U+00DF fit in a byte and survive. U+20AC does not, and it empties the whole text,
  // the "5" included.
  TTwoDArrayOfAnsiString Result =
      TransposeArray(TTwoDArrayOfUnicodeString{{u"Gr\u00fc\u00dfe", u"\u20ac5"}});
  EXPECT_EQ(Texts(Result), (TGrid{{u"Gr\u00fc\u00dfe"}, {u""}}));
}

TEST(SetAllSameLength, EvensOutRowsWithNilCells) {
  TObject O;
  TTwoDArrayofObjects Grid{{&O}, {&O, &O, &O}, {}};
  SetAllSameLength(Grid);
  EXPECT_EQ(Grid, (TTwoDArrayofObjects{
                      {&O, nullptr, nullptr}, {&O, &O, &O}, {nullptr, nullptr, nullptr}}));

  TTwoDArrayofObjects One{{&O}};
  SetAllSameLength(One);
  EXPECT_EQ(One, (TTwoDArrayofObjects{{&O}}));

  TTwoDArrayofObjects Fixed{{&O}, {&O, &O, &O, &O}};
  // LastIndex is an index, not a count: 2 means three cells, so the first row grows from 1 and the
  // second is cut from 4.
  SetAllSameLength(Fixed, 2);
  EXPECT_EQ(Fixed, (TTwoDArrayofObjects{{&O, nullptr, nullptr}, {&O, &O, &O}}));
  SetAllSameLength(Fixed, -1);
  EXPECT_EQ(Fixed, (TTwoDArrayofObjects{{}, {}}));
  EXPECT_THROW(SetAllSameLength(Fixed, -2), Platform::ERangeError);
  // LastIndex + 1 would not fit in 32 signed bits here.
  EXPECT_THROW(SetAllSameLength(Fixed, 2147483647), Platform::ERangeError);
  EXPECT_EQ(Fixed, (TTwoDArrayofObjects{{}, {}}));
}

TEST(NextColVacant, FindsTheFirstVacantIndexFromTheStart) {
  TObject O1, O2, O3;
  EXPECT_EQ(NextColVacant(TArrayofObjects{&O1, nullptr, &O3}, 0), 1);
  EXPECT_EQ(NextColVacant(TArrayofObjects{&O1, &O2}, 0), 2);
  // A start past the end comes back unchanged, 5 and not the length 1.
  EXPECT_EQ(NextColVacant(TArrayofObjects{&O1}, 5), 5);
  EXPECT_EQ(NextColVacant(TArrayofObjects{nullptr, &O2}, -3), 0);
  EXPECT_EQ(NextColVacant(Row({u"a", u"", u"b"}), 2), 3);
  EXPECT_EQ(NextColVacant(TArrayOfUnicodeStrings{u"a", u"", u"b"}, 1), 1);
}

TEST(NextColBlkVacant, FindsAColumnVacantInEveryRowOfTheRange) {
  TObject O;
  // Column 0 is taken in row 0 and column 1 is vacant in both rows. Column 2 is taken in row 0 but
  // lies beyond row 1, where it counts as vacant.
  const TTwoDArrayofObjects Grid{{&O, nullptr, &O}, {nullptr, nullptr}};
  EXPECT_EQ(NextColBlkVacant(Grid, 0, 0, 1), 1);
  EXPECT_EQ(NextColBlkVacant(Grid, 0, 0, -1), 1);
  // Column 2 is taken in row 0, so the answer is 3, a column beyond every row.
  EXPECT_EQ(NextColBlkVacant(Grid, 2, 0, 1), 3);
  EXPECT_EQ(NextColBlkVacant(Grid, 0, 1, 1), 0);
  EXPECT_EQ(NextColBlkVacant(Grid, 0, 0, 7), 1);
  EXPECT_EQ(NextColBlkVacant(TTwoDArrayofObjects(), -4, 0, 3), 0);
  EXPECT_EQ(NextColBlkVacant(TTwoDArrayofObjects(), 6, -1, -1), 6);
  EXPECT_EQ(NextColBlkVacant(Grid, 0, 5, 9), 0);  // first row past the last: no rows
  // Each column is blocked by a different row, so the first column vacant in both is 2, just past
  // the cells.
  EXPECT_EQ(NextColBlkVacant(TTwoDArrayOfAnsiString{Row({u"a", u""}), Row({u"", u"b"})}, 0, 0, 1),
            2);
}

}  // namespace
}  // namespace Rowmill
