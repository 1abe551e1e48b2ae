/*
 * Pins the layout arithmetic of the arrangement functions with worked numbers; no form or host is
 * involved, only rectangles in and rectangles out. Tiling goes from a number of forms to a grid
 * and then to cells filled row by row, and cascading goes from a step width to a staircase of
 * rectangles. A zero width or height in a cascade plan stands for a size the form keeps.
 */
#include "KVFormsUtil/FormArrangement.h"

#include <gtest/gtest.h>

namespace KVFormsUtil {
namespace {

// The counts sit on both sides of the grid changes: 4 still gives 2 × 2 while 5 gives three
// columns. From 26 on the grid drops back to 2 × 2.
TEST(FormArrangement, TileGridByNumberOfForms) {
  const struct {
    int Count;
    TTileGrid Grid;
  } Cases[] = {{1, {1, 1}},  {2, {1, 2}},  {3, {2, 2}},  {4, {2, 2}},  {5, {3, 2}},  {6, {3, 2}},
               {7, {3, 3}},  {9, {3, 3}},  {10, {4, 3}}, {12, {4, 3}}, {13, {4, 4}}, {16, {4, 4}},
               {17, {4, 5}}, {20, {4, 5}}, {21, {5, 5}}, {25, {5, 5}}, {26, {2, 2}}, {40, {2, 2}}};
  for (const auto& Case : Cases) {
    const TTileGrid Grid = TileGridFor(Case.Count);
    EXPECT_EQ(Grid.Columns, Case.Grid.Columns) << Case.Count << " forms";
    EXPECT_EQ(Grid.Rows, Case.Grid.Rows) << Case.Count << " forms";
  }
}

TEST(FormArrangement, FourFormsFillTheAreaTwoByTwo) {
  // The odd sizes show that the division drops its remainder: 1001 / 2 = 500 and 701 / 2 = 350.
  // The area's corner is added to each cell, so the second column starts at 10 + 500 = 510.
  const std::vector<TFormRect> Cells = TileCells({10, 20, 1001, 701}, 4);
  const std::vector<TFormRect> Expected = {
      {10, 20, 500, 350}, {510, 20, 500, 350}, {10, 370, 500, 350}, {510, 370, 500, 350}};
  EXPECT_EQ(Cells, Expected);
}

TEST(FormArrangement, FiveFormsGoThreeToARowAndTwentySixGoOnDownInQuarterCells) {
  const std::vector<TFormRect> Five = TileCells({0, 0, 900, 600}, 5);
  EXPECT_EQ(Five[2], (TFormRect{600, 0, 300, 300}));
  EXPECT_EQ(Five[3], (TFormRect{0, 300, 300, 300}));
  EXPECT_EQ(Five[4], (TFormRect{300, 300, 300, 300}));

  // With a 2 × 2 grid, cells past the fourth continue below the area: index 25 is row 12, column
  // 1, so its top is 12 × 400 = 4800.
  const std::vector<TFormRect> Many = TileCells({0, 0, 1000, 800}, 26);
  ASSERT_EQ(Many.size(), 26u);
  EXPECT_EQ(Many[4], (TFormRect{0, 800, 500, 400}));
  EXPECT_EQ(Many[25], (TFormRect{500, 4800, 500, 400}));
}

TEST(FormArrangement, CascadeStepRoundsHalvesToTheEvenNeighbour) {
  const struct {
    int Width;
    int N;
    int Step;
  } Cases[] = {{1000, 4, 12}, {1000, 5, 10}, {1400, 4, 18}, {1000, 3, 17},
               {1000, 0, 1},  {1000, -1, 1}, {1000, 1, 50}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(CascadeStep(Case.Width, Case.N), Case.Step) << Case.Width << "/" << Case.N;
  }
}

TEST(FormArrangement, CascadeOfFiveWithoutMainForm) {
  // Five forms make four steps, each 12 across and 30 down. The size gives up all four, 1000 - 48
  // = 952 and 700 - 120 = 580, so the last form still ends at the area's edge.
  const std::vector<TFormRect> Plan = CascadePlan({0, 0, 1000, 700}, 5, false, false, false);
  ASSERT_EQ(Plan.size(), 5u);
  for (int I = 0; I < 5; ++I) {
    EXPECT_EQ(Plan[I], (TFormRect{12 * I, 30 * I, 952, 700 - 120})) << I;
  }
}

TEST(FormArrangement, CascadeWithTileableMainFormStartsAtTheCorner) {
  const std::vector<TFormRect> Plan = CascadePlan({100, 50, 1000, 700}, 4, true, false, true);
  ASSERT_EQ(Plan.size(), 5u);
  // Four steps of 1000 / 2 / 4 / 10 = 12.5, rounded to 12; the height is kept.
  EXPECT_EQ(Plan[0], (TFormRect{100, 50, 952, 0}));
  // The main form adds a rectangle to the four, so the last one is four steps from the corner: 100
  // + 48 and 50 + 120.
  EXPECT_EQ(Plan[4], (TFormRect{148, 170, 952, 0}));
}

// A single form has no steps and gets the whole area. With no other forms, a tileable main form
// still gets one entry, here with both sizes kept.
TEST(FormArrangement, CascadeOfOneOrNoFormsIsHarmless) {
  EXPECT_EQ(CascadePlan({0, 0, 1000, 700}, 1, false, false, false),
            (std::vector<TFormRect>{{0, 0, 1000, 700}}));
  EXPECT_TRUE(CascadePlan({0, 0, 1000, 700}, 0, false, false, false).empty());
  EXPECT_EQ(CascadePlan({0, 0, 1000, 700}, 0, true, true, true),
            (std::vector<TFormRect>{{0, 0, 0, 0}}));
}

}  // namespace
}  // namespace KVFormsUtil
