/*
 * Runs a record's edit dialog as a real Qt window and checks what the user sees against what
 * reaches the record and the database file. A small dialog class builds the controls and hands its
 * window to the edit dialog base, and the fixture registers that class by name. EditObject blocks
 * in a modal loop, so a test first queues its actions with WhenRunning and then makes the call.
 * Questions to the user go to the headless message service, which gives the answer set beforehand.
 * The last test covers dialogs preloaded in idle turns instead of opened.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "BusinessWidgets/BusinessWidgetsTestSupport.h"
#include "BusinessWidgets/TQtEditDialogView.h"
#include "KVGeneralBaseForm/KVGeneralBaseFormUnit.h"
#include "KVGeneralBaseForm/TKvGeneralBaseEditDialog.h"
#include "KvDbGeneralBaseObjs/KvDbGeneralBaseObjsTestSupport.h"
#include "Platform/Clock.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/RObjRef.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/QtText.h"

namespace BusinessWidgets {
namespace {

using KvDbGeneralBaseObjsTesting::TTestEditedRecord;
using UiWidgets::FromQString;
using UiWidgets::ToQString;

// The Qt edit dialog of the test record: its name, notes, a kind and a flag.
class TQtRecordDialog : public KVGeneralBaseForm::TKvGeneralBaseEditDialog {
  KV_CLASS(TQtRecordDialog, KVGeneralBaseForm::TKvGeneralBaseEditDialog)

 public:
  // Builds the window completely before AttachView takes it over. The controls are created without
  // a parent; they become the window's children, and are deleted with it, once the layouts holding
  // them are set on the window.
  TQtRecordDialog(Platform::TObject* AObject, KvDbGeneralBaseObjs::TKvBaseForm* AOwner)
      : TKvGeneralBaseEditDialog(AObject, AOwner) {
    auto Window = std::make_unique<TQtEditDialogView>(this, ParentWindowOf(AOwner));
    Window->setWindowTitle(QStringLiteral("Contact"));
    EdtName = new QLineEdit;
    EdtName->setObjectName(QStringLiteral("EdtName"));
    MmoNotes = new QPlainTextEdit;
    CmbKind = new QComboBox;
    CmbKind->addItems({QStringLiteral("Customer"), QStringLiteral("Supplier")});
    ChkActive = new QCheckBox(QStringLiteral("Active"));
    auto* Form = new QFormLayout;
    Form->addRow(QStringLiteral("Name"), EdtName);
    Form->addRow(QStringLiteral("Kind"), CmbKind);
    Form->addRow(QStringLiteral("Notes"), MmoNotes);
    Form->addRow(QString(), ChkActive);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Both buttons go through the window's own accept and reject, the same way as Escape, so a
    // refusal to close holds for them too.
    QObject::connect(Buttons, &QDialogButtonBox::accepted, Window.get(), &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, Window.get(), &QDialog::reject);
    auto* Layout = new QVBoxLayout(Window.get());
    Layout->addLayout(Form);
    Layout->addWidget(Buttons);
    Window->resize(360, 260);
    // The plain pointer has to be taken before the move below, which leaves Window empty.
    FWindow = Window.get();
    AttachView(std::move(Window));
  }

  TQtEditDialogView* Window() const { return FWindow; }
  TTestEditedRecord* Record() const { return dynamic_cast<TTestEditedRecord*>(MainObject()); }

  // The name is the one value that travels both ways. The notes are fixed text, and neither they
  // nor the kind and the flag are written back to the record.
  void ObjectToForm() override {
    EdtName->setText(ToQString(Record()->Name));
    MmoNotes->setPlainText(QStringLiteral("Met at the trade fair.\nCall back in March."));
  }
  bool FormToObject() override {
    Record()->Name = Bytewell::AnsiString(FromQString(EdtName->text()));
    return true;
  }

  QLineEdit* EdtName;
  QPlainTextEdit* MmoNotes;
  QComboBox* CmbKind;
  QCheckBox* ChkActive;
  QDialogButtonBox* Buttons;

 private:
  TQtEditDialogView* FWindow;
};

class EditDialogOnQt : public KvDbGeneralBaseObjsTesting::BusinessBaseTest {
 protected:
  void SetUp() override {
    BusinessBaseTest::SetUp();
    KvDbGeneralBaseObjs::RegisterEditDialogClass(
        {"TTestEditDialog", &KVGeneralBaseForm::MakeEditDialog<TQtRecordDialog>});
    Ui = UiSeam::InstallHeadlessUi();
  }
  void TearDown() override {
    KVGeneralBaseForm::KVGeneralBaseFormShutDown();
    BusinessBaseTest::TearDown();
  }
  // Reads the status of entry N straight from the index file, past the open database, so it shows
  // what is really stored. Entries are 24 bytes long, which puts entry 2 at byte 48; N must be an
  // entry the file already holds.
  std::uint16_t StatusOnFile(std::int32_t N) const {
    const std::string Bytes = PlatformTesting::ReadFileBytes(Base() + ".VIX");
    return Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Bytes.data()) + 24 * N)
        .Status;
  }
  // Runs Act on the record's dialog once its modal loop is running.
  static void WhenRunning(TTestEditedRecord* Record, std::function<void(TQtRecordDialog&)> Act) {
    // The dialog is looked up when the timer fires, not when it is queued, because EditObject has
    // yet to create it. The cast relies on the class registered in SetUp.
    QTimer::singleShot(0, qApp, [Record, Act = std::move(Act)] {
      Act(*static_cast<TQtRecordDialog*>(Record->ModelEditDlg()));
    });
  }

  UiSeam::THeadlessUi Ui{};
};

TEST_F(EditDialogOnQt, OpensFilledSavesOnOkAndReopensWhereItWasLeft) {
  auto Db = OpenDb(Sharevault::DbCreate);
  auto* Record = new TTestEditedRecord(nullptr, nullptr);
  Record->Name = "Smith";
  ASSERT_TRUE(Db->WriteIndexedObject(Record));
  const std::int32_t N = Record->index();
  // Declared outside both lambdas, since the first run stores the place and the second compares
  // with it.
  QRect LeftAt;

  WhenRunning(Record, [&](TQtRecordDialog& Dialog) {
    EXPECT_EQ(Dialog.EdtName->text(), QStringLiteral("Smith"));
    EXPECT_TRUE(Dialog.EdtName->isEnabled());
    EXPECT_NE(Dialog.MmoNotes->palette().color(QPalette::Base),
              Dialog.Window()->palette().color(QPalette::Window));
    EXPECT_FALSE(Dialog.Window()->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The entry on file reads 1 while the dialog is open for editing and 0 after it has closed;
    // the read-only run below leaves it at 0.
    EXPECT_EQ(StatusOnFile(N), 1);
    EXPECT_TRUE(Testing::SaveScreenshot(Dialog.Window(), QStringLiteral("EditDialog_editable")));
    Dialog.EdtName->setText(QStringLiteral("Smyth"));
    EXPECT_TRUE(Dialog.Changed());
    Dialog.Window()->setGeometry(130, 110, 420, 300);
    // Takes the geometry the window reports after the change, which the second run has to match
    // exactly.
    LeftAt = Dialog.Window()->geometry();
    Dialog.Buttons->button(QDialogButtonBox::Ok)->click();
  });
  // With false the dialog opens for editing, with true read-only. The result is true when OK saved
  // the record, and false after a cancel or a read-only look.
  EXPECT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(StatusOnFile(N), 0);
  EXPECT_EQ(Record->ModelEditDlg(), nullptr);
  {
    // A second database object reads the record from the file, so the new name is proved to be
    // stored and not just changed in memory.
    auto Reader = OpenDb(Sharevault::DbOpenReadWrite);
    EXPECT_EQ(dynamic_cast<TTestEditedRecord*>(Reader->ReadFileObjectByIndex(N))->Name, "Smyth");
  }

  // Read-only the second time, at the carried place and size.
  WhenRunning(Record, [&](TQtRecordDialog& Dialog) {
    EXPECT_EQ(Dialog.Window()->geometry(), LeftAt);
    EXPECT_EQ(LeftAt.size(), QSize(420, 300));
    EXPECT_FALSE(Dialog.EdtName->isEnabled());
    EXPECT_TRUE(Dialog.MmoNotes->isReadOnly());
    // It looks read-only too: on the window's colour, not an edit's.
    EXPECT_EQ(Dialog.MmoNotes->palette().color(QPalette::Base),
              Dialog.Window()->palette().color(QPalette::Window));
    EXPECT_FALSE(Dialog.CmbKind->isEnabled());
    EXPECT_EQ(StatusOnFile(N), 0);
    EXPECT_TRUE(Testing::SaveScreenshot(Dialog.Window(), QStringLiteral("EditDialog_readonly")));
    Dialog.Buttons->button(QDialogButtonBox::Ok)->click();  // acts as Cancel
  });
  EXPECT_FALSE(Record->EditObject(true, nullptr, nullptr, 4));
}

TEST_F(EditDialogOnQt, ARefusedCloseKeepsTheWindowOpen) {
  auto Db = OpenDb(Sharevault::DbCreate);
  auto* Record = new TTestEditedRecord(nullptr, nullptr);
  Record->Name = "Smith";
  ASSERT_TRUE(Db->WriteIndexedObject(Record));
  // The answer is set before the dialog opens: the first reject asks about the unsaved change,
  // gets Cancel and leaves the window open.
  Ui.Messages->Answer(UiSeam::idCancel);
  WhenRunning(Record, [&](TQtRecordDialog& Dialog) {
    Dialog.EdtName->setText(QStringLiteral("Jones"));
    Dialog.Window()->reject();  // Escape or the window's close button
    EXPECT_TRUE(Dialog.Window()->isVisible());
    EXPECT_EQ(Ui.Messages->Asked().size(), 1u);
    // Yes lets the next reject close the window and drop the change, so EditObject returns false
    // and the record is still Smith.
    Ui.Messages->Answer(UiSeam::idYes);
    Dialog.Window()->reject();
  });
  EXPECT_FALSE(Record->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(Record->Name, "Smith");
}

TEST_F(EditDialogOnQt, PreloadedDialogsFillInIdleTurnsOfTheEventLoop) {
  KVGeneralBaseForm::InstallIdleTurns(&QtIdleTurns());
  TTestEditedRecord First(nullptr, nullptr);
  TTestEditedRecord Second(nullptr, nullptr);
  First.PreloadModalDialog(nullptr);
  Second.PreloadModalDialog(nullptr);
  // Preloading just queues the two dialogs; they leave the queue when the event loop gets its
  // turns below.
  EXPECT_EQ(KVGeneralBaseForm::PreloadFormActivateObject().Waiting().size(), 2u);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(KVGeneralBaseForm::PreloadFormActivateObject().Waiting().empty());
  // The idle source is shared by the whole process, so it is removed before the next test.
  KVGeneralBaseForm::InstallIdleTurns(nullptr);
}

}  // namespace
}  // namespace BusinessWidgets
