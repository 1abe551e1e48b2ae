// A form a user left open comes back from its placement record as a real window on the
// screen, even when its stored place lies off the screen.

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "BusinessWidgets/BusinessWidgetsTestSupport.h"
#include "BusinessWidgets/TQtEditDialogView.h"
#include "BusinessWidgets/TQtFormsHost.h"
#include "KVDbGeneralObj/KVDbGeneralObjUnit.h"
#include "KVDbGeneralObj/TKvDbNmAddBase.h"
#include "KVDbGeneralObj/TKvDbNmAddFormSvObj.h"
#include "KVFormsUtil/TApplicationFormUtil.h"
#include "KVGeneralBaseForm/KVGeneralBaseFormUnit.h"
#include "KVGeneralBaseForm/TKvGeneralBaseEditDialog.h"
#include "KvDbGeneralBaseObjs/KvDbGeneralBaseObjsTestSupport.h"
#include "UiSeam/UiServices.h"

namespace BusinessWidgets {
namespace {

// A stored record of the person and address layer whose form is the dialog below.
class TPlacedRecord : public KVDbGeneralObj::TKvDbNmAddBase {
  KV_PERSISTENT_CLASS(TPlacedRecord, KVDbGeneralObj::TKvDbNmAddBase)

 public:
  TPlacedRecord(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKvDbNmAddBase(IntOwnerList, IntOwner) {}
  // Finds the dialog by name, so the registration in SetUp must come before the form is opened.
  KvDbGeneralBaseObjs::TEditDialogClassRef EditDialogClass() override {
    return KvDbGeneralBaseObjs::FindEditDialogClass("TPlacedRecordDialog");
  }
};

// A dialog with nothing to edit: its one label gives the window content, and both transfers
// between form and record do nothing.
class TPlacedRecordDialog : public KVGeneralBaseForm::TKvGeneralBaseEditDialog {
  KV_CLASS(TPlacedRecordDialog, KVGeneralBaseForm::TKvGeneralBaseEditDialog)

 public:
  TPlacedRecordDialog(Platform::TObject* AObject, KvDbGeneralBaseObjs::TKvBaseForm* AOwner)
      : TKvGeneralBaseEditDialog(AObject, AOwner) {
    auto View = std::make_unique<TQtEditDialogView>(this, ParentWindowOf(AOwner));
    View->setWindowTitle(QStringLiteral("Left open"));
    auto* Layout = new QVBoxLayout(View.get());
    Layout->addWidget(new QLabel(QStringLiteral("Reopened where it was left")));
    // Kept before the move, after which View is empty and the base holds the window.
    FWindow = View.get();
    AttachView(std::move(View));
  }
  TQtEditDialogView* Window() const { return FWindow; }
  void ObjectToForm() override {}
  bool FormToObject() override { return true; }

 private:
  TQtEditDialogView* FWindow;
};

class SavedFormPlaceOnQt : public KvDbGeneralBaseObjsTesting::BusinessBaseTest {
 protected:
  // The base fixture comes up first and goes down last. The record class and its dialog are
  // registered before a test writes a record or opens its form.
  void SetUp() override {
    BusinessBaseTest::SetUp();
    KVDbGeneralObj::KVDbGeneralObjStartUp();
    Keepsake::RegPersistentClasses({TPlacedRecord::ClassRef()});
    KvDbGeneralBaseObjs::RegisterEditDialogClass(
        {"TPlacedRecordDialog", &KVGeneralBaseForm::MakeEditDialog<TPlacedRecordDialog>});
    Ui = UiSeam::InstallHeadlessUi();
    KVFormsUtil::InstallFormsHost(&Host);
  }
  void TearDown() override {
    // Host is a member of this fixture, so it has to be uninstalled before the fixture is
    // destroyed, or the utilities would keep a dangling pointer.
    KVFormsUtil::InstallFormsHost(nullptr);
    KVGeneralBaseForm::KVGeneralBaseFormShutDown();
    KVDbGeneralObj::KVDbGeneralObjShutDown();
    BusinessBaseTest::TearDown();
  }

  UiSeam::THeadlessUi Ui{};
  // Installed by address in SetUp, unlike the shared host that InstallQtFormsHost returns.
  TQtFormsHost Host;
};

TEST_F(SavedFormPlaceOnQt, AFormStoredOffTheLeftEdgeOpensOnTheScreen) {
  auto Db = OpenDb(Sharevault::DbCreate);
  auto* Record = new TPlacedRecord(nullptr, nullptr);
  ASSERT_TRUE(Db->WriteIndexedObject(Record));
  std::unique_ptr<KVDbGeneralObj::TKvDbNmAddFormSvObj> Place =
      Record->NewFrmSvObj(nullptr, nullptr);
  // Ties the placement to its record by index, so the record must have been written first;
  // LoadForm then uses the database to get from the index to the record and its form.
  Place->SetParentObjIndex(Record->index());
  // 65000 is -536 wrapped into the stored 16 bits.
  Place->SetPlace(/*Top*/ 40, /*Left*/ 65000, /*Width*/ 320, /*Height*/ 180);
  Place->LoadForm(Db.get());

  // LoadForm has already opened the window; this just asks the record for it, and the check below
  // shows that the placement holds the same dialog.
  auto* Dialog = dynamic_cast<TPlacedRecordDialog*>(Record->NonModalForm());
  ASSERT_NE(Dialog, nullptr);
  EXPECT_EQ(Place->Form(), Dialog);
  QWidget* Window = Dialog->Window();
  EXPECT_TRUE(Window->isVisible());
  const QRect Screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_TRUE(Screen.contains(Window->geometry())) << Window->x() << "," << Window->y();
  // On a screen starting at 0, the stored place would run from -536 to -216, wholly out of sight.
  // The window is moved right to the screen's left edge, while its top and size stay as stored.
  EXPECT_EQ(Window->x(), Screen.left());
  EXPECT_EQ(Window->y(), 40);
  EXPECT_EQ(Window->width(), 320);
  EXPECT_EQ(Window->height(), 180);
  EXPECT_TRUE(Testing::SaveScreenshot(Window, QStringLiteral("SavedFormPlace_reopened")));
}

}  // namespace
}  // namespace BusinessWidgets
