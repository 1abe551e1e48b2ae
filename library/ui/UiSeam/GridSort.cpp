/*
 * Orders grid rows by the texts in their cells. A header click becomes a new key list, built from
 * the grid's remembered one, and SortRows checks it, sorts row indexes rather than rows, then
 * hands the finished order to the grid. The keys are stored back, so the next click builds on
 * them.
 */
#include "UiSeam/GridSort.h"

#include <algorithm>
#include <numeric>

#include "Platform/Exception.h"
#include "Platform/StrToFloat.h"

namespace UiSeam {

namespace {

bool ReadsAsNumber(const UnicodeString& Text, double& Value) {
  return Platform::TryStrToFloat(Platform::Trim(Text), Value);
}

}  // namespace

int CompareCellTexts(const UnicodeString& Left, const UnicodeString& Right) {
  double LeftValue = 0;
  double RightValue = 0;
  const bool LeftNumber = ReadsAsNumber(Left, LeftValue);
  const bool RightNumber = ReadsAsNumber(Right, RightValue);
  if (LeftNumber && RightNumber) return LeftValue < RightValue ? -1 : LeftValue > RightValue;
  if (LeftNumber != RightNumber) return LeftNumber ? -1 : 1;
  const int Folded = Platform::CompareText(Left, Right);
  // Texts equal but for case still get an order, so "B" and "b" never tie.
  return Folded != 0 ? Folded : Platform::CompareStr(Left, Right);
}

void SortRows(GridModel& Grid, const std::vector<TSortKey>& Keys) {
  // Every key is checked before anything changes, so a bad column leaves the grid untouched.
  for (const TSortKey& Key : Keys)
    if (Key.Col < 0 || Key.Col >= Grid.ColCount()) throw Platform::ERangeError("Range check error");
  // The minimum keeps the size of Order from going negative when there are fewer rows than fixed
  // rows.
  const int First = std::min(Grid.FixedRows(), Grid.RowCount());
  std::vector<int> Order(static_cast<std::size_t>(Grid.RowCount() - First));
  std::iota(Order.begin(), Order.end(), 0);
  std::stable_sort(Order.begin(), Order.end(), [&](int A, int B) {
    for (const TSortKey& Key : Keys) {
      const int Compared =
          CompareCellTexts(Grid.Cell(Key.Col, First + A), Grid.Cell(Key.Col, First + B));
      if (Compared != 0) return Key.Ascending ? Compared < 0 : Compared > 0;
    }
    return false;
  });
  TGridUpdate Update(Grid);
  Grid.ReorderRows(Order);
  Grid.SetSortKeys(Keys);
}

void SortByHeaderClick(GridModel& Grid, int Col) {
  if (Col < 0 || Col >= Grid.ColCount()) throw Platform::ERangeError("Range check error");
  std::vector<TSortKey> Keys = Grid.SortKeys();
  TSortKey Clicked{Col, true};
  // Only the leading key turns round; a column clicked earlier starts ascending again.
  if (!Keys.empty() && Keys.front().Col == Col) Clicked.Ascending = !Keys.front().Ascending;
  std::erase_if(Keys, [Col](const TSortKey& Key) { return Key.Col == Col; });
  Keys.insert(Keys.begin(), Clicked);
  // The clicked key is already in front, so this only ever shortens the list.
  if (Grid.SortSingleColumn()) Keys.resize(1);
  SortRows(Grid, Keys);
}

}  // namespace UiSeam
