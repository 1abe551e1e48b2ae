#include "UiWidgets/GridView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <algorithm>

#include "UiSeam/GridSort.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/GridTableModel.h"
#include "UiWidgets/Guarded.h"
#include "UiWidgets/QtText.h"

namespace UiWidgets {

GridView::GridView(QWidget* Parent)
    : QTableView(Parent), FTableModel(new GridTableModel(FGrid, this)) {
  setModel(FTableModel);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setMinimumSectionSize(0);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  FGrid.SetMeasure([this](const Platform::UnicodeString& Text, bool Fixed) {
    const QFontMetrics Metrics(Fixed ? horizontalHeader()->font() : font());
    return Metrics.horizontalAdvance(ToQString(Text));
  });
  FGrid.SetOnChanged([this] { GridChanged(); });
  ConnectGuarded(horizontalHeader(), &QHeaderView::sectionClicked, this,
                 [this](int Section) { HeaderClicked(Section); });
  ConnectGuarded(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                 [this] { SelectionToGrid(); });
  GridChanged();
  WidthsToGrid();
}

GridView::~GridView() {
  // The table model reads the grid, which goes before the view's children do: part them first.
  FGrid.SetOnChanged({});
  setModel(nullptr);
  delete FTableModel;
}

int GridView::ContentsWidth() const {
  int Width = 2 * frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
  for (int Col = FGrid.FixedCols(); Col < FGrid.ColCount(); ++Col) Width += FGrid.ColWidth(Col);
  return Width;
}

void GridView::resizeEvent(QResizeEvent* Event) {
  QTableView::resizeEvent(Event);
  WidthsToGrid();
}

void GridView::WidthsToGrid() {
  // The grid's width is what its columns may fill: the view less a vertical scroll bar it
  // shows (the viewport, its frame and the row headers).
  const int RowHeaders = verticalHeader()->isVisibleTo(this) ? verticalHeader()->width() : 0;
  FGrid.SetWidth(viewport()->width() + 2 * frameWidth() + RowHeaders);
  FGrid.SetClientWidth(viewport()->width());
}

void GridView::GridChanged() {
  FTableModel->Refresh();
  const int FixedCols = FGrid.FixedCols();
  for (int Col = FixedCols; Col < FGrid.ColCount(); ++Col)
    horizontalHeader()->resizeSection(Col - FixedCols, FGrid.ColWidth(Col));
  horizontalHeader()->setVisible(FGrid.FixedRows() > 0);
  int FixedWidth = 0;
  for (int Col = 0; Col < std::min(FixedCols, FGrid.ColCount()); ++Col)
    FixedWidth += FGrid.ColWidth(Col);
  verticalHeader()->setVisible(FixedCols > 0);
  if (FixedCols > 0) verticalHeader()->setFixedWidth(FixedWidth);
  // Multi-line headers when several rows are fixed.
  horizontalHeader()->setMinimumHeight(
      std::max(FGrid.FixedRows(), 1) * horizontalHeader()->fontMetrics().height() + 6);

  const auto& Keys = FGrid.SortKeys();
  horizontalHeader()->setSortIndicatorShown(FGrid.SortIndicator() && !Keys.empty());
  if (!Keys.empty() && Keys.front().Col >= FixedCols)
    horizontalHeader()->setSortIndicator(Keys.front().Col - FixedCols, Keys.front().Ascending
                                                                           ? Qt::AscendingOrder
                                                                           : Qt::DescendingOrder);
  SelectionToGrid();
}

void GridView::HeaderClicked(int Section) {
  if (!FGrid.SortIndicator()) return;
  UiSeam::SortByHeaderClick(FGrid, Section + FGrid.FixedCols());
}

void GridView::SelectionToGrid() {
  const QModelIndexList Selected = selectionModel()->selectedIndexes();
  if (Selected.isEmpty()) {
    FGrid.SetSelection({-1, -1, -1, -1});
    return;
  }
  UiSeam::TGridRect Rect{Selected.front().column(), Selected.front().row(),
                         Selected.front().column(), Selected.front().row()};
  for (const QModelIndex& Index : Selected) {
    Rect.Left = std::min(Rect.Left, Index.column());
    Rect.Right = std::max(Rect.Right, Index.column());
    Rect.Top = std::min(Rect.Top, Index.row());
    Rect.Bottom = std::max(Rect.Bottom, Index.row());
  }
  Rect.Left += FGrid.FixedCols();
  Rect.Right += FGrid.FixedCols();
  Rect.Top += FGrid.FixedRows();
  Rect.Bottom += FGrid.FixedRows();
  FGrid.SetSelection(Rect);
}

}  // namespace UiWidgets
