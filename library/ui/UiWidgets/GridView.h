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

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void GridChanged();
  void HeaderClicked(int Section);
  void SelectionToGrid();
  void WidthsToGrid();

  UiSeam::GridModel FGrid;
  GridTableModel* FTableModel;  // owned as a child object
};

}  // namespace UiWidgets
