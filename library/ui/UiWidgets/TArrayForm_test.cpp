/*
 * Tests the array window through a small allocation table: its captions, cell texts, column
 * widths, clipboard copy, closing and sorting. Both tests get their window from
 * ShowAllocationTable and read results through the view's table model, which leaves the header out
 * of its row count. They install different services: the first needs the real Qt clipboard, the
 * second only needs the headless ones.
 */
#include "UiWidgets/TArrayForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <memory>

#include <gtest/gtest.h>

#include "UiSeam/UiServices.h"
#include "UiWidgets/GridTableModel.h"
#include "UiWidgets/GridView.h"
#include "UiWidgets/QtServices.h"
#include "UiWidgets/UiWidgetsTestSupport.h"

namespace UiWidgets {
namespace {

// Blocks of three sizes: allocation, total, used, empty.
Rowmill::TTwoDArrayofInteger AllocationTable() {
  // No column that a test sorts or compares starts in ascending order: the last one reads 1, 2, 0
  // and the first 64, 16, 32, so a sort that did nothing would show.
  return Rowmill::TTwoDArrayofInteger{Rowmill::TArrayofInteger{64, 2, 1, 1},
                                      Rowmill::TArrayofInteger{16, 5, 3, 2},
                                      Rowmill::TArrayofInteger{32, 8, 8, 0}};
}

// The window is made without an owner and closing does not free it, so the unique_ptr is its one
// owner.
std::unique_ptr<TArrayForm> ShowAllocationTable() {
  return std::unique_ptr<TArrayForm>(
      TArrayForm::CreatewithData(nullptr, u"Allocation Table", AllocationTable(),
                                 "Allocation:Total Blks:Used Blks:Empty Blks", ':'));
}

TEST(TArrayForm, ShowsTheCaptionsAndCopiesTheWholeGridToTheClipboard) {
  // Must come before the click on the copy button: the text is read back from QGuiApplication's
  // own clipboard.
  InstallQtUi();
  std::unique_ptr<TArrayForm> Form = ShowAllocationTable();
  ASSERT_TRUE(Form->isVisible());
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Allocation Table"));
  EXPECT_EQ(Form->BtnCopyAll->text(), QStringLiteral("BtnCopyAll"));

  const GridTableModel* Model = Form->AdvStringGrid1->TableModel();
  ASSERT_EQ(Model->columnCount(), 4);
  ASSERT_EQ(Model->rowCount(), 3);
  const QStringList Captions{"Allocation", "Total Blks", "Used Blks", "Empty Blks"};
  for (int Col = 0; Col < 4; ++Col)
    EXPECT_EQ(Model->headerData(Col, Qt::Horizontal).toString(), Captions[Col]);
  EXPECT_TRUE(Form->AdvStringGrid1->horizontalHeader()->isVisible());
  // Model row 2 is the third data row, {32, 8, 8, 0}, because the captions are header data and not
  // row 0.
  EXPECT_EQ(Model->data(Model->index(2, 1)).toString(), QStringLiteral("8"));
  // Sized to contents: a caption is never cut off.
  const QFontMetrics Metrics(Form->AdvStringGrid1->horizontalHeader()->font());
  for (int Col = 0; Col < 4; ++Col)
    EXPECT_GE(Form->AdvStringGrid1->columnWidth(Col), Metrics.horizontalAdvance(Captions[Col]));

  QTest::mouseClick(Form->BtnCopyAll, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("Allocation\tTotal Blks\tUsed Blks\tEmpty Blks\n"
                           "64\t2\t1\t1\n16\t5\t3\t2\n32\t8\t8\t0\n"));

  EXPECT_FALSE(Testing::SaveScreenshot(*Form, QStringLiteral("array_view")).isEmpty());

  // Closing only hides the window; its owner frees it.
  QPointer<TArrayForm> Watch(Form.get());
  // Running the posted deletions after the close gives a window that frees itself the chance to do
  // so; Watch would then be null.
  Form->close();
  Testing::RunPostedDeletes();
  ASSERT_FALSE(Watch.isNull());
  EXPECT_FALSE(Form->isVisible());
}

TEST(TArrayForm, AClickOnAColumnHeaderSortsTheRowsByIt) {
  UiSeam::InstallHeadlessUi();
  std::unique_ptr<TArrayForm> Form = ShowAllocationTable();
  QHeaderView* Header = Form->AdvStringGrid1->horizontalHeader();
  const QPoint OnEmpty(Header->sectionViewportPosition(3) + 4, Header->height() / 2);

  // The header view is a scroll area and takes its mouse input on the viewport, so both the target
  // and the point are the viewport's.
  QTest::mouseClick(Header->viewport(), Qt::LeftButton, {}, OnEmpty);
  const GridTableModel* Model = Form->AdvStringGrid1->TableModel();
  QStringList Empty, Allocation;
  for (int Row = 0; Row < 3; ++Row) {
    Empty << Model->data(Model->index(Row, 3)).toString();
    Allocation << Model->data(Model->index(Row, 0)).toString();
  }
  EXPECT_EQ(Empty, (QStringList{"0", "1", "2"}));
  // Whole rows move with the sorted column: empty counts 0, 1 and 2 belong to the blocks of 32, 64
  // and 16.
  EXPECT_EQ(Allocation, (QStringList{"32", "64", "16"}));
  EXPECT_TRUE(Header->isSortIndicatorShown());
  EXPECT_EQ(Header->sortIndicatorSection(), 3);
  // The caption row takes no part in the sort.
  EXPECT_EQ(Model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Allocation"));
}

}  // namespace
}  // namespace UiWidgets
