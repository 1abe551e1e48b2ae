/*
 * Exercises how a persistent object makes, runs, owns and frees its modal edit dialog and its
 * non-modal form, using fake forms instead of real windows. FakeForms() records what happens:
 * Events is the ordered log, Made and Freed are counters, and forms are numbered in the order they
 * are made. The OnExecute hook runs inside a dialog's modal run, so checks placed in it see the
 * object's state mid-run, and its answer becomes the result of EditObject. Events accumulates
 * within a test, so tests clear it before the stretch they compare.
 */
#include "KvDbGeneralBaseObjs/TKvDbBase.h"

#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KvDbGeneralBaseObjs/KvDbGeneralBaseObjsTestSupport.h"
#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"

namespace KvDbGeneralBaseObjsTesting {
namespace {

using SharevaultTesting::MessageOf;
using ::testing::ElementsAre;

class TKvDbBaseTest : public BusinessBaseTest {};

// The object a test edits; freed by the test.
std::unique_ptr<TTestEditedRecord> NewRecord() {
  return std::make_unique<TTestEditedRecord>(nullptr, nullptr);
}

TEST_F(TKvDbBaseTest, AClassWithoutAFormRaisesNoFormForItsName) {
  TKvDbBase Plain(nullptr, nullptr);
  // MessageOf turns the raised exception into its text, so each of the four entry points is
  // checked for the same message.
  EXPECT_EQ(MessageOf([&] { Plain.EditObject(false, nullptr, nullptr, 4); }),
            "No Form For ::TKvDbBase");
  EXPECT_EQ(MessageOf([&] { Plain.NewModalDialog(nullptr); }), "No Form For ::TKvDbBase");
  EXPECT_EQ(MessageOf([&] { Plain.ViewObjectForm(); }), "No Form For ::TKvDbBase");
  EXPECT_EQ(MessageOf([&] { Plain.NonModalEditForm(); }), "No Form For ::TKvDbBase");
}

TEST_F(TKvDbBaseTest, AClassWhoseWindowsAreNotRegisteredHasNoDialog) {
  // With the registrations cleared, the calls answer False or nullptr; they do not raise as they
  // do for TKvDbBase itself.
  KvDbGeneralBaseObjs::ClearEditDialogClasses();
  auto Record = NewRecord();
  EXPECT_FALSE(Record->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(Record->NonModalEditForm(), nullptr);
  EXPECT_EQ(Record->ViewObjectForm(), nullptr);
}

TEST_F(TKvDbBaseTest, EditObjectRunsAFreshDialogSetUpForTheCallAndFreesIt) {
  auto Db = OpenDb(Sharevault::DbCreate);
  auto* Record = new TTestEditedRecord(nullptr, nullptr);
  // Writing the object ties it to Db, which the DbLink check inside the first run relies on. The
  // test does not delete Record afterwards.
  ASSERT_TRUE(Db->WriteIndexedObject(Record));
  TFakeForm* Seen = nullptr;
  FakeForms().OnExecute = [&](TFakeForm& Form) {
    Seen = &Form;
    // ModelEditDlg answers the dialog only while it is running; after EditObject returns it is
    // nullptr again.
    EXPECT_EQ(Record->ModelEditDlg(), &Form);
    EXPECT_EQ(Form.Object, Record);
    EXPECT_EQ(Form.DataEntryCodes, 0x24u);
    EXPECT_FALSE(Form.ReadOnly);
    EXPECT_EQ(Form.DbLink, Db.get());  // no link given: the object's database
    return true;
  };
  EXPECT_TRUE(Record->EditObject(false, nullptr, nullptr, 0x24));
  // Seen is only tested for null, to prove that the hook ran. The form it pointed to has already
  // been freed, so it must not be dereferenced here.
  ASSERT_NE(Seen, nullptr);
  EXPECT_EQ(Record->ModelEditDlg(), nullptr);
  EXPECT_THAT(FakeForms().Events, ElementsAre("form1 made", "form1 run", "form1 freed"));

  // A cancelled run answers False; a given link and read-only reach the dialog.
  auto Other = OpenDb(Sharevault::DbOpenReadWrite);
  FakeForms().OnExecute = [&](TFakeForm& Form) {
    EXPECT_TRUE(Form.ReadOnly);
    EXPECT_EQ(Form.DbLink, Other.get());
    return false;
  };
  // Record still belongs to Db, yet the link passed in wins over the object's own database.
  EXPECT_FALSE(Record->EditObject(true, Other.get(), nullptr, 4));
  EXPECT_EQ(FakeForms().Freed, 2);
}

TEST_F(TKvDbBaseTest, TheNextDialogOpensWhereTheLastWasClosed) {
  auto Record = NewRecord();
  FakeForms().OnExecute = [](TFakeForm& Form) {
    // The fields are left, top, width and height: the second dialog logs left 140, top 90, width
    // 520 and height 410.
    Form.Rect = {140, 90, 520, 410};  // the user moved and sized it
    return true;
  };
  ASSERT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  // The form is already freed at this point, so its bounds must have been copied to the object
  // before that.
  EXPECT_EQ(Record->CarryFormBounds(), (TFormRect{140, 90, 520, 410}));
  FakeForms().Events.clear();
  // Without a hook the fake run still answers True, and nothing alters the placement of the second
  // dialog.
  FakeForms().OnExecute = nullptr;
  ASSERT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  // ElementsAre also checks the order: the state is set first, then the size, then the position,
  // all before the run.
  EXPECT_THAT(FakeForms().Events,
              ElementsAre("form2 made", "form2 state normal", "form2 width 520", "form2 height 410",
                          "form2 top 90", "form2 left 140", "form2 run", "form2 freed"));
}

TEST_F(TKvDbBaseTest, ADialogClosedMaximisedReopensMaximisedWithoutACarriedSize) {
  auto Record = NewRecord();
  FakeForms().OnExecute = [](TFakeForm& Form) {
    Form.Rect = {5, 5, 640, 480};
    return true;
  };
  // This first run leaves a normal placement on the object, so the third dialog has an earlier
  // size that it could wrongly apply.
  ASSERT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  FakeForms().OnExecute = [](TFakeForm& Form) {
    Form.State = TWindowState::wsMaximized;
    return true;
  };
  ASSERT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  FakeForms().Events.clear();
  FakeForms().OnExecute = nullptr;
  ASSERT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  // Only the state is set on form3. Any width, height, top or left event here would mean that
  // bounds were applied to a maximised window.
  EXPECT_THAT(FakeForms().Events,
              ElementsAre("form3 made", "form3 state maximised", "form3 run", "form3 freed"));
}

TEST_F(TKvDbBaseTest, APreloadedDialogIsRunAsItIsAndStaysReadOnly) {
  auto Record = NewRecord();
  TKvBaseForm* Preloaded = Record->PreloadModalDialog(nullptr);
  ASSERT_NE(Preloaded, nullptr);
  EXPECT_TRUE(static_cast<TFakeForm*>(Preloaded)->Preload);
  // EditObject is called below with read-only False, so the True seen in the hook shows that it
  // does not reset a dialog prepared beforehand.
  Preloaded->SetFormReadOnly(true);
  TKvBaseForm* Ran = nullptr;
  FakeForms().OnExecute = [&](TFakeForm& Form) {
    Ran = &Form;
    EXPECT_TRUE(Form.ReadOnly);
    return true;
  };
  EXPECT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(Ran, Preloaded);
  // One form made and one freed: the preloaded dialog served the run and was freed after it like
  // any other.
  EXPECT_EQ(FakeForms().Made, 1);
  EXPECT_EQ(FakeForms().Freed, 1);
}

TEST_F(TKvDbBaseTest, ANewDialogFreesAnIdleOneButNeverARunningOne) {
  auto Record = NewRecord();
  Record->PreloadModalDialog(nullptr);
  TKvBaseForm* Second = Record->NewModalDialog(nullptr);
  EXPECT_EQ(FakeForms().Freed, 1);  // the idle preloaded dialog
  EXPECT_EQ(Record->ModelEditDlg(), Second);

  // Inside the run of its dialog a direct NewModalDialog leaves the running one alone.
  FakeForms().Events.clear();
  FakeForms().OnExecute = [&](TFakeForm& Form) {
    TKvBaseForm* Newer = Record->NewModalDialog(nullptr);
    EXPECT_NE(Newer, &Form);
    // Form is no longer the current modal dialog once Newer exists, but the object must still
    // count it as its own so that it is freed after the run.
    EXPECT_TRUE(Record->OwnerOf(&Form));
    return true;
  };
  EXPECT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  // There is no "form2 made" because EditObject runs the idle dialog that is already there. form3
  // is not freed with form2.
  EXPECT_THAT(FakeForms().Events, ElementsAre("form2 run", "form3 made", "form2 freed"));
  // The newer dialog waits idle as the modal dialog; the object frees it with itself.
  EXPECT_NE(Record->ModelEditDlg(), nullptr);
  Record.reset();
  EXPECT_EQ(FakeForms().Freed, FakeForms().Made);
}

TEST_F(TKvDbBaseTest, ANestedEditOfTheSameObjectHandsTheRunningDialogBack) {
  auto Record = NewRecord();
  TKvBaseForm* Outer = nullptr;
  int Depth = 0;
  // The same hook serves both levels; Depth tells them apart, 1 for the outer run and 2 for the
  // nested one.
  FakeForms().OnExecute = [&](TFakeForm& Form) {
    if (++Depth == 1) {
      Outer = &Form;
      // A button of the running dialog edits the same object again.
      EXPECT_FALSE(Record->EditObject(false, nullptr, nullptr, 4));
      EXPECT_EQ(Record->ModelEditDlg(), Outer);
      // Set after the nested dialog has closed, so the outer bounds are the last to be carried
      // when form1 closes.
      Form.Rect = {1, 2, 333, 222};
      return true;
    }
    EXPECT_NE(&Form, Outer);
    EXPECT_EQ(Record->ModelEditDlg(), &Form);
    EXPECT_TRUE(Record->OwnerOf(Outer));
    return false;
  };
  EXPECT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  EXPECT_THAT(FakeForms().Events, ElementsAre("form1 made", "form1 run", "form2 made", "form2 run",
                                              "form2 freed", "form1 freed"));
  EXPECT_EQ(Record->ModelEditDlg(), nullptr);
  // The outer dialog's placement is the one carried.
  EXPECT_EQ(Record->CarryFormBounds(), (TFormRect{1, 2, 333, 222}));
}

TEST_F(TKvDbBaseTest, AFailureInsideTheRunReadsAsNotConfirmedAndIsLogged) {
  auto Record = NewRecord();
  // The return type is spelled out because a lambda that only throws would be deduced as void,
  // which does not fit a hook that answers a bool.
  FakeForms().OnExecute = [](TFakeForm&) -> bool {
    throw Platform::Exception("No Database Link in Execute forTTestEditDialog");
  };
  EXPECT_FALSE(Record->EditObject(false, nullptr, nullptr, 4));
  EXPECT_THAT(
      FakeForms().Events,
      ElementsAre("form1 made", "form1 run",
                  "form1 log No Database Link in Execute forTTestEditDialog", "form1 freed"));
  EXPECT_EQ(Record->ModelEditDlg(), nullptr);
}

TEST_F(TKvDbBaseTest, ADialogDroppedDuringItsRunIsNotFreedByTheObject) {
  auto Record = NewRecord();
  std::unique_ptr<TKvBaseForm> Taken;
  FakeForms().OnExecute = [&](TFakeForm& Form) {
    Record->DropForm(&Form);
    EXPECT_FALSE(Record->OwnerOf(&Form));
    // This only takes ownership. The form is still inside its own run, so the deletion waits until
    // EditObject has returned.
    Taken.reset(&Form);  // whoever drops a form frees it
    return true;
  };
  EXPECT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(FakeForms().Freed, 0);
  Taken.reset();
  EXPECT_EQ(FakeForms().Freed, 1);
}

TEST_F(TKvDbBaseTest, ViewObjectFormShowsReadOnlyAndFreesItsFormOnFailure) {
  auto Db = OpenDb(Sharevault::DbCreate);
  auto* Record = new TTestEditedRecord(nullptr, nullptr);
  ASSERT_TRUE(Db->WriteIndexedObject(Record));
  TKvBaseForm* View = Record->ViewObjectForm();
  ASSERT_NE(View, nullptr);
  auto* Fake = static_cast<TFakeForm*>(View);
  EXPECT_TRUE(Fake->ReadOnly);
  EXPECT_EQ(Fake->DbLink, Db.get());
  EXPECT_EQ(Record->NonModalForm(), View);
  EXPECT_EQ(Record->NonModalEditForm(), View);  // kept, not made again
  EXPECT_EQ(FakeForms().Made, 1);

  // The form kept from the first call is the one that fails to show. It is then freed and
  // forgotten, so View and Fake dangle after the next call.
  FakeForms().OnShowNonModal = [](TFakeForm&) { throw Platform::Exception("no screen"); };
  EXPECT_EQ(Record->ViewObjectForm(), nullptr);
  EXPECT_EQ(Record->NonModalForm(), nullptr);
  EXPECT_EQ(FakeForms().Freed, 1);
}

TEST_F(TKvDbBaseTest, TheObjectFreesItsModalDialogBeforeItsNonModalForm) {
  auto Record = NewRecord();
  Record->NonModalEditForm();
  Record->NewModalDialog(nullptr);
  FakeForms().Events.clear();
  Record.reset();
  // form1 is the non-modal form and form2 the modal dialog, so the order is the reverse of their
  // making.
  EXPECT_THAT(FakeForms().Events, ElementsAre("form2 freed", "form1 freed"));
}

TEST_F(TKvDbBaseTest, DropFormForgetsWithoutFreeingAndOwnerOfFollows) {
  auto Record = NewRecord();
  std::unique_ptr<TKvBaseForm> Modal(nullptr);
  TKvBaseForm* Form = Record->NonModalEditForm();
  TKvBaseForm* Dialog = Record->NewModalDialog(nullptr);
  EXPECT_TRUE(Record->OwnerOf(Form));
  EXPECT_TRUE(Record->OwnerOf(Dialog));
  EXPECT_FALSE(Record->OwnerOf(nullptr));
  Record->DropForm(Dialog);
  Modal.reset(Dialog);
  EXPECT_FALSE(Record->OwnerOf(Dialog));
  EXPECT_EQ(Record->ModelEditDlg(), nullptr);
  EXPECT_EQ(Record->NonModalForm(), Form);
  EXPECT_EQ(FakeForms().Freed, 0);
  // Dropping nullptr must leave the non-modal form in place: of the two frees counted at the end,
  // one comes from Modal and one from Record.
  Record->DropForm(nullptr);
  Modal.reset();
  Record.reset();
  EXPECT_EQ(FakeForms().Freed, 2);
}

TEST_F(TKvDbBaseTest, PresetFormDetailsTakesThePlaceOfTheOtherObjectsOpenDialog) {
  auto Source = NewRecord();
  auto Target = NewRecord();
  // A null source is accepted and leaves Target usable for the real call below.
  Target->PresetFormDetails(nullptr);
  TKvBaseForm* Open = Source->NewModalDialog(nullptr);
  // The dialog is never run or closed, so the bounds expected below can only come from reading the
  // open form. Source's own carried bounds are updated as well as Target's.
  static_cast<TFakeForm*>(Open)->Rect = {30, 40, 250, 150};
  Target->PresetFormDetails(Source.get());
  EXPECT_EQ(Source->CarryFormBounds(), (TFormRect{30, 40, 250, 150}));
  EXPECT_EQ(Target->CarryFormBounds(), (TFormRect{30, 40, 250, 150}));
  EXPECT_EQ(Target->CarryWindowsState(), TWindowState::wsNormal);
}

// An object whose check passes without clearing the text of an earlier failure.
class TStaleValidation : public TKvDbBase {
  KV_PERSISTENT_CLASS(TStaleValidation, TKvDbBase)

 public:
  TStaleValidation(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKvDbBase(IntOwnerList, IntOwner) {}
  bool ValidateEdit() override {
    // The text is written only on failure, so a later pass leaves the old message in the field.
    if (Fail) FValidationErrors = "Name is missing";
    return !Fail;
  }
  bool Fail = true;
};

TEST_F(TKvDbBaseTest, ValidateEditStringIsEmptyWhenTheCheckPassesWhateverTheOldText) {
  TKvDbBase Plain(nullptr, nullptr);
  EXPECT_TRUE(Plain.ValidateEdit());
  EXPECT_EQ(Plain.ValidateEditString(), "");
  TStaleValidation Stale(nullptr, nullptr);
  EXPECT_EQ(Stale.ValidateEditString(), "Name is missing");
  Stale.Fail = false;
  // FValidationErrors still holds "Name is missing" here, so the empty result must follow from the
  // answer of ValidateEdit and not from the field.
  EXPECT_EQ(Stale.ValidateEditString(), "");
}

TEST_F(TKvDbBaseTest, ADescendantStoresExactlyTheStoredObjectsBasePart) {
  // Stored through the engine: the class's register index, then the 16-bit data version
  // 21900 (8C 55), and nothing of the form tie: Store writes those two bytes only. (The
  // payload read back runs on to the end of its block.)
  auto Db = OpenDb(Sharevault::DbCreate);
  auto* Object = new TKvDbBase(nullptr, nullptr);
  ASSERT_TRUE(Db->WriteIndexedObject(Object));
  const std::string Stream = SharevaultTesting::Load(*Db, Object->IndexObj());
  // Two bytes of register index plus two of version. The check also keeps substr(2, 2) within the
  // data.
  ASSERT_GE(Stream.size(), 4u);
  // 21900 is 0x558C and is stored low byte first, hence 8C before 55.
  EXPECT_EQ(Stream.substr(2, 2), SharevaultTesting::B({0x8C, 0x55}));

  Platform::TMemoryStream Mine;
  Platform::TMemoryStream Base;
  TKvDbBase(nullptr, nullptr).Store(Mine);
  Sharevault::TKVMultiUserDbBaseObj(nullptr, nullptr).Store(Base);
  // The size is asserted first, so that an extra field written by TKvDbBase fails here and the
  // two-byte comparison stays inside Mine.
  ASSERT_EQ(Mine.Size(), 2);
  EXPECT_EQ(0, std::memcmp(Mine.Memory(), Base.Memory(), 2));
}

}  // namespace
}  // namespace KvDbGeneralBaseObjsTesting
