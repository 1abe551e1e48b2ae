#include "UiWidgets/GridView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStringList>

#include <gtest/gtest.h>

#include "UiSeam/KvArrayToTMSGridUtils.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/GridTableModel.h"

namespace UiWidgets {
namespace {

TEST(GridView, ShowsFixedCellsAsHeadersAndTheSelectionsObject) {
  UiSeam::InstallHeadlessUi();
  Platform::TObject First, Second;
  GridView View;
  UiSeam::GridModel& Grid = View.Grid();
  {
    UiSeam::TGridUpdate Update(Grid);
    Grid.SetFixedCols(1);
    UiSeam::ArrayToTMSGrid(
        &Grid,
        Rowmill::TTwoDArrayOfAnsiString{Rowmill::TArrayOfAnsiStrings{"r1", "a", "b"},
                                        Rowmill::TArrayOfAnsiStrings{"r2", "c", "d"}},
        Rowmill::TArrayofObjects{&First, &Second});
    UiSeam::InsertHeaderRow(&Grid, "Row,Left,Right", ',', false);
  }
  View.show();

  const GridTableModel* Model = View.TableModel();
  ASSERT_EQ(Model->rowCount(), 2);
  ASSERT_EQ(Model->columnCount(), 2);
  EXPECT_EQ(Model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Right"));
  EXPECT_EQ(Model->headerData(1, Qt::Vertical).toString(), QStringLiteral("r2"));
  EXPECT_EQ(Model->data(Model->index(1, 0)).toString(), QStringLiteral("c"));
  EXPECT_EQ(Model->data(Model->index(1, 0), Qt::UserRole).value<Platform::TObject*>(), &Second);
  EXPECT_TRUE(View.horizontalHeader()->isVisible());
  EXPECT_TRUE(View.verticalHeader()->isVisible());
  EXPECT_EQ(View.columnWidth(0), Grid.ColWidth(1));

  // What the user selects is what the grid routines see.
  View.selectionModel()->select(Model->index(1, 1), QItemSelectionModel::ClearAndSelect);
  EXPECT_EQ(Grid.Selection().Left, 2);
  EXPECT_EQ(Grid.Selection().Top, 2);
  EXPECT_EQ(UiSeam::SelectedObject(&Grid), &Second);
  View.selectionModel()->clearSelection();
  EXPECT_EQ(UiSeam::SelectedObject(&Grid), nullptr);

  // The view keeps the grid's widths and follows a change of the column widths at once.
  EXPECT_EQ(Grid.Width(), View.width());
  EXPECT_EQ(Grid.ClientWidth(), View.viewport()->width());
  Grid.SetColWidth(2, 150);
  EXPECT_EQ(View.columnWidth(1), 150);
}

// The shown columns of a view: each caption (or "-" for a hidden column), then the columns'
// total width against the view's.
QStringList ShownColumns(const GridView& View) {
  QStringList Shown;
  int Width = 0;
  for (int Col = 0; Col < View.model()->columnCount(); ++Col) {
    if (View.isColumnHidden(Col)) {
      Shown << "-";
      continue;
    }
    const QString Caption = View.model()->headerData(Col, Qt::Horizontal).toString();
    const bool Fits =
        View.columnWidth(Col) >= View.horizontalHeader()->fontMetrics().horizontalAdvance(Caption);
    Shown << (Fits ? Caption : Caption + " cut");
    Width += View.columnWidth(Col);
  }
  Shown << (Width == View.viewport()->width() ? "fills" : QString::number(Width));
  return Shown;
}

TEST(GridView, CaptionsHiddenEmptyColumnsAndFillingTheWidthAreTheViewsAlone) {
  UiSeam::InstallHeadlessUi();
  GridView View;
  View.resize(500, 200);
  View.show();
  UiSeam::GridModel& Grid = View.Grid();
  {
    UiSeam::TGridUpdate Update(Grid);
    UiSeam::ArrayToTMSGrid(
        &Grid, Rowmill::TTwoDArrayOfAnsiString{Rowmill::TArrayOfAnsiStrings{"MAIN", "", "12", " "},
                                               Rowmill::TArrayOfAnsiStrings{"HIGH", "", "3", ""}});
    for (int Col = 0; Col < 4; ++Col) Grid.SetColWidth(Col, 20);
  }
  // A plain view shows the grid as it is.
  EXPECT_EQ(ShownColumns(View), (QStringList{"", "", "", "", "80"}));
  EXPECT_FALSE(View.horizontalHeader()->isVisible());

  View.SetColumnCaptions({"Street", "Location", "Number", "Notes"});
  View.SetHideEmptyColumns(true);
  View.SetFillWidth(true);
  EXPECT_TRUE(View.horizontalHeader()->isVisible());
  EXPECT_EQ(ShownColumns(View), (QStringList{"Street", "-", "Number", "-", "fills"}));
  // The grid keeps its columns and widths; a new size is filled again.
  EXPECT_EQ(Grid.ColCount(), 4);
  EXPECT_EQ(Grid.ColWidth(1), 20);
  View.resize(800, 200);
  EXPECT_EQ(ShownColumns(View), (QStringList{"Street", "-", "Number", "-", "fills"}));
  // A cell filled in shows its column again.
  Grid.SetCell(3, 1, u"gate code 12");
  Grid.Changed();
  EXPECT_EQ(ShownColumns(View), (QStringList{"Street", "-", "Number", "Notes", "fills"}));
}

}  // namespace
}  // namespace UiWidgets
