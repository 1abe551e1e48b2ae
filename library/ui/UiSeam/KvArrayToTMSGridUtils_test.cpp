/*
 * Runs the shared grid routines on bare GridModel objects, with no window, and checks cells,
 * objects, widths and change notices afterwards. Objects are compared by address against a set of
 * markers, which must outlive the reads made through the grid. The tests build their own grids,
 * but the sort list and the finalized flag belong to the whole process, so the last test depends
 * on nobody having finalized the unit before it.
 */
#include "UiSeam/KvArrayToTMSGridUtils.h"

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "UiSeam/GridSortList.h"
#include "UiSeam/UiSeamTestSupport.h"

namespace UiSeam {
namespace {

using Testing::ColWidths;
using Testing::RowTexts;
using Testing::TextRows;
using Texts = std::vector<std::u16string>;

// The column count grows while rows are filled: row 0 needs one column, row 1 raises the running
// maximum to 2 and so the count to 3, and row 2, though shorter, is then filled up to column 2.
TEST(ArrayToTMSGrid, RowsOfDifferentLengthsFillEveryColumnAndCarryTheirRowsObject) {
  Testing::TMarkers M;
  GridModel Grid(1, 1);
  ArrayToTMSGrid(&Grid, TextRows({{"a"}, {"b", "c", "d"}, {"e", "f"}}),
                 Rowmill::TArrayofObjects{&M.A, &M.B});

  ASSERT_EQ(Grid.ColCount(), 3);
  ASSERT_EQ(Grid.RowCount(), 3);
  EXPECT_EQ(RowTexts(Grid, 0), (Texts{u"a", u"", u""}));
  EXPECT_EQ(RowTexts(Grid, 1), (Texts{u"b", u"c", u"d"}));
  EXPECT_EQ(RowTexts(Grid, 2), (Texts{u"e", u"f", u""}));
  // The first row was filled while the grid still had one column; the third row lies beyond
  // the object array.
  EXPECT_EQ(Grid.Object(0, 0), &M.A);
  for (int Col = 0; Col < 3; ++Col) {
    EXPECT_EQ(Grid.Object(Col, 1), &M.B);
    EXPECT_EQ(Grid.Object(Col, 2), nullptr);
  }
}

// One data row under one fixed row makes two rows. The single field reaches only column 0, so the
// old text and object in column 1 disappear through the clearing done before the fill, not by
// being overwritten.
TEST(ArrayToTMSGrid, FillsBelowTheFixedRowsAndClearsWhatWasThere) {
  Testing::TMarkers M;
  GridModel Grid(2, 4, 0, 1);
  Grid.SetCell(0, 0, u"Head");
  for (int Row = 1; Row < 4; ++Row) {
    Grid.SetCell(1, Row, u"old");
    Grid.SetObject(1, Row, &M.D);
  }
  ArrayToTMSGrid(&Grid, TextRows({{"x"}}));

  ASSERT_EQ(Grid.RowCount(), 2);
  EXPECT_EQ(RowTexts(Grid, 0), (Texts{u"Head", u""}));
  EXPECT_EQ(RowTexts(Grid, 1), (Texts{u"x", u""}));
  EXPECT_EQ(Grid.Object(1, 1), nullptr);
}

// The grid has a fixed column as well, so cell (0, 1) is emptied by the routine's own loop over
// the fixed columns. The fixed row on top keeps its texts.
TEST(ArrayToTMSGrid, AnEmptyArrayLeavesOneEmptyRowBelowTheFixedRow) {
  GridModel Grid(3, 5, 1, 1);
  for (int Row = 0; Row < 5; ++Row)
    for (int Col = 0; Col < 3; ++Col) Grid.SetCell(Col, Row, u"z");
  ArrayToTMSGrid(&Grid, {});

  ASSERT_EQ(Grid.RowCount(), 2);
  EXPECT_EQ(RowTexts(Grid, 0), (Texts{u"z", u"z", u"z"}));
  EXPECT_EQ(RowTexts(Grid, 1), (Texts{u"", u"", u""}));
  ArrayToTMSGrid(nullptr, TextRows({{"ignored"}}));
}

// The count is set, not just raised: index 4 passes the maximum of 3 and gives 5 columns, although
// the grid had 6.
TEST(GrowColCount, GrowsOnlyPastTheRunningMaximum) {
  GridModel Grid(6, 1);
  int RunningMax = 3;
  GrowColCount(&Grid, 2, RunningMax);
  EXPECT_EQ(RunningMax, 3);
  EXPECT_EQ(Grid.ColCount(), 6);
  GrowColCount(&Grid, 4, RunningMax);
  EXPECT_EQ(RunningMax, 4);
  EXPECT_EQ(Grid.ColCount(), 5);
}

// Two columns become four. The first data row has marker A in both old cells, so columns 2 and 3
// receive A; the second has B and C, so its new cells stay without an object.
TEST(InsertHeaderRow, BecomesTheFixedRowAndSpreadsARowsOnlyObjectIntoNewColumns) {
  Testing::TMarkers M;
  GridModel Grid(1, 1);
  ArrayToTMSGrid(&Grid, TextRows({{"16", "5"}, {"32", "7"}}), Rowmill::TArrayofObjects{&M.A, &M.B});
  // Row 1 is the second data row here, before the header is inserted; afterwards it is row 2.
  Grid.SetObject(1, 1, &M.C);  // the second row no longer carries one object

  InsertHeaderRow(&Grid, "Allocation:Total Blks:Used Blks:Empty Blks", ':', true);

  EXPECT_EQ(Grid.FixedRows(), 1);
  ASSERT_EQ(Grid.RowCount(), 3);
  EXPECT_EQ(RowTexts(Grid, 0), (Texts{u"Allocation", u"Total Blks", u"Used Blks", u"Empty Blks"}));
  EXPECT_EQ(RowTexts(Grid, 1), (Texts{u"16", u"5", u"", u""}));
  EXPECT_EQ(Grid.Object(2, 1), &M.A);
  EXPECT_EQ(Grid.Object(3, 1), &M.A);
  EXPECT_EQ(Grid.Object(2, 2), nullptr);
  EXPECT_EQ(Grid.Object(3, 2), nullptr);
  EXPECT_TRUE(Grid.SortIndicator());
  EXPECT_FALSE(Grid.SortSingleColumn());
}

// With one fixed row the header lands in row 1 and pushes the data to row 2. The quoted comma does
// not split its field, and three captions in four columns leave the last one empty. Without
// Sortable, both sort settings keep the values the grid started with.
TEST(InsertHeaderRow, GoesBelowExistingFixedRowsWithTrimmedQuotedFields) {
  GridModel Grid(4, 3, 0, 1);
  Grid.SetCell(0, 0, u"Top");
  Grid.SetCell(0, 1, u"data");
  InsertHeaderRow(&Grid, " Name ,\"Street, Town\", Code ", ',', false);

  EXPECT_EQ(Grid.FixedRows(), 2);
  ASSERT_EQ(Grid.RowCount(), 4);
  EXPECT_EQ(Grid.ColCount(), 4);
  EXPECT_EQ(Grid.Cell(0, 0), u"Top");
  EXPECT_EQ(RowTexts(Grid, 1), (Texts{u"Name", u"Street, Town", u"Code", u""}));
  EXPECT_EQ(Grid.Cell(0, 2), u"data");
  EXPECT_FALSE(Grid.SortIndicator());
  EXPECT_TRUE(Grid.SortSingleColumn());
}

// Three columns 50, 60 and 70 wide (180 in all) in a grid 400 wide with 380 inside.
GridModel FitGrid(Testing::TMarkers& M, int Width = 400, int ClientWidth = 380) {
  GridModel Grid(3, 2);
  Grid.SetColWidth(0, 50);
  Grid.SetColWidth(1, 60);
  Grid.SetColWidth(2, 70);
  Grid.SetWidth(Width);
  Grid.SetClientWidth(ClientWidth);
  Grid.SetObject(2, 0, &M.A);
  Grid.SetObject(2, 1, &M.B);
  return Grid;
}

// Mode 0 in numbers: the factor 390/180 gives 108, 130 and 151 after truncation, 389 in all, and
// the last column then grows by 400 - 389 - 5 = 6 to 157. In mode 4, Index 200 allows a factor of
// 3, so the smaller 380/180 decides.
TEST(FitColumns, EachModeWidensAsItSays) {
  struct TCase {
    int Mode;
    int Index;
    int ClientWidth;
    std::vector<int> Widths;
  } Cases[] = {
      {0, 0, 380, {108, 130, 157}},         // x 390/180, truncated; then the last takes the rest
      {1, 0, 380, {50, 60, 70, 200}},       // a new column of the spare client width
      {2, 0, 381, {100, 50, 60, 70, 101}},  // spare 201: half (truncated) left, the rest right
      {3, 0, 380, {50, 60, 285}},           // the last grows by 400 - 180 - 5
      {4, 50, 380, {75, 90, 105}},          // capped at 1 + 50/100
      {4, 200, 380, {105, 126, 147}},       // x 380/180, truncated
      {5, 1, 380, {50, 255, 70}},           // column 1 grows by 380 - 180 - 5
      {1, 0, 180, {50, 60, 70}},            // no spare client width: nothing
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << "mode " << Case.Mode << " index " << Case.Index);
    Testing::TMarkers M;
    // Fitting changes the widths and may add columns, so each case starts from a new grid.
    GridModel Grid = FitGrid(M, 400, Case.ClientWidth);
    FitColumns(&Grid, Case.Mode, Case.Index);
    EXPECT_EQ(ColWidths(Grid), Case.Widths);
  }
}

TEST(FitColumns, AddedColumnsTakeTheObjectsOfTheLastDataColumn) {
  Testing::TMarkers M;
  GridModel Right = FitGrid(M);
  FitColumns(&Right, 1, 0);
  EXPECT_EQ(Right.Object(3, 0), &M.A);
  EXPECT_EQ(Right.Object(3, 1), &M.B);

  GridModel Both = FitGrid(M);
  FitColumns(&Both, 2, 0);
  // The column inserted at the left moves the data to columns 1 to 3, so the last data column is
  // now 3 and the one added at the right is 4.
  for (int Col : {0, 3, 4}) {
    EXPECT_EQ(Both.Object(Col, 0), &M.A) << Col;
    EXPECT_EQ(Both.Object(Col, 1), &M.B) << Col;
  }
  EXPECT_EQ(Both.Object(1, 0), nullptr);
}

TEST(FitColumns, ColumnsAlreadyWiderThanTheGridStayAsTheyAre) {
  for (int Mode = 0; Mode <= 5; ++Mode) {
    Testing::TMarkers M;
    // The client width of 600 would leave room for every mode, so only the check against the
    // grid's own width can stop them.
    GridModel Grid = FitGrid(M, 184, 600);  // the total, 180, exceeds 184 - 5
    FitColumns(&Grid, Mode, 1);
    EXPECT_EQ(ColWidths(Grid), (std::vector<int>{50, 60, 70})) << "mode " << Mode;
  }
  Testing::TMarkers M;
  // The total of 180 equals 185 - 5 and passes the check. The factor 175/180 gives 48, 58 and 68,
  // 174 in all, and the last column grows by 6, which brings the total back to 180.
  GridModel Edge = FitGrid(M, 185, 185);  // exactly the width less 5: fitted
  FitColumns(&Edge, 0, 0);
  EXPECT_EQ(TotalColWidths(&Edge), 180);
}

TEST(FitColumns, ZeroWidthColumnsAndABadColumnIndex) {
  GridModel Grid(2, 1);
  Grid.SetColWidth(0, 0);
  Grid.SetColWidth(1, 0);
  Grid.SetWidth(100);
  Grid.SetClientWidth(90);
  // With a total of 0 the scaling is skipped, but the last column still takes 100 - 0 - 5 = 95.
  FitColumns(&Grid, 0, 0);
  EXPECT_EQ(ColWidths(Grid), (std::vector<int>{0, 95}));
  Grid.SetColWidth(1, 0);
  FitColumns(&Grid, 4, 0);
  EXPECT_EQ(ColWidths(Grid), (std::vector<int>{0, 0}));

  Testing::TMarkers M;
  GridModel Wide = FitGrid(M);
  // Index 3 is one past the last of the three columns.
  EXPECT_THROW(FitColumns(&Wide, 5, 3), Platform::ERangeError);
}

// Selections are written left, top, right, bottom, while the markers are placed by column, then
// row. Each marker answers one stage of the search, and a negative left or top ends it before any
// cell is read.
TEST(SelectedObject, SearchesTheSelectionThenTheTopRowsFirstColumnThenTheHeader) {
  Testing::TMarkers M;
  GridModel Grid(4, 4);
  Grid.SetObject(2, 1, &M.A);
  Grid.SetObject(1, 2, &M.B);
  Grid.SetObject(0, 3, &M.C);
  Grid.SetObject(3, 0, &M.D);
  struct TCase {
    TGridRect Selection;
    Platform::TObject* Expected;
  } Cases[] = {
      {{1, 1, 2, 2}, &M.A},  // row by row: (2,1) comes before (1,2)
      {{1, 2, 2, 2}, &M.B},  // the only object inside
      {{1, 3, 3, 3}, &M.C},  // none inside: column 0 of the top row
      {{3, 2, 3, 2}, &M.D},  // nor there: the left column in row 0
      {{-1, 1, 2, 2}, nullptr}, {{1, -1, 2, 2}, nullptr},
  };
  for (const TCase& Case : Cases) {
    Grid.SetSelection(Case.Selection);
    EXPECT_EQ(SelectedObject(&Grid), Case.Expected)
        << Case.Selection.Left << "," << Case.Selection.Top;
  }
  Grid.SetObject(3, 0, nullptr);  // now nothing anywhere
  Grid.SetSelection({3, 2, 3, 2});
  EXPECT_EQ(SelectedObject(&Grid), nullptr);
  EXPECT_EQ(SelectedObject(nullptr), nullptr);
}

// The short row still gets its tab, since every line spans all columns.
TEST(GridAsText, EveryRowAsTabSeparatedCells) {
  GridModel Grid(1, 1);
  ArrayToTMSGrid(&Grid, TextRows({{"1", "2"}, {"3"}}));
  InsertHeaderRow(&Grid, "A,B", ',', true);
  EXPECT_EQ(GridAsText(Grid), u"A\tB\n1\t2\n3\t\n");
}

// Each routine makes many changes to the grid, yet the count goes up by one per call.
TEST(GridRoutines, TellTheViewOnceEach) {
  GridModel Grid(1, 1);
  int Calls = 0;
  Grid.SetOnChanged([&Calls] { ++Calls; });
  ArrayToTMSGrid(&Grid, TextRows({{"1", "2", "3"}, {"4"}}));
  EXPECT_EQ(Calls, 1);
  InsertHeaderRow(&Grid, "a:b:c:d", ':', true);
  EXPECT_EQ(Calls, 2);
  // The width must leave room for the columns, because FitColumns returns without a notice when
  // they are already too wide.
  Grid.SetWidth(1000);
  FitColumns(&Grid, 0, 0);
  EXPECT_EQ(Calls, 3);
}

// The finalized flag is never set back, so no earlier test in the same process may call
// FinalizeGridUtils.
TEST(FinalizeGridUtils, ReportsASortListThatStillHoldsItems) {
  setenv("KV_DEBUG_OUTPUT", "1", 1);
  int Item = 0;
  // The list gets only the address of a local variable; a count above 0 is all the report needs.
  PrvtGlolbalListOfTKvTMSAssignSortList().Add(&Item);
  EXPECT_FALSE(GridUtilsFinalized());
  testing::internal::CaptureStderr();
  FinalizeGridUtils();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "PrvtGlolbalListOfTKvTMSAssignSortList.Count>0\n");
  EXPECT_TRUE(GridUtilsFinalized());

  // The list is gone: a second end, or an end with an empty list, says nothing.
  PrvtGlolbalListOfTKvTMSAssignSortList();
  // The call just above created a fresh list, so this end meets an existing but empty one.
  testing::internal::CaptureStderr();
  FinalizeGridUtils();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace UiSeam
