/*
 * Keeps a grid's cells, column widths and fixed counts in step and reports changes to the view.
 * Each row holds exactly FColCount cells and FColWidths has one entry per column, so a routine
 * that alters the column count must touch all three. Changes end in Changed, which either calls
 * the view at once or leaves a mark for EndUpdate.
 */
#include "UiSeam/GridModel.h"

#include <algorithm>

#include "Platform/Exception.h"

namespace UiSeam {

namespace {

[[noreturn]] void ThrowRange() { throw Platform::ERangeError("Range check error"); }

// Cell returns a reference, so its answer for an outside position needs a text that outlives the
// call.
const UnicodeString EmptyText;

}  // namespace

// Columns are set before rows because new rows take their cell count from FColCount. Negative
// fixed counts become 0 here, whereas the setters raise on them.
GridModel::GridModel(int ColCount, int RowCount, int FixedCols, int FixedRows)
    : FColCount(0), FFixedCols(std::max(FixedCols, 0)), FFixedRows(std::max(FixedRows, 0)) {
  SetColCount(ColCount);
  SetRowCount(RowCount);
}

void GridModel::SetColCount(int Count) {
  if (Count < 0) ThrowRange();
  FColCount = Count;
  for (TRow& Row : FRows) Row.resize(static_cast<std::size_t>(Count));
  // Only added columns get the default; columns that remain keep their widths.
  FColWidths.resize(static_cast<std::size_t>(Count), DefaultColWidth);
  Changed();
}

void GridModel::SetRowCount(int Count) {
  if (Count < 0) ThrowRange();
  FRows.resize(static_cast<std::size_t>(Count), TRow(static_cast<std::size_t>(FColCount)));
  Changed();
}

void GridModel::SetFixedCols(int Count) {
  if (Count < 0) ThrowRange();
  FFixedCols = Count;
  Changed();
}

void GridModel::SetFixedRows(int Count) {
  if (Count < 0) ThrowRange();
  FFixedRows = Count;
  Changed();
}

// The checked way in for writes: it raises outside the table, while the readers return an empty
// result.
GridModel::TCell& GridModel::At(int Col, int Row) {
  if (Col < 0 || Col >= FColCount || Row < 0 || Row >= RowCount()) ThrowRange();
  return FRows[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Col)];
}

const UnicodeString& GridModel::Cell(int Col, int Row) const {
  if (Col < 0 || Col >= FColCount || Row < 0 || Row >= RowCount()) return EmptyText;
  return FRows[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Col)].Text;
}

void GridModel::SetCell(int Col, int Row, const UnicodeString& Text) {
  At(Col, Row).Text = Text;
  Changed();
}

Platform::TObject* GridModel::Object(int Col, int Row) const {
  if (Col < 0 || Col >= FColCount || Row < 0 || Row >= RowCount()) return nullptr;
  return FRows[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Col)].Object;
}

void GridModel::SetObject(int Col, int Row, Platform::TObject* Object) {
  At(Col, Row).Object = Object;
  Changed();
}

void GridModel::InsertRow(int At) {
  // RowCount itself is allowed and appends the row at the end.
  if (At < 0 || At > RowCount()) ThrowRange();
  FRows.insert(FRows.begin() + At, TRow(static_cast<std::size_t>(FColCount)));
  Changed();
}

void GridModel::InsertCol(int At, int Width) {
  if (At < 0 || At > FColCount) ThrowRange();
  for (TRow& Row : FRows) Row.insert(Row.begin() + At, TCell{});
  FColWidths.insert(FColWidths.begin() + At, Width);
  ++FColCount;
  Changed();
}

void GridModel::ClearNormalCells() {
  // When the fixed counts reach or exceed the table's size, the loops do not run and nothing is
  // cleared.
  for (int Row = FFixedRows; Row < RowCount(); ++Row)
    for (int Col = FFixedCols; Col < FColCount; ++Col)
      FRows[static_cast<std::size_t>(Row)][static_cast<std::size_t>(Col)] = TCell{};
  Changed();
}

void GridModel::ReorderRows(const std::vector<int>& Order) {
  // The fixed count may be larger than the table, and the minimum keeps Count from going negative.
  const int First = std::min(FFixedRows, RowCount());
  const int Count = RowCount() - First;
  if (static_cast<int>(Order.size()) != Count) ThrowRange();
  std::vector<bool> Seen(static_cast<std::size_t>(Count), false);
  std::vector<TRow> Moved;
  Moved.reserve(static_cast<std::size_t>(Count));
  for (int Old : Order) {
    // With the length already equal to Count, being in range and unrepeated is enough to make
    // Order a permutation.
    if (Old < 0 || Old >= Count || Seen[static_cast<std::size_t>(Old)]) ThrowRange();
    Seen[static_cast<std::size_t>(Old)] = true;
    // With one fixed row and Order {2, 0, 1}, old row 3 is taken first and becomes row 1. The rows
    // gather in Moved so that none is overwritten before it has been taken.
    Moved.push_back(std::move(FRows[static_cast<std::size_t>(First + Old)]));
  }
  std::move(Moved.begin(), Moved.end(), FRows.begin() + First);
  Changed();
}

int GridModel::ColWidth(int Col) const {
  if (Col < 0 || Col >= FColCount) ThrowRange();
  return FColWidths[static_cast<std::size_t>(Col)];
}

void GridModel::SetColWidth(int Col, int Width) {
  if (Col < 0 || Col >= FColCount) ThrowRange();
  FColWidths[static_cast<std::size_t>(Col)] = Width;
  Changed();
}

int GridModel::Measure(const UnicodeString& Text, bool Fixed) const {
  if (FMeasure) return FMeasure(Text, Fixed);
  return 8 * static_cast<int>(Text.size());
}

void GridModel::AutoSizeColumns(int Padding) {
  for (int Col = 0; Col < FColCount; ++Col) {
    int Widest = 0;
    for (int Row = 0; Row < RowCount(); ++Row)
      Widest = std::max(Widest, Measure(Cell(Col, Row), Row < FFixedRows || Col < FFixedCols));
    // Without a measure callback, a widest text of 5 characters and a padding of 8 give 5 * 8 + 8
    // = 48 pixels.
    FColWidths[static_cast<std::size_t>(Col)] = Widest + Padding;
  }
  Changed();
}

void GridModel::SetSortIndicator(bool Show) {
  FSortIndicator = Show;
  Changed();
}

void GridModel::EndUpdate() {
  // Updates nest, and only the outermost end reports, and only if something changed. An end
  // without a begin is ignored.
  if (FUpdating > 0 && --FUpdating == 0 && FChangedInUpdate) {
    // Cleared before the callback, so an update begun inside it starts with no change marked.
    FChangedInUpdate = false;
    if (FOnChanged) FOnChanged();
  }
}

void GridModel::Changed() {
  if (FUpdating > 0) {
    FChangedInUpdate = true;
    return;
  }
  if (FOnChanged) FOnChanged();
}

}  // namespace UiSeam
