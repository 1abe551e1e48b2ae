// The edit forms a user leaves open, recorded with the user and opened again.

#include <gtest/gtest.h>

#include "KVDbGeneralObj/ConfigManagerTestSupport.h"
#include "KVDbGeneralObj/TKvDbNmAddFormSvObj.h"
#include "KVGeneralBaseForm/KVGeneralBaseFormTestSupport.h"

namespace {

using namespace KVDbGeneralObjTesting;
using KVGeneralBaseFormTesting::TTestRecordDialog;

class UserForms : public ConfigManagerTest {
 protected:
  void SetUp() override {
    ConfigManagerTest::SetUp();
    KvDbGeneralBaseObjs::RegisterEditDialogClass(
        {"TDlgEditAddress", &KVGeneralBaseForm::MakeEditDialog<TTestRecordDialog>});
  }
  void TearDown() override {
    KVGeneralBaseForm::KVGeneralBaseFormShutDown();
    ConfigManagerTest::TearDown();
  }
};

TEST_F(UserForms, VisibleApplicationDialogsAreRecordedAndOpenedAgain) {
  TCoreConfigManager* Manager = StoreManager();
  TKVConfigBaseObj* Jane = Manager->CreateNewUser("jane", "pw");
  auto* Shown = new TKVDbAddressOnly(nullptr, nullptr);
  auto* Hidden = new TKVDbAddressOnly(nullptr, nullptr);
  ASSERT_TRUE(Db->WriteIndexedObject(Shown));
  ASSERT_TRUE(Db->WriteIndexedObject(Hidden));
  auto* View = static_cast<TTestRecordDialog*>(Shown->ViewObjectForm());
  ASSERT_NE(View, nullptr);
  View->Window().Rect = {40, 30, 320, 240};
  Hidden->NonModalEditForm();  // made, never shown: not recorded
  // A dialog owned by another form is not the application's.
  TTestRecordDialog Owned(Hidden, View);

  Jane->SaveApplicationFormConfig();
  ASSERT_EQ(Jane->ListOfFormObjs()->Count(), 1);
  auto* Record = dynamic_cast<KVDbGeneralObj::TKvDbNmAddFormSvObj*>(
      static_cast<Platform::TObject*>(Jane->ListOfFormObjs()->Get(0)));
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(Record->ParentObjIndex(), Shown->index());
  // Saved with the user, at the form's place.
  auto Other = OpenDb(Sharevault::DbOpenReadWrite);
  auto* Again = dynamic_cast<TKVConfigBaseObj*>(Other->ReadFileObjectByIndex(Jane->index()));
  ASSERT_EQ(Again->ListOfFormObjs()->Count(), 1);
  auto* Kept = dynamic_cast<KVDbGeneralObj::TKvDbNmAddFormSvObj*>(
      static_cast<Platform::TObject*>(Again->ListOfFormObjs()->Get(0)));
  EXPECT_EQ(Kept->Left(), 40);
  EXPECT_EQ(Kept->Width(), 320);

  // Opening them again frees the application's dialogs first, then shows each recorded one.
  Jane->SetApplicationUserForms();
  EXPECT_EQ(Hidden->NonModalForm(), nullptr);
  auto* Reopened = static_cast<TTestRecordDialog*>(Shown->NonModalForm());
  ASSERT_NE(Reopened, nullptr);
  EXPECT_TRUE(Reopened->Window().ShownNonModal);
  EXPECT_EQ(Reopened->Window().Rect, (KVFormsUtil::TFormRect{40, 30, 320, 240}));
  EXPECT_EQ(Reopened->DbLink(), Db.get());
}

}  // namespace
