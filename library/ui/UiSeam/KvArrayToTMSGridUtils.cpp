#include "UiSeam/KvArrayToTMSGridUtils.h"

#include <algorithm>
#include <cmath>

#include "Platform/Exception.h"
#include "Textloom/FieldArrays.h"
#include "UiSeam/GridSortList.h"

namespace UiSeam {

namespace {

// Truncation towards zero, as a pixel width is made whole.
int Trunc(double Value) { return static_cast<int>(std::trunc(Value)); }

void SetLastColWider(GridModel& Grid, int By) {
  const int Last = Grid.ColCount() - 1;
  if (Last >= 0) Grid.SetColWidth(Last, Grid.ColWidth(Last) + By);
}

// Mode 3: the last column takes what is left of the grid's width, less 5.
void FitLastColumn(GridModel& Grid) {
  SetLastColWider(Grid, Grid.Width() - TotalColWidths(&Grid) - 5);
}

}  // namespace

void ArrayToTMSGrid(GridModel* Grid, const Rowmill::TTwoDArrayOfAnsiString& Data,
                    const Rowmill::TArrayofObjects& Objects) {
  if (!Grid) return;
  TGridUpdate Update(*Grid);
  Grid->ClearNormalCells();
  const int Fixed = Grid->FixedRows();
  if (Data.Length() == 0) {
    Grid->SetRowCount(Fixed + 1);
    for (int Col = 0; Col < std::min(Grid->FixedCols(), Grid->ColCount()); ++Col)
      Grid->SetCell(Col, Fixed, u"");
    return;
  }
  Grid->SetRowCount(Data.Length() + Fixed);
  int RunningMax = 0;
  for (int I = 0; I < Data.Length(); ++I) {
    const Rowmill::TArrayOfAnsiStrings& Row = Data[I];
    GrowColCount(Grid, Row.High(), RunningMax);
    Platform::TObject* Object = I < Objects.Length() ? Objects[I] : nullptr;
    // Up to the running maximum, but never past the grid's own columns: a grid wider than
    // every row so far keeps its count and its extra columns are left empty.
    const int LastCol = std::min(RunningMax, Grid->ColCount() - 1);
    for (int J = 0; J <= LastCol; ++J) {
      Grid->SetCell(J, Fixed + I, J < Row.Length() ? UnicodeString(Row[J]) : UnicodeString());
      Grid->SetObject(J, Fixed + I, Object);
    }
  }
}

void InsertHeaderRow(GridModel* Grid, const Bytewell::AnsiString& HeaderText, char Sep,
                     bool Sortable) {
  if (!Grid) return;
  TGridUpdate Update(*Grid);
  Rowmill::TArrayOfAnsiStrings Fields;
  Textloom::GetFields(Fields, HeaderText, Bytewell::AnsiChar(Sep), true, true);
  const int OldColCount = Grid->ColCount();
  if (OldColCount < Fields.Length()) Grid->SetColCount(Fields.Length());

  const int HeaderRow = std::min(Grid->FixedRows(), Grid->RowCount());
  Grid->InsertRow(HeaderRow);
  for (int Col = 0; Col < Fields.Length(); ++Col)
    Grid->SetCell(Col, HeaderRow, UnicodeString(Fields[Col]));
  Grid->SetFixedRows(HeaderRow + 1);

  if (Sortable) {
    Grid->SetSortIndicator(true);
    Grid->SetSortSingleColumn(false);
  }

  if (Grid->ColCount() > OldColCount && OldColCount > 0) {
    for (int Row = HeaderRow + 1; Row < Grid->RowCount(); ++Row) {
      Platform::TObject* First = Grid->Object(0, Row);
      bool Same = true;
      for (int Col = 1; Col < OldColCount && Same; ++Col) Same = Grid->Object(Col, Row) == First;
      if (!Same) continue;
      for (int Col = OldColCount; Col < Grid->ColCount(); ++Col) Grid->SetObject(Col, Row, First);
    }
  }
}

// Modes:
//   0  every column width x ((Width - 10) / total), then mode 3
//   1  when ClientWidth exceeds the total: a column added at the right, ClientWidth - total
//      wide, with the objects of the column before it
//   2  when ClientWidth exceeds the total: a column inserted at the left and one added at the
//      right, sharing the spare width (the left one half of it, truncated; the right one the
//      rest), both with the objects of the last column that held data
//   3  the last column grows by Width - total - 5
//   4  every column width x min(ClientWidth / total, 1 + Index / 100)
//   5  column Index grows by ClientWidth - total - 5
// A total of 0 scales nothing (there is nothing to scale), where the division would give no
// number at all.
void FitColumns(GridModel* Grid, int Mode, int Index) {
  if (!Grid) return;
  const int Total = TotalColWidths(Grid);
  if (Total > Grid->Width() - 5) return;
  TGridUpdate Update(*Grid);
  switch (Mode) {
    case 0:
      if (Total > 0) {
        const double Factor = (Grid->Width() - 10) / static_cast<double>(Total);
        for (int Col = 0; Col < Grid->ColCount(); ++Col)
          Grid->SetColWidth(Col, Trunc(Grid->ColWidth(Col) * Factor));
      }
      FitLastColumn(*Grid);
      break;
    case 1:
      if (Grid->ClientWidth() > Total) {
        const int Previous = Grid->ColCount() - 1;
        Grid->InsertCol(Grid->ColCount(), Grid->ClientWidth() - Total);
        for (int Row = 0; Row < Grid->RowCount() && Previous >= 0; ++Row)
          Grid->SetObject(Previous + 1, Row, Grid->Object(Previous, Row));
      }
      break;
    case 2:
      if (Grid->ClientWidth() > Total) {
        const int Spare = Grid->ClientWidth() - Total;
        const int LastData = Grid->ColCount() - 1;
        Grid->InsertCol(0, Spare / 2);
        Grid->InsertCol(Grid->ColCount(), Spare - Spare / 2);
        for (int Row = 0; Row < Grid->RowCount() && LastData >= 0; ++Row) {
          Platform::TObject* Object = Grid->Object(LastData + 1, Row);
          Grid->SetObject(0, Row, Object);
          Grid->SetObject(Grid->ColCount() - 1, Row, Object);
        }
      }
      break;
    case 3:
      FitLastColumn(*Grid);
      break;
    case 4:
      if (Total > 0) {
        const double Factor =
            std::min(Grid->ClientWidth() / static_cast<double>(Total), 1 + Index / 100.0);
        for (int Col = 0; Col < Grid->ColCount(); ++Col)
          Grid->SetColWidth(Col, Trunc(Grid->ColWidth(Col) * Factor));
      }
      break;
    case 5:
      Grid->SetColWidth(Index, Grid->ColWidth(Index) + Grid->ClientWidth() - Total - 5);
      break;
    default:
      break;
  }
  Grid->Changed();
}

Platform::TObject* SelectedObject(const GridModel* Grid) {
  if (!Grid) return nullptr;
  const TGridRect& Sel = Grid->Selection();
  if (Sel.Top < 0 || Sel.Left < 0) return nullptr;
  for (int Row = Sel.Top; Row <= Sel.Bottom && Row < Grid->RowCount(); ++Row)
    for (int Col = Sel.Left; Col <= Sel.Right && Col < Grid->ColCount(); ++Col)
      if (Platform::TObject* Object = Grid->Object(Col, Row)) return Object;
  if (Platform::TObject* Object = Grid->Object(0, Sel.Top)) return Object;
  return Grid->Object(Sel.Left, 0);
}

int TotalColWidths(const GridModel* Grid) {
  if (!Grid) return 0;
  int Total = 0;
  for (int Col = 0; Col < Grid->ColCount(); ++Col) Total += Grid->ColWidth(Col);
  return Total;
}

void GrowColCount(GridModel* Grid, int ColIndex, int& RunningMax) {
  if (ColIndex <= RunningMax) return;
  RunningMax = ColIndex;
  if (Grid) Grid->SetColCount(ColIndex + 1);
}

UnicodeString GridAsText(const GridModel& Grid) {
  UnicodeString Text;
  for (int Row = 0; Row < Grid.RowCount(); ++Row) {
    for (int Col = 0; Col < Grid.ColCount(); ++Col) {
      if (Col > 0) Text += u'\t';
      Text += Grid.Cell(Col, Row);
    }
    Text += Platform::sLineBreak;
  }
  return Text;
}

}  // namespace UiSeam
