// The main window on the offscreen platform, driven as a user would through scripted dialogs,
// on databases the engine made.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/ScopedEnvironment.h"
#include "Stowbench/Window/StowbenchWindowTestSupport.h"
#include "Stowbench/Window/TObjAnalyserForm.h"
#include "UiWidgets/GridView.h"
#include "UiWidgets/TArrayForm.h"
#include "UiWidgets/TDlgtVerifiyData.h"
#include "UiWidgets/TKVFormGeneralTextData.h"

namespace StowbenchTesting {
namespace {

// Drives the main window as a user would and compares what its widgets show with what the reader
// holds or with fixed texts. A test usually makes the database files, opens them through the
// scripted file dialog, then clicks, triggers or resizes, and reads the widgets back. The files
// must be in their wanted state before the opening, because the window shows what was read then; a
// later change to them needs a second opening. Windows that an action opens are reached through
// the form's LastTextView, LastAnalyser and LastAllocTable, which are checked for null before use.
TEST_F(FormStowbenchTest, TheFormHasItsButtonsAndViewMenu) {
  EXPECT_EQ(Form->windowTitle(), "FormStowbench");
  // No placeholder page before a database is open.
  EXPECT_EQ(Form->PgCntOtherIndexs->count(), 0);
  // Gathered into one list so that a failed comparison prints all the captions together, order
  // included.
  std::vector<QString> Captions;
  for (QPushButton* Button :
       {Form->BtnOpenDb, Form->BtnBackUp, Form->BtnPackDb, Form->BtnPrimeIndexReBuild,
        Form->BtnRegisterRepair, Form->BtnViewAllocTable, Form->BtnViewLog})
    Captions.push_back(Button->text());
  EXPECT_EQ(Captions, (std::vector<QString>{"Open New Db", "Create a BackUp", "Pack Database",
                                            "Prime Index ReBuild", "Repair Register", "Alloc Table",
                                            "View Log"}));
  // No database is open yet, so a click can reach each of these buttons' handlers in that state.
  for (QPushButton* Button :
       {Form->BtnOpenDb, Form->BtnBackUp, Form->BtnPackDb, Form->BtnPrimeIndexReBuild,
        Form->BtnRegisterRepair, Form->BtnViewAllocTable, Form->BtnViewLog})
    EXPECT_TRUE(Button->isEnabled()) << Button->text().toStdString();
  const QList<QAction*> Menus = Form->menuBar()->actions();
  ASSERT_EQ(Menus.size(), 1);
  EXPECT_EQ(Menus[0]->text(), "View");
  EXPECT_EQ(Form->ObjectbyId1->text(), "Object by Id");
  EXPECT_EQ(Form->ObjectbyLocation1->text(), "Object by Location");
  for (QPlainTextEdit* Memo : {Form->MmoIndex, Form->mmoDBase}) {
    EXPECT_TRUE(Memo->isReadOnly());
    EXPECT_EQ(Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    // QFont tells what was asked for and QFontInfo what the platform matched; either one being
    // fixed pitch is enough.
    EXPECT_TRUE(Memo->font().fixedPitch() || QFontInfo(Memo->font()).fixedPitch());
  }
}

TEST_F(FormStowbenchTest, OpeningADatabaseShowsWhatTheControllerRead) {
  // The number comes back below as the line count of the .VX0 tab.
  MakeDatabaseWithIndexes(40000);
  // Holder stays in scope to the end of the test, so record 3 is still locked while the opening
  // reads the index. Without it there would be no lock tab.
  auto Holder = HoldRecordLock(3);
  OpenThroughDialog();

  const Stowbench::TStowbenchReader& Reader = Form->Controller().Reader();
  EXPECT_EQ(Form->MmoIndex->toPlainText(), Joined(Reader.IndexLines()));
  EXPECT_EQ(Form->mmoDBase->toPlainText(), Joined(Reader.DataLines()));
  // The counts add up: 5 used and 3 released make the 8 entries.
  EXPECT_EQ(Form->LblPrimeIndex->text(), "PrimeIndex (8) Used (5) Released (3)");
  EXPECT_TRUE(Form->Panel1->isVisible());
  const QString LockTab = "Lock " + QString::number(Holder->ProcessLockID());
  EXPECT_EQ(TabCaptions(), (std::vector<QString>{".VX0", ".VX1", LockTab}));
  // An ASSERT, because the next line takes element 0 and must not run on an empty list.
  ASSERT_EQ(Reader.LockTabs().size(), 1u);
  EXPECT_EQ(TabText(2), Joined(Reader.LockTabs()[0].Lines));
  EXPECT_TRUE(TabText(2).startsWith("Index:3 OffSet = " + QString::number(OffsetOf(3))));
  // split keeps empty pieces, so a blank line at the end of a tab would be counted as well.
  EXPECT_EQ(TabText(1).split('\n').size(), 2);
  EXPECT_EQ(TabText(0).split('\n').size(), 40000);
  EXPECT_TRUE(Form->MmoIndex->toPlainText().contains("*"));
}

TEST_F(FormStowbenchTest, TheErrorsTabComesOnlyWithErrors) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  EXPECT_FALSE(TabCaptions().empty());
  // Looking at the first tab is enough, since Errors goes in front of the index tabs when it is
  // there.
  EXPECT_NE(TabCaptions()[0], "Errors");

  // A damaged zero flag before the third record (object 4: 1 is the control object, 3 deleted).
  DamageZeroFlag(4);
  // The damage was done to the file on disk, so the same window has to read the database again
  // before its tabs can change.
  OpenThroughDialog();
  ASSERT_FALSE(TabCaptions().empty());
  EXPECT_EQ(TabCaptions()[0], "Errors");
  EXPECT_TRUE(TabText(0).startsWith("Recovering Zero Flag at "));
}

TEST_F(FormStowbenchTest, AtItsFirstStartSizeEveryCaptionShowsInFull) {
  // No size is stored: two thirds of the screen, at least what the layout needs.
  QApplication::processEvents();
  const QSize Screen = Form->screen()->availableGeometry().size();
  // expandedTo takes the larger value for width and height separately, so one may come from the
  // screen and the other from the layout.
  EXPECT_EQ(Form->size(),
            QSize(Screen.width() * 2 / 3, Screen.height() * 2 / 3).expandedTo(Form->minimumSize()));
  EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(*Form), QStringList());

  MakeDatabaseWithIndexes();
  // The lock is taken before the opening so that the index memo holds a line with "Locked" when
  // its width is checked.
  auto Holder = HoldRecordLock(3);
  OpenThroughDialog();
  QApplication::processEvents();
  EXPECT_EQ(Form->windowTitle(), "FormStowbench - " + QString::fromStdString(Base()) + ".VDB");
  EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(*Form), QStringList());
  // Every line of the data memo, class name and all, and of the prime index, the locked
  // record's included, shows without scrolling sideways.
  EXPECT_TRUE(Form->MmoIndex->toPlainText().contains("Locked"));
  // A scroll bar whose maximum is 0 has nowhere to go: the longest line fits the viewport.
  EXPECT_EQ(Form->mmoDBase->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(Form->MmoIndex->horizontalScrollBar()->maximum(), 0);
  EXPECT_FALSE(UiWidgets::Testing::SaveScreenshot(*Form, "stowbench-window-first-start").isEmpty());
}

// Checks the size rule without a window. Each side is two thirds of the screen, rounded down, then
// raised to the minimum if smaller. For 1366 by 768 this gives 2732 / 3 = 910 and 512. For 800 by
// 600 the width 533 is raised to 730 while the height stays 400; for 640 by 400 both 426 and 266
// are raised.
TEST(FormStowbenchFirstStart, TakesTwoThirdsOfTheScreenButNeverLessThanTheLayoutNeeds) {
  const QSize Minimum(730, 300);
  for (const auto& [Screen, Size] : std::vector<std::pair<QSize, QSize>>{
           {QSize(1920, 1080), QSize(1280, 720)},
           {QSize(1366, 768), QSize(910, 512)},
           {QSize(800, 600), QSize(730, 400)},
           {QSize(640, 400), QSize(730, 300)},
       })
    EXPECT_EQ(StowbenchWindow::TFormStowbench::FirstStartSize(Screen, Minimum), Size)
        << Screen.width();
}

TEST_F(FormStowbenchTest, EachPaneHasALabelThatKeepsClearOfTheNextAtTheSmallestSize) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  // The label of a large database, at the smallest size the window takes.
  Form->LblPrimeIndex->setText("PrimeIndex (40008) Used (40006) Released (2)");
  // The long text is set after the opening, which writes this label itself, and before the
  // shrinking, so the layout is settled with it in place.
  Form->resize(Form->minimumSize());
  QApplication::processEvents();
  // Positions are mapped to the form because a widget's own x counts from its parent, and the
  // labels compared need not share one.
  const auto LeftOf = [this](const QWidget* Widget) {
    return Widget->mapTo(Form.get(), QPoint()).x();
  };
  // The end of the drawn text, not of the label: a label may be wider than its text, or narrower
  // and cut it off.
  const int End = LeftOf(Form->LblPrimeIndex) +
                  Form->LblPrimeIndex->fontMetrics().horizontalAdvance(Form->LblPrimeIndex->text());
  EXPECT_GE(LeftOf(Form->LblDataLocation) - End, 8);
  EXPECT_TRUE(Form->LblOtherIndexs->isVisible());
  EXPECT_EQ(Form->LblOtherIndexs->text(), "Supplementary Indexes, Locks and Errors");
  EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(*Form), QStringList());
}

TEST_F(FormStowbenchTest, SavesAPictureOfTheMainWindowWithADatabaseOpen) {
  MakeDatabaseWithIndexes();
  auto Holder = HoldRecordLock(3);
  OpenThroughDialog();
  Form->resize(1100, 720);
  Form->PgCntOtherIndexs->setCurrentIndex(1);
  QApplication::processEvents();
  EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(*Form), QStringList());
  const QString File = UiWidgets::Testing::SaveScreenshot(*Form, "stowbench-window-1100x720");
  ASSERT_FALSE(File.isEmpty());
  // Reading the file back also shows that it is a real picture, as a QImage that fails to load has
  // size 0 by 0.
  EXPECT_EQ(QImage(File).size(), QSize(1100, 720));
}

TEST_F(FormStowbenchTest, TheAllocationTableEndsWithItsTotalsRow) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  Form->BtnViewAllocTable->click();
  ASSERT_FALSE(Form->LastAllocTable.isNull());
  const UiSeam::GridModel& Grid = Form->LastAllocTable->AdvStringGrid1->Grid();
  // Row 0 holds the headings and counts as a row, so the totals are in row 4. Cell takes the
  // column first, then the row.
  ASSERT_EQ(Grid.RowCount(), 5);
  EXPECT_EQ(Grid.Cell(0, 0), u"Allocation");
  EXPECT_EQ(Grid.Cell(0, 4), u"Totals");
  // The total of 7 is made up of the 5 and the 2 in the next two columns.
  EXPECT_EQ(Grid.Cell(1, 4), u"7");  // with the control object's block
  EXPECT_EQ(Grid.Cell(2, 4), u"5");
  EXPECT_EQ(Grid.Cell(3, 4), u"2");
  EXPECT_EQ(Form->LastAllocTable->windowTitle(), QString::fromStdString(Base()));
}

TEST_F(FormStowbenchTest, ObjectByIdAsksThroughTheEntryDialogAndShowsTheTextAndTheAnalyser) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  QString Caption, Label;
  // Queued before the trigger, because the trigger returns only after the modal dialog has closed.
  // The timer fires in the dialog's own event loop, when it is the active modal widget. The
  // captured locals are still alive then.
  QTimer::singleShot(0, Form.get(), [&] {
    auto* Dialog = qobject_cast<UiWidgets::TDlgtVerifiyData*>(QApplication::activeModalWidget());
    // Inside the lambda a failed ASSERT leaves only the lambda; the test body goes on after it.
    ASSERT_NE(Dialog, nullptr);
    Caption = Dialog->windowTitle();
    Label = Dialog->LblDataEntryField->text();
    Dialog->EdtData->setText("4");
    Dialog->BtnOK->click();
  });
  Form->ObjectbyId1->trigger();
  EXPECT_EQ(Caption, "Retrieve By PCID");
  EXPECT_EQ(Label, "PCID of Required Object");
  // The text view of the index line, then the record in the analyser.
  ASSERT_FALSE(Form->LastTextView.isNull());
  EXPECT_EQ(Form->LastTextView->windowTitle(), "Object Data Object From PCID::4");
  ASSERT_FALSE(Form->LastAnalyser.isNull());
  // rfind with start 0 can match only at the very beginning, so a result of 0 means that the text
  // starts with this prefix. The allocation's value is left open.
  EXPECT_EQ(Form->LastAnalyser->LblIndexLocationAllocation->text().toStdString().rfind(
                "INDEX::4    LOC::" + std::to_string(OffsetOf(4)) + "    Allocation::", 0),
            0u);
  EXPECT_TRUE(Form->LastAnalyser->LblIndexRecordInfo->text().startsWith(
      " INDEX INFO FileOffSet=" + QString::number(OffsetOf(4)) + " Write Date::"));
  EXPECT_TRUE(Form->LastAnalyser->isVisible());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(FormStowbenchTest, DoubleClickingAnIndexLineShowsItsObject) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  Form->resize(1000, 700);
  // The page must be the current one and laid out, or the line's rectangle below would not match
  // what a click hits.
  Form->PgCntOtherIndexs->setCurrentIndex(1);
  auto* Memo = qobject_cast<QPlainTextEdit*>(Form->PgCntOtherIndexs->widget(1));
  ASSERT_NE(Memo, nullptr);
  QApplication::processEvents();
  // The second line: "a:b" (object 1) sorts before "ZY" (object 4).
  const QTextBlock Line = Memo->document()->findBlockByNumber(1);
  // cursorRect counts in viewport coordinates, which is why the click goes to the viewport and not
  // to the memo. The rectangle is a narrow one at the start of the line, so the point is moved 40
  // pixels right, into the line.
  const QRect At = Memo->cursorRect(QTextCursor(Line));
  QTest::mouseDClick(Memo->viewport(), Qt::LeftButton, Qt::NoModifier, At.center() + QPoint(40, 0));
  ASSERT_FALSE(Form->LastTextView.isNull());
  EXPECT_EQ(Form->LastTextView->windowTitle(), "Object Data ZY");
  // The first 4 is the label's place among the view's labels, the second the object's index.
  EXPECT_EQ(Form->LastTextView->Labels[4]->text(), "Index::4");
}

TEST_F(FormStowbenchTest, ViewLogWithoutAnEditorOrADesktopShowsTheLogInTheTextView) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  // Named objects, so the changed environment lasts until the test ends and covers the click
  // below.
  const PlatformTesting::TScopedEnvironment NoVisual("VISUAL"), NoEditor("EDITOR"),
      NoDisplay("DISPLAY"), NoWayland("WAYLAND_DISPLAY");
  // The real launcher takes the place of the installed one, so the outcome depends on the
  // environment set above.
  UiSeam::Ui().Editor = std::make_unique<UiSeam::SystemEditorLauncher>();
  Form->BtnViewLog->click();
  EXPECT_TRUE(Messages().empty());
  ASSERT_FALSE(Form->LastTextView.isNull());
  const QString Log = QString::fromStdString(Base() + ".log");
  EXPECT_EQ(Form->LastTextView->windowTitle(), "Log " + Log);
  // The log's lines end in CR LF or LF CR: the memo shows each as one line.
  std::string Text = PlatformTesting::ReadFileBytes(Base() + ".log");
  // Dropping each CR leaves a single LF from either line ending, which is how toPlainText
  // separates lines.
  std::erase(Text, '\r');
  EXPECT_EQ(Form->LastTextView->MmoData->toPlainText().toStdString(), Text);
  // Every caption in full at the view's first size and at a larger one.
  UiWidgets::TKVFormGeneralTextData& View = *Form->LastTextView;
  // The first pass sees the view at its own size. The resize at the end of a pass makes it half as
  // large again for the next one.
  for (const char* Picture : {"stowbench-log", "stowbench-log-large"}) {
    SCOPED_TRACE(Picture);
    QApplication::processEvents();
    EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(View), QStringList());
    EXPECT_FALSE(UiWidgets::Testing::SaveScreenshot(View, Picture).isEmpty());
    View.resize(View.width() * 3 / 2, View.height() * 3 / 2);
  }
}

TEST_F(FormStowbenchTest, ThePrimeIndexResetRescansAndShowsTheDataAgain) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  // The answer is queued before the click, since the question is asked and answered while click is
  // still running.
  Ui.Messages->Answer(UiSeam::idYes);
  Form->BtnPrimeIndexReBuild->click();
  // The index is empty after the reset, so its counts are 0 and its memo is blank, while the data
  // pane stays in view.
  EXPECT_EQ(Form->LblPrimeIndex->text(), "PrimeIndex (0) Used (0) Released (0)");
  EXPECT_TRUE(Form->mmoDBase->isVisible());
  EXPECT_EQ(Form->MmoIndex->toPlainText(), "");
  EXPECT_EQ(Messages().size(), 1u);
}

}  // namespace
}  // namespace StowbenchTesting
