#pragma once
// Helpers shared by the tests of the UI seam.

#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/TObject.h"
#include "Rowmill/ArrayTypes.h"
#include "UiSeam/GridModel.h"

namespace UiSeam::Testing {

// A text array of these rows, each a list of C strings.
inline Rowmill::TTwoDArrayOfAnsiString TextRows(
    std::initializer_list<std::initializer_list<const char*>> Rows) {
  std::vector<Rowmill::TArrayOfAnsiStrings> Built;
  for (auto Row : Rows) {
    std::vector<Bytewell::AnsiString> Cells;
    for (const char* Cell : Row) Cells.emplace_back(Cell);
    Built.emplace_back(std::move(Cells));
  }
  return Rowmill::TTwoDArrayOfAnsiString(std::move(Built));
}

// One row of the grid's texts, from column 0.
inline std::vector<std::u16string> RowTexts(const GridModel& Grid, int Row) {
  std::vector<std::u16string> Texts;
  for (int Col = 0; Col < Grid.ColCount(); ++Col) Texts.push_back(Grid.Cell(Col, Row));
  return Texts;
}

inline std::vector<int> ColWidths(const GridModel& Grid) {
  std::vector<int> Widths;
  for (int Col = 0; Col < Grid.ColCount(); ++Col) Widths.push_back(Grid.ColWidth(Col));
  return Widths;
}

// Objects that only need an identity.
struct TMarkers {
  Platform::TObject A, B, C, D;
};

}  // namespace UiSeam::Testing
