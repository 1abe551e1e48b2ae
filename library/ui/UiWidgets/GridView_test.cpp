#include "UiWidgets/GridView.h"

#include <QHeaderView>
#include <QItemSelectionModel>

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

}  // namespace
}  // namespace UiWidgets
