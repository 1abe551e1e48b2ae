/*
 * Checks the cell comparison alone, then header clicks on a small grid of names and sizes. The
 * fixture fills the grid through ArrayToTMSGrid and InsertHeaderRow, so the clicks run on a grid
 * built by the library's own routines. Each test sets the global format settings first, because
 * whether a cell reads as a number depends on the locale.
 */
#include "UiSeam/GridSort.h"

#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/FormatSettings.h"
#include "UiSeam/KvArrayToTMSGridUtils.h"
#include "UiSeam/UiSeamTestSupport.h"

namespace UiSeam {
namespace {

using Testing::TextRows;

// The comparison promises only a sign, not a size, so results are reduced to -1, 0 or 1.
int Sign(int Value) { return (Value > 0) - (Value < 0); }

TEST(CompareCellTexts, NumbersByValueBeforeTextsFoldedToOneCase) {
  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"en-US");
  struct TCase {
    const char16_t* Left;
    const char16_t* Right;
    int Expected;
  } Cases[] = {
      {u"9", u"10", -1},  {u"10", u"9", 1}, {u" 2.5", u"2.50", 0},     {u"-3", u"2", -1},
      {u"10", u"1a", -1}, {u"1a", u"9", 1}, {u"apple", u"Banana", -1}, {u"B", u"b", -1},
      {u"b", u"b", 0},    {u"", u"a", -1},
  };
  // The pair "1a" and "9" shows the rule for mixed cells: as texts "1a" would come first, but the
  // number 9 goes ahead of it.
  for (const TCase& Case : Cases)
    EXPECT_EQ(Sign(CompareCellTexts(Case.Left, Case.Right)), Case.Expected)
        << std::string(Case.Left, Case.Left + std::char_traits<char16_t>::length(Case.Left));
}

// Name, size, and an object per row, under a header row.
struct TSortFixture {
  // The grid's cells point at these markers, so the two are kept together for the whole test.
  Testing::TMarkers M;
  GridModel Grid{1, 1};
  TSortFixture() {
    ArrayToTMSGrid(&Grid, TextRows({{"pear", "10"}, {"fig", "9"}, {"pear", "2"}, {"apple", "9"}}),
                   Rowmill::TArrayofObjects{&M.A, &M.B, &M.C, &M.D});
    // The header goes in after the data, which moves to rows 1 to 4. Passing true also turns
    // single-column sorting off, which the tie-break test relies on.
    InsertHeaderRow(&Grid, "Name:Size", ':', true);
  }
  std::vector<std::u16string> Column(int Col) const {
    std::vector<std::u16string> Texts;
    for (int Row = Grid.FixedRows(); Row < Grid.RowCount(); ++Row)
      Texts.push_back(Grid.Cell(Col, Row));
    return Texts;
  }
  std::vector<Platform::TObject*> Objects() const {
    std::vector<Platform::TObject*> Found;
    for (int Row = Grid.FixedRows(); Row < Grid.RowCount(); ++Row)
      Found.push_back(Grid.Object(1, Row));
    return Found;
  }
};

using Names = std::vector<std::u16string>;

TEST(SortByHeaderClick, TheClickedColumnLeadsAndEarlierClicksBreakTies) {
  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"en-US");
  TSortFixture F;

  SortByHeaderClick(F.Grid, 1);
  EXPECT_EQ(F.Column(1), (Names{u"2", u"9", u"9", u"10"}));
  EXPECT_EQ(F.Column(0), (Names{u"pear", u"fig", u"apple", u"pear"}));  // equal sizes keep order

  // Column 0 now leads and column 1 follows, so the two pears are ordered 2 before 10 by the
  // earlier click.
  SortByHeaderClick(F.Grid, 0);
  EXPECT_EQ(F.Column(0), (Names{u"apple", u"fig", u"pear", u"pear"}));
  EXPECT_EQ(F.Column(1), (Names{u"9", u"9", u"2", u"10"}));  // the pears by size
  EXPECT_EQ(F.Objects(), (std::vector<Platform::TObject*>{&F.M.D, &F.M.B, &F.M.C, &F.M.A}));
  EXPECT_EQ(F.Grid.SortKeys(), (std::vector<TSortKey>{{0, true}, {1, true}}));

  // Only the leading key is reversed; sizes still ascend within a name, so the pears stay 2, then
  // 10.
  SortByHeaderClick(F.Grid, 0);  // the same column again: descending, ties still by size
  EXPECT_EQ(F.Column(0), (Names{u"pear", u"pear", u"fig", u"apple"}));
  EXPECT_EQ(F.Column(1), (Names{u"2", u"10", u"9", u"9"}));
  EXPECT_EQ(F.Grid.Cell(0, 0), u"Name");  // the header row never moves
}

TEST(SortByHeaderClick, ASingleColumnGridForgetsEarlierClicks) {
  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"en-US");
  TSortFixture F;
  // This must follow the fixture's header insertion, which sets the flag to false.
  F.Grid.SetSortSingleColumn(true);
  SortByHeaderClick(F.Grid, 1);
  SortByHeaderClick(F.Grid, 0);
  EXPECT_EQ(F.Grid.SortKeys(), (std::vector<TSortKey>{{0, true}}));
  EXPECT_EQ(F.Column(0), (Names{u"apple", u"fig", u"pear", u"pear"}));
  EXPECT_THROW(SortByHeaderClick(F.Grid, 2), Platform::ERangeError);
}

}  // namespace
}  // namespace UiSeam
