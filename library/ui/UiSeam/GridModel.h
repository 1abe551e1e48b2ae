#pragma once
// GridModel: the contents of a grid window, kept apart from any widget: a ColCount x RowCount
// table of cells, each with a text and one object reference, the fixed (header) rows at the
// top and fixed columns at the left, column widths in pixels, the grid's outer and client
// width, the selection, and whether the header sorts.
//
// Cells are addressed (Col, Row), column first, from 0; fixed rows and columns are ordinary
// cells that the view shows as headers. Reading a cell outside the table gives an empty text
// and no object; writing one raises Platform::ERangeError "Range check error".
//
// The model holds object references only: it never owns or frees the objects.
//
// A view learns of changes through the one change callback. Every change calls it, except
// inside an update (TGridUpdate), which calls it once at its end, so a routine that rewrites
// the whole grid costs the view one refresh. The widths of the grid itself (SetWidth,
// SetClientWidth) are the view's to set and call nothing.
//
// Column widths "to contents" are measured through a callback the view gives the model (its
// font metrics); without one every character counts 8 pixels.
//
// GUI thread only (or one thread at a time).

#include <functional>
#include <vector>

#include "Platform/PlatformText.h"
#include "Platform/TObject.h"

namespace UiSeam {

using Platform::UnicodeString;

struct TGridRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};

// One key of the current sort: a column and its direction.
struct TSortKey {
  int Col = 0;
  bool Ascending = true;
  friend bool operator==(const TSortKey&, const TSortKey&) = default;
};

// Pixel width of Text as the view would draw it; Fixed tells a header cell.
using TMeasureText = std::function<int(const UnicodeString& Text, bool Fixed)>;

class GridModel {
 public:
  static constexpr int DefaultColWidth = 64;

  GridModel(int ColCount = 1, int RowCount = 1, int FixedCols = 0, int FixedRows = 0);

  int ColCount() const { return FColCount; }
  int RowCount() const { return static_cast<int>(FRows.size()); }
  int FixedCols() const { return FFixedCols; }
  int FixedRows() const { return FFixedRows; }
  // New columns and rows are empty; new columns are DefaultColWidth wide. A count below 0
  // raises ERangeError.
  void SetColCount(int Count);
  void SetRowCount(int Count);
  void SetFixedCols(int Count);
  void SetFixedRows(int Count);

  const UnicodeString& Cell(int Col, int Row) const;
  void SetCell(int Col, int Row, const UnicodeString& Text);
  Platform::TObject* Object(int Col, int Row) const;
  void SetObject(int Col, int Row, Platform::TObject* Object);

  // An empty row inserted before row At (0 .. RowCount); rows from At on move down.
  void InsertRow(int At);
  // An empty column of Width pixels inserted before column At (0 .. ColCount).
  void InsertCol(int At, int Width = DefaultColWidth);
  // Empties the text and object of every cell outside the fixed rows and columns.
  void ClearNormalCells();
  // Puts the non-fixed rows in the order Order gives: Order[i] is the old index of the row
  // that becomes row FixedRows() + i; it must be a permutation of 0 .. RowCount-FixedRows-1.
  void ReorderRows(const std::vector<int>& Order);

  int ColWidth(int Col) const;
  void SetColWidth(int Col, int Width);
  // Each column as wide as its widest text (fixed rows included) plus Padding.
  void AutoSizeColumns(int Padding = 8);
  void SetMeasure(TMeasureText Measure) { FMeasure = std::move(Measure); }

  // The grid's outer width and the width inside its borders and scroll bar, in pixels.
  int Width() const { return FWidth; }
  int ClientWidth() const { return FClientWidth; }
  void SetWidth(int Width) { FWidth = Width; }
  void SetClientWidth(int Width) { FClientWidth = Width; }

  // The sortable header: whether its sort indicator shows (and clicks sort), and whether a
  // sort keeps only the clicked column or lets earlier sort columns break ties.
  bool SortIndicator() const { return FSortIndicator; }
  void SetSortIndicator(bool Show);
  bool SortSingleColumn() const { return FSortSingleColumn; }
  void SetSortSingleColumn(bool Single) { FSortSingleColumn = Single; }
  // The keys of the last sort, the clicked column first.
  const std::vector<TSortKey>& SortKeys() const { return FSortKeys; }
  void SetSortKeys(std::vector<TSortKey> Keys) { FSortKeys = std::move(Keys); }

  const TGridRect& Selection() const { return FSelection; }
  void SetSelection(const TGridRect& Selection) { FSelection = Selection; }

  // The change callback (see above); one per model.
  void SetOnChanged(std::function<void()> OnChanged) { FOnChanged = std::move(OnChanged); }
  void BeginUpdate() { ++FUpdating; }
  void EndUpdate();
  // Tells the view, unless an update is running.
  void Changed();

 private:
  struct TCell {
    UnicodeString Text;
    Platform::TObject* Object = nullptr;
  };
  using TRow = std::vector<TCell>;

  TCell& At(int Col, int Row);
  int Measure(const UnicodeString& Text, bool Fixed) const;

  int FColCount;
  std::vector<TRow> FRows;  // RowCount rows of ColCount cells
  std::vector<int> FColWidths;
  int FFixedCols;
  int FFixedRows;
  int FWidth = 0;
  int FClientWidth = 0;
  bool FSortIndicator = false;
  bool FSortSingleColumn = true;
  std::vector<TSortKey> FSortKeys;
  TGridRect FSelection;
  TMeasureText FMeasure;
  std::function<void()> FOnChanged;
  int FUpdating = 0;
  bool FChangedInUpdate = false;
};

// Begins an update of the grid and ends it when the scope ends.
class TGridUpdate {
 public:
  explicit TGridUpdate(GridModel& Grid) : FGrid(Grid) { FGrid.BeginUpdate(); }
  ~TGridUpdate() { FGrid.EndUpdate(); }
  TGridUpdate(const TGridUpdate&) = delete;
  TGridUpdate& operator=(const TGridUpdate&) = delete;

 private:
  GridModel& FGrid;
};

}  // namespace UiSeam
