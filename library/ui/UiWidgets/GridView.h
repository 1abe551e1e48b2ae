#pragma once
// GridView: the grid window part every grid of the program uses, a QTableView over its own
// GridModel. The grid routines work on Grid(); the view follows each change at once: cells,
// column widths, which headers show and the sort indicator. The view measures texts for
// "size to contents" with its own fonts and keeps the grid's width (the view's, less a vertical
// scroll bar it shows), client width and selection up to date, so that the routines see what
// the user sees.
//
// A click on the header of a sortable grid sorts it (UiSeam/GridSort.h); a failure there is
// shown to the user, never thrown into the event loop.
// Owns its grid and table model. GUI thread only.

#include <QTableView>
#include <vector>

#include "UiSeam/GridModel.h"

namespace UiWidgets {

class GridTableModel;

class GridView : public QTableView {
  Q_OBJECT

 public:
  explicit GridView(QWidget* Parent = nullptr);
  ~GridView() override;

  UiSeam::GridModel& Grid() { return FGrid; }
  const UiSeam::GridModel& Grid() const { return FGrid; }
  GridTableModel* TableModel() const { return FTableModel; }

  // The width the columns take, with the frame and the vertical header: what the view needs
  // to show every column without scrolling.
  int ContentsWidth() const;

  // For a grid without fixed rows: captions shown above its columns (column I: Captions[I]),
  // each column at least as wide as its caption. The width that takes is taken from the last
  // column shown, as far as it has more than its own caption and cells need, so that columns
  // the grid fitted to its width still fit.
  void SetColumnCaptions(const QStringList& Captions);
  // Columns whose cells are all empty are not shown (the grid keeps them); their width goes to
  // the last column shown.
  void SetHideEmptyColumns(bool Hide);
  // The last column shown takes whatever width the others leave in the view, now and
  // whenever the view changes size (the grid's own widths stay as they are).
  void SetFillWidth(bool Fill);

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void GridChanged();
  void HeaderClicked(int Section);
  void SelectionToGrid();
  void WidthsToGrid();

  // The widths the view gives the data columns (hidden ones 0).
  std::vector<int> ShownWidths() const;
  void ApplyColumnWidths();

  UiSeam::GridModel FGrid;
  GridTableModel* FTableModel;  // owned as a child object
  bool FHideEmptyColumns = false;
  bool FFillWidth = false;
};

}  // namespace UiWidgets
