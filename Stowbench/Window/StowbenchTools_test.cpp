// The tools' windows on the offscreen platform, driven from the main window as a user would:
// the pack dialog, the message that a backup is made, the register-list repair dialog and the
// object analyser, each saved as a picture for a person to look at.

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/FileServices.h"
#include "Stowbench/Window/StowbenchWindowTestSupport.h"
#include "Stowbench/Window/TCopyAndPackDb.h"
#include "Stowbench/Window/TFixRegisterListDlg.h"
#include "Stowbench/Window/TObjAnalyserForm.h"
#include "UiWidgets/GridView.h"
#include "UiWidgets/QtServices.h"

namespace StowbenchTesting {
namespace {

using PlatformTesting::ReadFileBytes;

// Runs Play on the modal dialog of type T once it shows, while Open (which shows it) runs. The
// work before the dialog may let events run (a backup's progress does), so the dialog is
// looked for at every turn of the event loop until it is there.
template <class T>
void PlayModal(const std::function<void()>& Open, const std::function<void(T&)>& Play) {
  bool Played = false;
  QTimer Look;
  QObject::connect(&Look, &QTimer::timeout, [&] {
    auto* Dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (Dialog == nullptr) return;
    Look.stop();
    Played = true;
    Play(*Dialog);
  });
  Look.start(0);
  Open();
  Look.stop();
  EXPECT_TRUE(Played);
}

class StowbenchToolsTest : public FormStowbenchTest {
 protected:
  void SetUp() override {
    FormStowbenchTest::SetUp();
    Platform::SetClock([] { return SampleDate(); });
  }
  void TearDown() override {
    Platform::SetClock(nullptr);
    FormStowbenchTest::TearDown();
  }
  std::string Folder() const { return Dir.Path() + "/PackBackUp_202403051403"; }
};

// The dialog's captions all show, at its first size and at a larger one, each saved as Name
// and Name-large.
void CheckLayoutAndSavePictures(QDialog& Dialog, const QString& Name) {
  QApplication::processEvents();
  EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(Dialog), QStringList());
  EXPECT_FALSE(UiWidgets::Testing::SaveScreenshot(Dialog, Name).isEmpty());
  Dialog.resize(Dialog.width() * 3 / 2, Dialog.height() * 3 / 2);
  QApplication::processEvents();
  EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(Dialog), QStringList());
  EXPECT_FALSE(UiWidgets::Testing::SaveScreenshot(Dialog, Name + "-large").isEmpty());
}

TEST_F(StowbenchToolsTest, PackingThroughTheDialogReadsThePackedDatabaseAgain) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  const std::string OldData = ReadFileBytes(Base() + ".VDB");
  Ui.Files->Answer(Platform::Utf8ToUnicode(Base() + ".VDB"));
  PlayModal<StowbenchWindow::TCopyAndPackDb>(
      [&] { Form->BtnPackDb->click(); },
      [&](StowbenchWindow::TCopyAndPackDb& Dialog) {
        EXPECT_EQ(Dialog.windowTitle(), "CopyAndPackDb");
        EXPECT_EQ(Dialog.LblDbToAction->text().toStdString(), "DataBase <" + Base() + ".VDB>");
        EXPECT_EQ(Dialog.LblBackDirectory->text().toStdString(),
                  "The Existing Db will be place in " + Folder());
        EXPECT_TRUE(Dialog.LblDbToAction->font().bold());
        EXPECT_EQ(Dialog.BtnConfirm->text(), "Confirm Pack");
        EXPECT_EQ(Dialog.BtnCancel->text(), "Cancel");
        EXPECT_FALSE(Dialog.LblOutcome->isVisible());
        CheckLayoutAndSavePictures(Dialog, "stowbench-pack");
        Dialog.BtnConfirm->click();
      });
  EXPECT_EQ(ReadFileBytes(Folder() + "/db.VDB"), OldData);
  EXPECT_LT(ReadFileBytes(Base() + ".VDB").size(), OldData.size());
  // Read again through the open dialog: no free block is left.
  EXPECT_EQ(Ui.Files->Requests().size(), 2u);
  EXPECT_FALSE(Form->mmoDBase->toPlainText().contains(" Deleted "));
  EXPECT_TRUE(Form->mmoDBase->toPlainText().contains("All Done"));
  // The dialog closed at once: a message says the pack is done and where the old files went.
  EXPECT_EQ(Messages(), std::vector<std::string>{"The database " + Base() +
                                                 ".VDB is packed. Its files as they were before "
                                                 "the pack are in " +
                                                 Folder()});
}

TEST_F(StowbenchToolsTest, AFailedPackKeepsTheDialogOpenWithItsErrorInRed) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  DamageZeroFlag(4);
  const std::string Damaged = ReadFileBytes(Base() + ".VDB");
  const std::string Position = std::to_string(OffsetOf(4) - 12);
  PlayModal<StowbenchWindow::TCopyAndPackDb>(
      [&] { Form->BtnPackDb->click(); },
      [&](StowbenchWindow::TCopyAndPackDb& Dialog) {
        Dialog.BtnConfirm->click();
        EXPECT_TRUE(Dialog.isVisible());
        EXPECT_TRUE(Dialog.LblError->text().startsWith(QString::fromStdString(
            "Process Error::Bad ZeroFlag at " + Position + "\nThe database was put back")));
        EXPECT_TRUE(Dialog.LblError->styleSheet().contains("red"));
        // It says the pack did not happen, and offers nothing but to close: the same files
        // would fail the same way.
        EXPECT_TRUE(Dialog.LblOutcome->isVisible());
        EXPECT_TRUE(Dialog.LblOutcome->text().startsWith("The database is not packed."));
        EXPECT_FALSE(Dialog.BtnConfirm->isVisible());
        EXPECT_FALSE(Dialog.BtnConfirm->isEnabled());
        EXPECT_EQ(Dialog.BtnCancel->text(), "Close");
        CheckLayoutAndSavePictures(Dialog, "stowbench-pack-failed");
        Dialog.BtnCancel->click();
      });
  EXPECT_EQ(Messages(), std::vector<std::string>{"Bad ZeroFlag at " + Position});
  EXPECT_EQ(ReadFileBytes(Base() + ".VDB"), Damaged);
  // No rescan after a cancelled pack.
  EXPECT_EQ(Ui.Files->Requests().size(), 1u);
}

TEST_F(StowbenchToolsTest, ConfirmIsDisabledWhileThePackRunsAndErrorsKeepTheDialogOpen) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  // A second block of object 4 at the end of the data file, and a record of object 4 that
  // names neither block: the pack keeps both and completes with an error.
  std::string Data = ReadFileBytes(Base() + ".VDB");
  const std::size_t Start = static_cast<std::size_t>(OffsetOf(4) - 16);
  std::uint32_t Length = 0;
  for (int I = 3; I >= 0; --I)
    Length = Length << 8 | static_cast<std::uint8_t>(Data[Start + 8 + static_cast<std::size_t>(I)]);
  Data += Data.substr(Start, Length);
  PlatformTesting::WriteFileBytes(Base() + ".VDB", Data);
  std::string Index = ReadFileBytes(Base() + ".VIX");
  Index[4 * 24] = static_cast<char>(Index[4 * 24] + 4);
  PlatformTesting::WriteFileBytes(Base() + ".VIX", Index);

  std::vector<bool> ConfirmEnabled;
  Ui.Files->Answer(Platform::Utf8ToUnicode(Base() + ".VDB"));
  PlayModal<StowbenchWindow::TCopyAndPackDb>(
      [&] { Form->BtnPackDb->click(); },
      [&](StowbenchWindow::TCopyAndPackDb& Dialog) {
        // Each file step lets pending events run: a click on Confirm then finds it disabled.
        Ui.Pump->SetHook([&] { ConfirmEnabled.push_back(Dialog.BtnConfirm->isEnabled()); });
        Dialog.BtnConfirm->click();
        Ui.Pump->SetHook({});
        EXPECT_TRUE(Dialog.isVisible());
        EXPECT_TRUE(
            Dialog.LblError->text().startsWith("ERROR  :\nObject 4 Already updated :Location:"))
            << Dialog.LblError->text().toStdString();
        // It says the pack happened and where the old files are; Close is the way out.
        EXPECT_FALSE(Dialog.BtnConfirm->isEnabled());
        EXPECT_FALSE(Dialog.BtnConfirm->isVisible());
        EXPECT_TRUE(Dialog.LblOutcome->isVisible());
        EXPECT_EQ(
            Dialog.LblOutcome->text().toStdString(),
            "The database is packed. Its files as they were before the pack are in " + Folder());
        EXPECT_EQ(Dialog.BtnCancel->text(), "Close");
        EXPECT_TRUE(Dialog.BtnCancel->isDefault());
        CheckLayoutAndSavePictures(Dialog, "stowbench-pack-errors");
        Dialog.BtnCancel->click();
      });
  EXPECT_EQ(ConfirmEnabled, std::vector<bool>(4, false));
  // The pack completed: the main window reads the database again.
  EXPECT_EQ(Ui.Files->Requests().size(), 2u);
  EXPECT_FALSE(Form->mmoDBase->toPlainText().contains(" Deleted "));
}

TEST_F(StowbenchToolsTest, ABackupSaysWhereItsCopiesAreInAMessageThatShowsThemWhole) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  Form->Controller().Config().DBBackupDir = Platform::Utf8ToUnicode(Dir.Path() + "/backups/");
  const std::string Target = Dir.Path() + "/backups/db-Backup-202403051403";
  Ui.Files->Answer(Platform::Utf8ToUnicode(Target + ".vdb"));
  // The message box a person sees, in place of the scripted one.
  UiSeam::Ui().Messages = std::make_unique<UiWidgets::QtMessageBox>();
  PlayModal<QMessageBox>(
      [&] { Form->BtnBackUp->click(); },
      [&](QMessageBox& Box) {
        EXPECT_EQ(Box.text().toStdString(),
                  "The backup is made:\n" + Target + ".VDB\n" + Target + ".VIL");
        QApplication::processEvents();
        EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(Box), QStringList());
        // Each path shows on one line of its own, never broken inside a name.
        const auto* Text = Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(Text, nullptr);
        for (const std::string& Path : {Target + ".VDB", Target + ".VIL"})
          EXPECT_GE(Text->width(),
                    Text->fontMetrics().horizontalAdvance(QString::fromStdString(Path)))
              << Path;
        EXPECT_FALSE(UiWidgets::Testing::SaveScreenshot(Box, "stowbench-backup").isEmpty());
        Box.button(QMessageBox::Ok)->click();
      });
  EXPECT_EQ(ReadFileBytes(Target + ".VDB"), ReadFileBytes(Base() + ".VDB"));
}

TEST_F(StowbenchToolsTest, RepairingTheRegisterListThroughTheDialog) {
  MakeDatabaseWithIndexes();
  OpenThroughDialog();
  const auto& List = Form->Controller().Reader().RegisterList();
  ASSERT_TRUE(List.has_value());
  const std::size_t Count = List->size();
  Ui.Messages->Answer(UiSeam::idYes);
  Ui.Messages->Answer(UiSeam::idOK);
  PlayModal<StowbenchWindow::TFixRegisterListDlg>(
      [&] { Form->BtnRegisterRepair->click(); },
      [&](StowbenchWindow::TFixRegisterListDlg& Dialog) {
        EXPECT_EQ(Dialog.windowTitle(), "Fix Register List Dialog");
        // Each text pane says what it holds.
        EXPECT_EQ(Dialog.LblRegisterData->text(), "The register list as stored");
        EXPECT_TRUE(Dialog.LblEdit->text().startsWith("The list to save"));
        EXPECT_EQ(Dialog.MmoRegisterData->toPlainText().split('\n').size(),
                  static_cast<int>(Count));
        EXPECT_TRUE(Dialog.MmoEdit->toPlainText().isEmpty());
        EXPECT_TRUE(Dialog.MmoRegisterData->isReadOnly());
        EXPECT_FALSE(Dialog.BtnUnlockFile->isVisible());
        EXPECT_FALSE(Dialog.BtnSaveFile->isVisible());

        Dialog.BtnLockFile->click();
        EXPECT_TRUE(Dialog.BtnUnlockFile->isVisible());
        EXPECT_TRUE(Dialog.BtnSaveFile->isVisible());
        EXPECT_EQ(Dialog.MmoEdit->toPlainText(), Dialog.MmoRegisterData->toPlainText());
        Dialog.MmoEdit->setPlainText(Dialog.MmoEdit->toPlainText() + "\nTAddedByHand");
        QApplication::processEvents();
        EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(Dialog), QStringList());
        EXPECT_FALSE(
            UiWidgets::Testing::SaveScreenshot(Dialog, "stowbench-register-repair").isEmpty());
        Dialog.BtnSaveFile->click();
        EXPECT_FALSE(Dialog.BtnSaveFile->isVisible());
        EXPECT_FALSE(Dialog.BtnUnlockFile->isVisible());
        Dialog.BtnOK->click();
      });
  ASSERT_EQ(List->size(), Count + 1);
  EXPECT_EQ(List->back().ToStdString(), "TAddedByHand");
  EXPECT_EQ(Messages().back(), "File " + Base() + ".vil is saved");
  EXPECT_NE(ReadFileBytes(Base() + ".VIL").find("TAddedByHand"), std::string::npos);
}

TEST_F(StowbenchToolsTest, TheRepairDialogWithoutARegisterListClosesByItself) {
  // No database is open: there is no list to repair.
  Form->BtnRegisterRepair->click();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(StowbenchToolsTest, TheAnalyserShowsTheBytesAndFillsTheSearchField) {
  Stowbench::TObjectAtLocation Object;
  Object.Location = 70;
  Object.Allocation = 116;
  Object.ObjectIndex = 2;
  Object.Version = 7;
  Object.ClassText = u"TBeta::Ref=0001";
  // 24 data bytes holding the marker 11111 (67 2B) in the second row.
  const std::string Bytes = std::string("TBeta holds") + "\x01\x67\x2B" + "1234567890ab";
  Object.Data = Bytewell::AnsiString(std::string_view(Bytes));
  Object.Record = Sharevault::RObjRef{70, SampleDate(), 0, 0, 0};
  QPointer<StowbenchWindow::TObjAnalyserForm> Form2 =
      StowbenchWindow::TObjAnalyserForm::ShowObjectData(
          Object, std::vector<Bytewell::AnsiString>{Bytewell::AnsiString("TAlpha"),
                                                    Bytewell::AnsiString("TBeta"),
                                                    Bytewell::AnsiString("TGamma")});
  ASSERT_FALSE(Form2.isNull());
  StowbenchWindow::TObjAnalyserForm& A = *Form2;
  EXPECT_EQ(A.windowTitle(), "ObjAnalyserForm");
  EXPECT_EQ(A.size(), QSize(992, 600));
  EXPECT_EQ(A.LblObjectType->text(), "CLASS   ::TBeta::Ref=0001");
  EXPECT_EQ(A.LblVersion->text(), "Version ::7");
  EXPECT_EQ(A.LblIndexLocationAllocation->text(),
            "INDEX::2    LOC::70    Allocation::116 :Hex:0074");
  EXPECT_EQ(A.LblIndexRecordInfo->text(),
            " INDEX INFO FileOffSet=70 Write Date::05/03/24 14:03 Status::0 Lock Id:0");
  EXPECT_EQ(A.LBLFindObjectRegMarker->text(), "LBLFindObjectRegMarker");
  EXPECT_EQ(A.CmbxObjectRegNos->count(), 14);
  EXPECT_EQ(A.CmbxObjectRegNos->itemText(0), "NullObjectFlag");
  EXPECT_EQ(A.CMXObjectTypes->count(), 3);
  const UiSeam::GridModel& Grid = A.AdvStringGrid1->Grid();
  EXPECT_EQ(Grid.RowCount(), 4);  // the header and 26 div 12 + 1 rows
  EXPECT_EQ(A.AdvStringGrid1->model()->rowCount(), 3);
  EXPECT_EQ(A.AdvStringGrid1->model()->headerData(4, Qt::Horizontal).toString(), "Hex");
  EXPECT_TRUE(A.AdvStringGrid1->horizontalHeader()->sectionsMovable());

  A.EdtFindByDecimalIndex->setText("11111");
  EXPECT_EQ(A.EdtSearch->text(), "2B67");
  A.BtnFindNext->click();
  ASSERT_TRUE(A.AdvStringGrid1->currentIndex().isValid());
  EXPECT_EQ(A.AdvStringGrid1->currentIndex().column(), 4);
  EXPECT_EQ(A.AdvStringGrid1->currentIndex().row(), 1);
  EXPECT_TRUE(A.AdvStringGrid1->currentIndex().data().toString().contains("2B67:"));

  A.BtnGetNullObj->click();
  EXPECT_EQ(A.EdtSearch->text(), "FFFF");
  A.CmbxObjectRegNos->setCurrentIndex(4);
  emit A.CmbxObjectRegNos->activated(4);
  EXPECT_EQ(A.EdtSearch->text(), "2B6A");
  A.CMXObjectTypes->setCurrentIndex(2);
  emit A.CMXObjectTypes->activated(2);
  EXPECT_EQ(A.EdtSearch->text(), "02");

  A.AdvStringGrid1->selectRow(1);
  A.CopySelection();
  EXPECT_EQ(U8(Ui.Clip->Text()).find("67.2B.31.32."), 0u);

  A.AdvStringGrid1->setCurrentIndex(A.AdvStringGrid1->model()->index(1, 4));
  QApplication::processEvents();
  EXPECT_FALSE(UiWidgets::Testing::SaveScreenshot(A, "stowbench-object-analyser").isEmpty());
  A.close();
  UiWidgets::Testing::RunPostedDeletes();
  EXPECT_TRUE(Form2.isNull());
}

TEST_F(StowbenchToolsTest, TheAnalysersColumnsFillItsGridAtEverySize) {
  // A record of 600 bytes: 51 rows, more than the grid shows at once.
  Stowbench::TObjectAtLocation Object;
  Object.Location = 70;
  Object.Allocation = 616;
  Object.ObjectIndex = 2;
  std::string Bytes;
  for (int I = 0; I < 600; ++I) Bytes += static_cast<char>(I % 251);
  Object.Data = Bytewell::AnsiString(std::string_view(Bytes));
  QPointer<StowbenchWindow::TObjAnalyserForm> Form2 =
      StowbenchWindow::TObjAnalyserForm::ShowObjectData(Object, std::nullopt);
  ASSERT_FALSE(Form2.isNull());
  StowbenchWindow::TObjAnalyserForm& A = *Form2;
  // Also back at the first size after the larger one: the columns shrink with the grid.
  for (const QSize Size : {QSize(992, 600), QSize(1400, 800), QSize(992, 600)}) {
    A.resize(Size);
    QApplication::processEvents();
    SCOPED_TRACE(Size.width());
    int Columns = 0;
    for (int Col = 0; Col < A.AdvStringGrid1->model()->columnCount(); ++Col)
      Columns += A.AdvStringGrid1->columnWidth(Col);
    // Every column in view, and together as wide as the view but for the grid's margin.
    EXPECT_EQ(A.AdvStringGrid1->horizontalScrollBar()->maximum(), 0);
    EXPECT_LE(Columns, A.AdvStringGrid1->viewport()->width());
    EXPECT_GE(Columns, A.AdvStringGrid1->viewport()->width() - 12);
    EXPECT_EQ(UiWidgets::Testing::ClippedCaptions(A), QStringList());
    if (Size.width() == 992) {
      EXPECT_FALSE(
          UiWidgets::Testing::SaveScreenshot(A, "stowbench-object-analyser-long").isEmpty());
    } else if (Size.width() == 1400) {
      EXPECT_FALSE(
          UiWidgets::Testing::SaveScreenshot(A, "stowbench-object-analyser-large").isEmpty());
    }
  }
  A.close();
  UiWidgets::Testing::RunPostedDeletes();
}

}  // namespace
}  // namespace StowbenchTesting
