// The placement record of a form left open: the form it reopens, and where.

#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "KVDbGeneralObj/TKvDbNmAddFormSvObj.h"
#include "KVFormsUtil/FormsUtilTestSupport.h"
#include "KVFormsUtil/TApplicationFormUtil.h"

namespace {

using namespace KVDbGeneralObjTesting;
using KVDbGeneralObj::RestoredFormPlace;
using KVDbGeneralObj::TKvDbNmAddFormSvObj;
using KVFormsUtil::TFormRect;

// A stored class of the layer with a form: the fake dialog of the base's tests.
class TTestPlacedRecord : public KVDbGeneralObj::TKvDbNmAddBase {
  KV_PERSISTENT_CLASS(TTestPlacedRecord, KVDbGeneralObj::TKvDbNmAddBase)

 public:
  TTestPlacedRecord(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKvDbNmAddBase(IntOwnerList, IntOwner) {}
  KvDbGeneralBaseObjs::TEditDialogClassRef EditDialogClass() override {
    return KvDbGeneralBaseObjs::FindEditDialogClass("TTestEditDialog");
  }
};

class FormPlacementTest : public BusinessRecordsTest {
 protected:
  void SetUp() override {
    BusinessRecordsTest::SetUp();
    Keepsake::RegPersistentClasses({TTestPlacedRecord::ClassRef()});
  }
  void TearDown() override {
    KVFormsUtil::InstallFormsHost(nullptr);
    BusinessRecordsTest::TearDown();
  }
};

TEST_F(FormPlacementTest, RestoredPlacesStayOnTheScreen) {
  const TFormRect Screen{0, 0, 1000, 700};
  struct TCase {
    int Top, Left, Width, Height;
    TFormRect Expected;
  };
  for (const TCase& C :
       std::vector<TCase>{{20, 30, 300, 200, {30, 20, 300, 200}},
                          // Stored wrapped: -536 off the left edge comes back onto it.
                          {20, 65000, 300, 200, {0, 20, 300, 200}},
                          {65526, 30, 300, 200, {30, 0, 300, 200}},
                          // Off the right and bottom edges: moved back in whole.
                          {650, 900, 300, 200, {700, 500, 300, 200}},
                          // Larger than the screen: shrunk to it.
                          {0, 0, 1500, 900, {0, 0, 1000, 700}}}) {
    SCOPED_TRACE(C.Left);
    EXPECT_EQ(
        RestoredFormPlace(static_cast<std::uint16_t>(C.Top), static_cast<std::uint16_t>(C.Left),
                          static_cast<std::uint16_t>(C.Width), static_cast<std::uint16_t>(C.Height),
                          Screen),
        C.Expected);
  }
  // Without a screen to fit, only negative places are lifted to 0.
  EXPECT_EQ(RestoredFormPlace(20, 65000, 300, 200, {}), (TFormRect{0, 20, 300, 200}));
  EXPECT_EQ(RestoredFormPlace(20, 3000, 300, 200, {}), (TFormRect{3000, 20, 300, 200}));
}

TEST_F(FormPlacementTest, LoadFormOpensTheParentsFormAtTheSavedPlace) {
  // A desktop of one screen 1000 x 700 at (0, 0).
  KVFormsUtil::Testing::TWindowlessHost Host;
  Host.Screen = {0, 0, 1000, 700};
  KVFormsUtil::InstallFormsHost(&Host);
  auto* Record = new TTestPlacedRecord(nullptr, nullptr);
  ASSERT_TRUE(Db->WriteIndexedObject(Record));
  std::unique_ptr<TKvDbNmAddFormSvObj> Place = Record->NewFrmSvObj(nullptr, nullptr);
  Place->SetParentObjIndex(Record->index());
  Place->SetPlace(/*Top*/ 40, /*Left*/ 65000, /*Width*/ 320, /*Height*/ 240);
  Place->LoadForm(Db.get());
  ASSERT_NE(Record->NonModalForm(), nullptr);
  EXPECT_EQ(Place->Form(), Record->NonModalForm());
  EXPECT_EQ(Place->ParentObj(), Record);
  EXPECT_EQ(Record->NonModalForm()->Bounds(), (TFormRect{0, 40, 320, 240}));
  EXPECT_EQ(KvDbGeneralBaseObjsTesting::FakeForms().Events.back(), "form1 show");
  // Stored again with the form attached, the record takes the form's place.
  Record->NonModalForm()->SetLeft(15);
  EXPECT_EQ(Stored(*Place),
            Word(21900) + Word(40) + Word(15) + Word(320) + Word(240) + Int32(Record->index()));
}

TEST_F(FormPlacementTest, LoadFormWithoutDatabaseOrParentDoesNothing) {
  TKvDbNmAddFormSvObj Place(nullptr, nullptr);
  Place.SetParentObjIndex(9999);
  Place.LoadForm(nullptr);
  Place.LoadForm(Db.get());
  EXPECT_EQ(Place.Form(), nullptr);
  EXPECT_EQ(KvDbGeneralBaseObjsTesting::FakeForms().Made, 0);
}

TEST_F(FormPlacementTest, PersonsHaveNoFormAddressesTheAddressDialog) {
  TKVDbName Person(nullptr, nullptr);
  EXPECT_EQ(MessageOf([&] { Person.EditObject(false, nullptr, nullptr, 0); }),
            "No Form For ::TKVDbName");
  // The address dialog's windows are not registered here: no form, no failure.
  TKVDbAddressOnly Address(nullptr, nullptr);
  EXPECT_EQ(Address.EditDialogClass(), nullptr);
  EXPECT_FALSE(Address.EditObject(false, nullptr, nullptr, 0));
}

}  // namespace
