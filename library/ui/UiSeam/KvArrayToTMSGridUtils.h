#pragma once
// The grid routines the maintenance program's windows and the address dialogs share: fill a
// grid from a two-dimensional text array, add a header row, fit the columns to the grid's
// width, find the object behind the selection, and copy the grid as text.
//
// Each routine works on a GridModel and tells its view once, at its end. Pixel arithmetic is
// done in real numbers and truncated to whole pixels where a width is set, as the grids of
// the original windows did, so a layout comes out the same to the pixel.
//
// The routines never own or free the objects they put in cells. GUI thread only.

#include "Platform/TObject.h"
#include "Rowmill/ArrayTypes.h"
#include "UiSeam/GridModel.h"

namespace UiSeam {

// Fills the grid below its fixed rows: row i of Data into row FixedRows + i from column 0,
// every cell of that row carrying Objects[i] when Objects reaches that far (else no object).
// The column count grows to the longest row; cells past a short row's end are empty.
// No data leaves one empty row below the fixed rows. A nil Grid does nothing.
void ArrayToTMSGrid(GridModel* Grid, const Rowmill::TTwoDArrayOfAnsiString& Data,
                    const Rowmill::TArrayofObjects& Objects = {});

// Inserts a fixed header row below the existing fixed rows, its captions the fields of
// HeaderText split at Sep (quotes honoured, fields trimmed). Columns are added when there are
// more captions than columns; a row whose cells all carry one object gets it in the added
// columns too. Sortable shows the sort indicator and lets earlier sort columns break ties.
void InsertHeaderRow(GridModel* Grid, const Bytewell::AnsiString& HeaderText, char Sep,
                     bool Sortable);

// Widens the columns to the grid's width in one of six ways (Mode 0 to 5, see the .cpp);
// nothing when the columns already take more than the grid's width less 5. Index is the
// percentage cap of mode 4 and the column of mode 5 (ERangeError when not a column).
void FitColumns(GridModel* Grid, int Mode, int Index);

// The object behind the selection: the first cell with an object, row by row and left to
// right; else the object of column 0 in the selection's top row; else that of the selection's
// left column in row 0. Nil for a selection with a negative top or left.
Platform::TObject* SelectedObject(const GridModel* Grid);

// The sum of all column widths.
int TotalColWidths(const GridModel* Grid);

// When ColIndex exceeds RunningMax: RunningMax := ColIndex and the column count becomes
// ColIndex + 1.
void GrowColCount(GridModel* Grid, int ColIndex, int& RunningMax);

// The whole grid, fixed rows included, as lines of tab-separated cells, each line ended by a
// line break: what "copy all" puts on the clipboard.
UnicodeString GridAsText(const GridModel& Grid);

// The end of the grid unit: marks it finalized and frees its private sort list, reporting to
// the debug output when the list still held items. Called once at program end.
void FinalizeGridUtils();
bool GridUtilsFinalized();

}  // namespace UiSeam
