/*
 * Shows a grid in a Qt table and keeps the two in step both ways. A change in the grid comes
 * through its callback to GridChanged, which resets the table model, reapplies widths and headers
 * and then reports the selection back; header clicks, selections and resizes travel from the view
 * to the grid. ShownWidths works out what the columns get on screen and leaves the grid's own
 * widths alone. Qt counts from the first cell that is not fixed and the grid from its very first,
 * so crossings add or subtract the fixed counts.
 */
#include "UiWidgets/GridView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "UiSeam/GridSort.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/GridTableModel.h"
#include "UiWidgets/Guarded.h"
#include "UiWidgets/QtText.h"

namespace UiWidgets {

GridView::GridView(QWidget* Parent)
    : QTableView(Parent), FTableModel(new GridTableModel(FGrid, this)) {
  // Must come before the selection is connected below, because setting a model gives the view a
  // new selection model.
  setModel(FTableModel);
  // Keeps a selection to one block, which is all the grid's single rectangle can express.
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // Lets columns be as narrow as the grid says, where the style's minimum would widen them.
  horizontalHeader()->setMinimumSectionSize(0);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  // Measures in the font that will draw the text: the header's for fixed cells, the view's for the
  // others.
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
  // Deleting a child takes it off its parent's list, so the view does not delete it again.
  delete FTableModel;
}

// Adds up the grid's own column widths, both frame edges and the row headers when they are
// visible.
int GridView::ContentsWidth() const {
  int Width = 2 * frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
  for (int Col = FGrid.FixedCols(); Col < FGrid.ColCount(); ++Col) Width += FGrid.ColWidth(Col);
  return Width;
}

void GridView::resizeEvent(QResizeEvent* Event) {
  QTableView::resizeEvent(Event);
  WidthsToGrid();
  // Only a filling last column depends on the viewport's width; otherwise a resize leaves
  // ShownWidths' result as it was.
  if (FFillWidth) ApplyColumnWidths();
}

// A viewport of 300 with a frame of 1 and row headers of 40 gives a width of 342 and a client
// width of 300. isVisibleTo counts the row headers even while the view itself is not shown yet.
void GridView::WidthsToGrid() {
  // The grid's width is what its columns may fill: the view less a vertical scroll bar it
  // shows (the viewport, its frame and the row headers).
  const int RowHeaders = verticalHeader()->isVisibleTo(this) ? verticalHeader()->width() : 0;
  FGrid.SetWidth(viewport()->width() + 2 * frameWidth() + RowHeaders);
  FGrid.SetClientWidth(viewport()->width());
}

void GridView::SetColumnCaptions(const QStringList& Captions) {
  FTableModel->SetCaptions(Captions);
  // Captions decide both whether the header shows and how wide columns must be, so the whole view
  // is brought up to date.
  GridChanged();
}

void GridView::SetHideEmptyColumns(bool Hide) {
  FHideEmptyColumns = Hide;
  GridChanged();
}

// Starts from the grid's widths, drops empty columns, widens columns to their captions and lets
// the last shown column take up the difference. With widths 50, 40 and 60, a first caption needing
// 70 and an empty second column, Spare goes to -20 and then 20, and the result is 70, 0 and 80:
// still 150 in all.
std::vector<int> GridView::ShownWidths() const {
  const int FixedCols = FGrid.FixedCols();
  const int Count = std::max(FGrid.ColCount() - FixedCols, 0);
  std::vector<int> Widths(static_cast<std::size_t>(Count));
  for (int Col = 0; Col < Count; ++Col)
    Widths[static_cast<std::size_t>(Col)] = FGrid.ColWidth(Col + FixedCols);
  const QStringList& Captions = FTableModel->Captions();
  // The same condition under which the table model shows captions.
  const bool Captioned = FGrid.FixedRows() == 0 && !Captions.isEmpty();
  // A plain grid shows its own widths.
  if (!Captioned && !FHideEmptyColumns && !FFillWidth) return Widths;
  std::vector<int> Needs(static_cast<std::size_t>(Count), 0);
  const QFontMetrics Header(horizontalHeader()->font());
  const QFontMetrics Cells(font());
  // A caption needs its text and the header's margins; a cell its text and a little room.
  const int HeaderMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin) + 6;
  int Spare = 0;
  int Last = -1;
  for (int Col = 0; Col < Count; ++Col) {
    const auto At = static_cast<std::size_t>(Col);
    // A grid without data rows has no empty columns, or hiding would remove them all.
    bool Empty = FGrid.RowCount() > FGrid.FixedRows();
    for (int Row = FGrid.FixedRows(); Row < FGrid.RowCount(); ++Row) {
      // Trimmed, so a column holding only blanks counts as empty.
      const QString Text = ToQString(FGrid.Cell(Col + FixedCols, Row)).trimmed();
      if (!Text.isEmpty()) Empty = false;
      Needs[At] = std::max(Needs[At], Cells.horizontalAdvance(Text) + 8);
    }
    if (FHideEmptyColumns && Empty) {
      Spare += Widths[At];
      Widths[At] = 0;
      // Skips the update of Last, so a hidden column is not chosen to take up the spare width.
      continue;
    }
    if (Captioned && Col < Captions.size()) {
      const int Caption = Header.horizontalAdvance(Captions[Col]) + HeaderMargin;
      Needs[At] = std::max(Needs[At], Caption);
      if (Widths[At] < Caption) {
        Spare -= Caption - Widths[At];
        Widths[At] = Caption;
      }
    }
    Last = Col;
  }
  // Last is still -1 when no column is shown.
  if (Last >= 0) {
    const auto At = static_cast<std::size_t>(Last);
    if (FFillWidth) {
      int Others = 0;
      for (int Col = 0; Col < Last; ++Col) Others += Widths[static_cast<std::size_t>(Col)];
      // A viewport of 300 with 220 in the other columns leaves 80; if the last column needs more
      // it gets it, and the columns outgrow the viewport.
      Widths[At] = std::max(viewport()->width() - Others, Needs[At]);
    } else {
      // Spare can be negative after captions were widened, so the column's own need is the lower
      // bound.
      Widths[At] = std::max(Widths[At] + Spare, Needs[At]);
    }
  }
  return Widths;
}

void GridView::ApplyColumnWidths() {
  const int FixedCols = FGrid.FixedCols();
  const std::vector<int> Widths = ShownWidths();
  for (int Col = FixedCols; Col < FGrid.ColCount(); ++Col) {
    const int Width = Widths[static_cast<std::size_t>(Col - FixedCols)];
    // With hiding on, a column whose grid width is 0 is hidden as well; with it off, it stays as a
    // section of width 0.
    setColumnHidden(Col - FixedCols, Width == 0 && FHideEmptyColumns);
    horizontalHeader()->resizeSection(Col - FixedCols, Width);
  }
}

void GridView::SetFillWidth(bool Fill) {
  FFillWidth = Fill;
  ApplyColumnWidths();
}

void GridView::GridChanged() {
  // Comes first so that the header has sections for the new columns before their widths are
  // applied.
  FTableModel->Refresh();
  const int FixedCols = FGrid.FixedCols();
  ApplyColumnWidths();
  horizontalHeader()->setVisible(FGrid.FixedRows() > 0 || !FTableModel->Captions().isEmpty());
  int FixedWidth = 0;
  // The grid may have fewer columns than it fixes.
  for (int Col = 0; Col < std::min(FixedCols, FGrid.ColCount()); ++Col)
    FixedWidth += FGrid.ColWidth(Col);
  verticalHeader()->setVisible(FixedCols > 0);
  // The single row header stands in for all fixed columns, so it gets their widths together.
  if (FixedCols > 0) verticalHeader()->setFixedWidth(FixedWidth);
  // Multi-line headers when several rows are fixed.
  horizontalHeader()->setMinimumHeight(
      std::max(FGrid.FixedRows(), 1) * horizontalHeader()->fontMetrics().height() + 6);

  const auto& Keys = FGrid.SortKeys();
  horizontalHeader()->setSortIndicatorShown(FGrid.SortIndicator() && !Keys.empty());
  // Only the first sort key is shown, and a key in a fixed column has no header section to mark.
  // Grid column 3 with one fixed column is section 2.
  if (!Keys.empty() && Keys.front().Col >= FixedCols)
    horizontalHeader()->setSortIndicator(Keys.front().Col - FixedCols, Keys.front().Ascending
                                                                           ? Qt::AscendingOrder
                                                                           : Qt::DescendingOrder);
  // The model reset cleared the view's selection without a signal, so the grid has to be told
  // here.
  SelectionToGrid();
}

void GridView::HeaderClicked(int Section) {
  // Without a sort indicator the grid does not sort by clicks, though the header stays clickable.
  if (!FGrid.SortIndicator()) return;
  UiSeam::SortByHeaderClick(FGrid, Section + FGrid.FixedCols());
}

void GridView::SelectionToGrid() {
  const QModelIndexList Selected = selectionModel()->selectedIndexes();
  if (Selected.isEmpty()) {
    // All -1 stands for no selection; returning here keeps the fixed counts from being added to
    // it.
    FGrid.SetSelection({-1, -1, -1, -1});
    return;
  }
  // Grows from the first index to the smallest rectangle around all of them, so the order of the
  // list does not matter.
  UiSeam::TGridRect Rect{Selected.front().column(), Selected.front().row(),
                         Selected.front().column(), Selected.front().row()};
  for (const QModelIndex& Index : Selected) {
    Rect.Left = std::min(Rect.Left, Index.column());
    Rect.Right = std::max(Rect.Right, Index.column());
    Rect.Top = std::min(Rect.Top, Index.row());
    Rect.Bottom = std::max(Rect.Bottom, Index.row());
  }
  // Done once the rectangle is complete: model column 1, rows 0 to 2, with one fixed row and
  // column, becomes grid column 2, rows 1 to 3.
  Rect.Left += FGrid.FixedCols();
  Rect.Right += FGrid.FixedCols();
  Rect.Top += FGrid.FixedRows();
  Rect.Bottom += FGrid.FixedRows();
  FGrid.SetSelection(Rect);
}

}  // namespace UiWidgets
