/*
 * Answers Qt's queries straight from the grid, adding the fixed counts to Qt's numbers: with one
 * fixed row and column, model cell 0, 0 is grid cell 1, 1. Header texts are joined from the fixed
 * cells, or come from the captions.
 */
#include "UiWidgets/GridTableModel.h"

#include <QStringList>
#include <algorithm>

#include "UiWidgets/QtText.h"

namespace UiWidgets {

GridTableModel::GridTableModel(UiSeam::GridModel& Grid, QObject* Parent)
    : QAbstractTableModel(Parent), FGrid(Grid) {}

int GridTableModel::rowCount(const QModelIndex& Parent) const {
  // Cells of a table have no children, and Qt expects 0 rows for a valid parent.
  if (Parent.isValid()) return 0;
  // Keeps the count from going negative when the grid has fewer rows than it fixes.
  return std::max(FGrid.RowCount() - FGrid.FixedRows(), 0);
}

int GridTableModel::columnCount(const QModelIndex& Parent) const {
  if (Parent.isValid()) return 0;
  return std::max(FGrid.ColCount() - FGrid.FixedCols(), 0);
}

QVariant GridTableModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid()) return {};
  const int Col = Index.column() + FGrid.FixedCols();
  const int Row = Index.row() + FGrid.FixedRows();
  switch (Role) {
    case Qt::DisplayRole:
      return ToQString(FGrid.Cell(Col, Row));
    case Qt::UserRole:
      return QVariant::fromValue(FGrid.Object(Col, Row));
    default:
      return {};
  }
}

QVariant GridTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole) return {};
  QStringList Texts;
  if (Orientation == Qt::Horizontal) {
    // Fixed rows take precedence over captions; a column beyond the last caption gets an empty
    // header.
    if (FGrid.FixedRows() == 0 && !FCaptions.isEmpty())
      return Section < FCaptions.size() ? FCaptions[Section] : QString();
    for (int Row = 0; Row < FGrid.FixedRows(); ++Row)
      Texts << ToQString(FGrid.Cell(Section + FGrid.FixedCols(), Row));
    return Texts.join(QLatin1Char('\n'));
  }
  for (int Col = 0; Col < FGrid.FixedCols(); ++Col)
    Texts << ToQString(FGrid.Cell(Col, Section + FGrid.FixedRows()));
  return Texts.join(QLatin1Char(' '));
}

void GridTableModel::Refresh() {
  // The grid has already changed by now, so nothing happens between the two calls; views read
  // everything again and lose their selection.
  beginResetModel();
  endResetModel();
}

}  // namespace UiWidgets
