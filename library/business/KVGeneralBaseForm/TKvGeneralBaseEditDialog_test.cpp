/*
 * Drives edit dialogs through a fake window, with a script in the user's place, and checks the
 * form, the record on file, the messages and the log. A script in DialogScripts().User runs inside
 * EditObject or Execute, so checks within it see the form open, while those after the call see the
 * outcome. StatusOnFile shows the editing mark: 1 while a dialog holds it, 0 otherwise. A second
 * OpenDb on the same file plays another user. Answers to questions must be queued before the run
 * that asks them.
 */
#include "KVGeneralBaseForm/TKvGeneralBaseEditDialog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KVGeneralBaseForm/DataEntryRights.h"
#include "KVGeneralBaseForm/FormsLog.h"
#include "KVGeneralBaseForm/KVGeneralBaseFormTestSupport.h"
#include "KVGeneralBaseForm/TPreloadFormActivateObject.h"
#include "Platform/Exception.h"

namespace KVGeneralBaseFormTesting {
namespace {

using SharevaultTesting::MessageOf;
using ::testing::ElementsAre;

// An address database whose user holds Privileges.
class TRights : public TDataEntryRights {
 public:
  explicit TRights(std::uint32_t APrivileges) : Privileges(APrivileges) {}
  // Counts whatever database it is asked about as an address database, so the privilege bits alone
  // decide.
  bool IsAddressDatabase(Sharevault::TKVMultiUserDBObjectFile*) override { return true; }
  std::uint32_t CurrentPrivilages(Sharevault::TKVMultiUserDBObjectFile*) override {
    return Privileges;
  }
  // Public, so a test can change the rights while the object stays installed.
  std::uint32_t Privileges;
};

class EditDialogBehaviour : public EditDialogTest {
 protected:
  void TearDown() override {
    // The rights object is a local of the test body and is already gone when TearDown runs, so the
    // pointer to it has to be cleared.
    InstallDataEntryRights(nullptr);
    EditDialogTest::TearDown();
  }
};

TEST_F(EditDialogBehaviour, OkSavesTheFormAndReleasesTheMark) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  TTestEditedRecord* Record = ReadRecord(*Db, N);
  // The script captures locals by reference, which works because it runs inside EditObject, before
  // they go out of scope.
  DialogScripts().User = [&](TFakeView& Window) {
    auto& Dialog = *static_cast<TTestRecordDialog*>(Window.Dialog);
    EXPECT_EQ(Window.Control("EdtName").Text(), u"Smith");  // filled
    EXPECT_TRUE(Dialog.MarkedBeingEdited());
    EXPECT_EQ(StatusOnFile(N), 1);  // other processes see it being edited
    EXPECT_FALSE(Window.MinimizeButton);
    Window.Control("EdtName").UserTypes(u"Smyth");
    EXPECT_TRUE(Dialog.Changed());
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  EXPECT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(StatusOnFile(N), 0);
  // A second database object reads the record from the file, so the check proves the new name was
  // saved and not merely kept in Record.
  auto Reader = OpenDb(Sharevault::DbOpenReadWrite);
  EXPECT_EQ(ReadRecord(*Reader, N)->Name, "Smyth");
  EXPECT_TRUE(Asked().empty());
}

TEST_F(EditDialogBehaviour, WithoutTheDataEntryBitTheFormIsReadOnlyAndOkActsAsCancel) {
  // The dialog's code is 4 by default, and 0x3 & 4 is 0, so this user may not enter data.
  TRights Rights(0x3);  // Force Password Change and Add Users, no Data Entry
  InstallDataEntryRights(&Rights);
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  TTestEditedRecord* Record = ReadRecord(*Db, N);
  DialogScripts().User = [&](TFakeView& Window) {
    EXPECT_TRUE(Window.Dialog->FormReadOnly());
    // The memo is the exception among the input controls: it is set read-only but stays enabled,
    // so its text can still be read. The others are disabled, and the label is left as it is.
    EXPECT_TRUE(Window.Control("MmoNotes").ReadOnly());
    EXPECT_TRUE(Window.Control("MmoNotes").Enabled());
    for (const char* Name : {"EdtName", "CmbKind", "ChkActive", "LstOld"}) {
      EXPECT_FALSE(Window.Control(Name).Enabled()) << Name;
    }
    EXPECT_TRUE(Window.Control("LblName").Enabled());
    EXPECT_EQ(StatusOnFile(N), 0);  // not marked
    // The close is allowed, but the result is turned from OK into Cancel, which is why EditObject
    // answers false below.
    EXPECT_TRUE(Window.UserCloses(mrOk));
    EXPECT_EQ(Window.Result, mrCancel);
  };
  EXPECT_FALSE(Record->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(StatusOnFile(N), 0);
  EXPECT_EQ(Record->Name, "Smith");

  // With the bit the same user edits.
  Rights.Privileges = 0x4;
  // The same rights object is still installed; now 0x4 & 4 is 4, so the dialog opens for editing.
  // The first script expects a read-only form and has to be replaced.
  DialogScripts().User = [&](TFakeView& Window) {
    EXPECT_FALSE(Window.Dialog->FormReadOnly());
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  EXPECT_TRUE(Record->EditObject(false, nullptr, nullptr, 4));
}

TEST_F(EditDialogBehaviour, ClosingAChangedFormWithCancelAsksFirst) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  TTestEditedRecord* Record = ReadRecord(*Db, N);
  // Answers are used up in the order they are queued: Cancel for the first attempt to close, Yes
  // for the second.
  Ui.Messages->Answer(UiSeam::idCancel);
  Ui.Messages->Answer(UiSeam::idYes);
  DialogScripts().User = [&](TFakeView& Window) {
    // Unchanged, Cancel closes without a question; here the user changes the name first.
    Window.Control("EdtName").UserTypes(u"Jones");
    EXPECT_FALSE(Window.UserCloses(mrCancel));  // answered Cancel: the form stays, marked
    EXPECT_EQ(StatusOnFile(N), 1);
    EXPECT_TRUE(Window.UserCloses(mrCancel));  // answered Yes: discarded and released
    // The mark is already gone while the script is running, so the close itself releases it, not
    // the end of EditObject.
    EXPECT_EQ(StatusOnFile(N), 0);
  };
  EXPECT_FALSE(Record->EditObject(false, nullptr, nullptr, 4));
  EXPECT_THAT(Asked(), ElementsAre(u"There are unsaved changes to the form are you sure you want "
                                   u"to exit?",
                                   u"There are unsaved changes to the form are you sure you want "
                                   u"to exit?"));
  EXPECT_EQ(Ui.Messages->Asked()[0].Buttons,
            (UiSeam::TMsgDlgButtons{UiSeam::mbYes, UiSeam::mbCancel}));
  EXPECT_EQ(Record->Name, "Smith");  // nothing written into the object or the file
}

TEST_F(EditDialogBehaviour, AnUnchangedFormClosesWithCancelWithoutAQuestion) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  // Filling the edit fires its change handler too, but changes made before the form is set up do
  // not count, so Cancel finds nothing to ask about.
  DialogScripts().User = [&](TFakeView& Window) { EXPECT_TRUE(Window.UserCloses(mrCancel)); };
  EXPECT_FALSE(ReadRecord(*Db, N)->EditObject(false, nullptr, nullptr, 4));
  EXPECT_TRUE(Asked().empty());
  EXPECT_EQ(StatusOnFile(N), 0);
}

TEST_F(EditDialogBehaviour, AnEntryErrorIsShownAndKeepsTheFormOpen) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  DialogScripts().User = [&](TFakeView& Window) {
    // The test dialog refuses the text "bad" and accepts "good".
    Window.Control("EdtName").UserTypes(u"bad");
    EXPECT_FALSE(Window.UserCloses(mrOk));
    // A refused OK keeps the mark, since the user is still editing.
    EXPECT_EQ(StatusOnFile(N), 1);
    Window.Control("EdtName").UserTypes(u"good");
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  EXPECT_TRUE(ReadRecord(*Db, N)->EditObject(false, nullptr, nullptr, 4));
  // Exactly one message: the second OK, with valid text, must not show the earlier error again.
  EXPECT_THAT(Asked(), ElementsAre(u"There is an error in the Data Entry::X"));
  EXPECT_EQ(Ui.Messages->Asked()[0].Type, UiSeam::mtError);
}

TEST_F(EditDialogBehaviour, ASaveRefusedByTheDatabaseKeepsTheFormOpenWithItsReason) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  auto Other = OpenDb(Sharevault::DbOpenReadWrite);
  DialogScripts().User = [&](TFakeView& Window) {
    // Another holder locks the record while the form is open.
    Sharevault::TKVIndexObject* Index = Other->IndexObjByRefNo(N);
    // A failing ASSERT here leaves only the script, not the whole test.
    ASSERT_TRUE(Other->LockUnlockIndex(Index, true, 0));
    Window.Control("EdtName").UserTypes(u"Jones");
    // The failed save leaves the close as an exception, which MessageOf catches; the text joins
    // the "Unable to Save ::" prefix to the database's own reason.
    EXPECT_EQ(MessageOf([&] { Window.UserCloses(mrOk); }),
              "Unable to Save ::Unable to Save - Record may be locked by other user");
    EXPECT_FALSE(Window.Closed);
    // The lock is lifted before the Cancel, because that close still has to write status 0 to the
    // record.
    ASSERT_TRUE(Other->LockUnlockIndex(Index, false, 0));
    EXPECT_TRUE(Window.UserCloses(mrCancel));  // the user gives up and discards (Yes)
  };
  // The name was changed, so Cancel asks before discarding; this answers it.
  Ui.Messages->Answer(UiSeam::idYes);
  EXPECT_FALSE(ReadRecord(*Db, N)->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(StatusOnFile(N), 0);
}

TEST_F(EditDialogBehaviour, WithoutADatabaseTheRunRaisesAndEditObjectAnswersFalse) {
  TTestEditedRecord Record(nullptr, nullptr);
  TTestRecordDialog Dialog(&Record, nullptr);
  // The link is checked before the window is used, so the run stops here without showing anything.
  EXPECT_EQ(MessageOf([&] { Dialog.Execute(); }),
            "No Database Link in Execute forTTestRecordDialog");
  // Waives the link. The dialog lives on the stack and its record never owned it, so Execute does
  // not delete it.
  Dialog.NoLinkNeeded = true;
  DialogScripts().User = nullptr;
  EXPECT_FALSE(Dialog.Execute());

  const std::string Log = Dir.File("forms.log");
  SetFormsLogFile(AnsiString(Log.c_str()), "JANE");
  // The same failure by way of EditObject does not reach the caller: it becomes a line in the
  // forms log and the answer false.
  EXPECT_FALSE(Record.EditObject(false, nullptr, nullptr, 4));
  EXPECT_THAT(PlatformTesting::ReadFileBytes(Log),
              ::testing::EndsWith("User Name::JANE\r\nTTestRecordDialog:No Database Link in "
                                  "Execute forTTestRecordDialog\r\n"));
}

TEST_F(EditDialogBehaviour, AFillingFailureIsShownAndTheFormStaysOpen) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  // Throws whenever the test dialog fills its controls, which stands for any failure in a derived
  // ObjectToForm.
  DialogScripts().OnObjectToForm = [] { throw Platform::Exception("no such field"); };
  DialogScripts().User = [&](TFakeView& Window) {
    // The form counts as set up even though its fill failed, and it can still be closed normally.
    EXPECT_TRUE(Window.Dialog->IsSetUp());
    EXPECT_TRUE(Window.UserCloses(mrCancel));
  };
  EXPECT_FALSE(ReadRecord(*Db, N)->EditObject(false, nullptr, nullptr, 4));
  EXPECT_THAT(Asked(), ElementsAre(u"There Was an Error In the Form Update :: TTestRecordDialog:"
                                   u"no such field Please advise Software Vender"));
  EXPECT_EQ(Ui.Messages->Asked()[0].Buttons, (UiSeam::TMsgDlgButtons{UiSeam::mbCancel}));
}

TEST_F(EditDialogBehaviour, AStaleObjectIsReadAgainWhenItsDialogIsMadeAndTheLogSaysSo) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  TTestEditedRecord* Record = ReadRecord(*Db, N);
  {
    auto Other = OpenDb(Sharevault::DbOpenReadWrite);
    // FNow counts in days, so 1.0 / 86400 moves it on by one second and the other user's save gets
    // a later time than the first.
    FNow += 1.0 / 86400;
    TTestEditedRecord* Copy = ReadRecord(*Other, N);
    Copy->Name = "Jones";
    ASSERT_TRUE(Copy->SaveToDb());
  }
  const std::string Log = Dir.File("forms.log");
  SetFormsLogFile(AnsiString(Log.c_str()), "");
  // Making the dialog runs AfterConstruction, which finds Record out of date and reads it again.
  TKvBaseForm* Dialog = Record->NewModalDialog(nullptr);
  ASSERT_NE(Dialog, nullptr);
  // Record is the same pointer as before, so the object was refreshed in place and not replaced.
  EXPECT_EQ(Record->Name, "Jones");
  EXPECT_THAT(PlatformTesting::ReadFileBytes(Log),
              ::testing::EndsWith("TTestRecordDialog:Object" + std::to_string(N) +
                                  ":: Required updated data::TTestEditedRecord\r\n"));
}

TEST_F(EditDialogBehaviour, ACtrlAInTheFocusedMemoSelectsItsText) {
  TTestEditedRecord Record(nullptr, nullptr);
  TTestRecordDialog Dialog(&Record, nullptr);
  TFakeControl& Memo = Dialog.Window().Control("MmoNotes");
  EXPECT_FALSE(Dialog.EditKeyDown('A', ssCtrl));  // no memo has the focus
  Memo.FFocused = true;
  // The modifiers must be exactly Ctrl: ssCtrl | ssShift is 2 | 1 = 3, which does not match 2.
  EXPECT_FALSE(Dialog.EditKeyDown('A', ssCtrl | ssShift));
  EXPECT_FALSE(Dialog.EditKeyDown('B', ssCtrl));
  EXPECT_TRUE(Dialog.EditKeyDown('A', ssCtrl));
  // Of the four key presses, only the last one reached the memo.
  EXPECT_EQ(Memo.SelectAllCalls, 1);
}

TEST_F(EditDialogBehaviour, PreloadedDialogsFillOnePerIdleTurnAndAFailureDropsTheRest) {
  TTestEditedRecord First(nullptr, nullptr);
  TTestEditedRecord Second(nullptr, nullptr);
  TTestEditedRecord Third(nullptr, nullptr);
  // Keeps the requested turns instead of running them, so the test decides when the program is
  // idle.
  struct TTurns : TIdleTurns {
    void Request(std::function<void()> Turn) override { Pending.push_back(std::move(Turn)); }
    std::vector<std::function<void()>> Pending;
  } Turns;
  InstallIdleTurns(&Turns);
  First.PreloadModalDialog(nullptr);
  Second.PreloadModalDialog(nullptr);
  Third.PreloadModalDialog(nullptr);
  ASSERT_EQ(PreloadFormActivateObject().Waiting().size(), 3u);
  ASSERT_EQ(Turns.Pending.size(), 1u);  // one turn asked for at a time
  auto RunTurn = [&] {
    // The turn is taken out of the list before it runs, because it may request the next one, and
    // growing or erasing Pending under a running element would destroy it.
    auto Turn = std::move(Turns.Pending.front());
    Turns.Pending.erase(Turns.Pending.begin());
    Turn();
  };
  // One turn fills one dialog: three were waiting, two are left, and a single new turn has been
  // requested for them.
  RunTurn();
  EXPECT_EQ(DialogScripts().PreloadCalls, 1);
  EXPECT_EQ(PreloadFormActivateObject().Waiting().size(), 2u);
  ASSERT_EQ(Turns.Pending.size(), 1u);
  DialogScripts().OnPreload = [] { throw Platform::Exception("cannot fill"); };
  // The exception comes out of the turn itself. The waiting list is emptied and no further turn is
  // requested, so the third dialog is never filled.
  EXPECT_EQ(MessageOf(RunTurn), "cannot fill");
  EXPECT_TRUE(PreloadFormActivateObject().Waiting().empty());
  EXPECT_TRUE(Turns.Pending.empty());
  // A dialog freed while waiting leaves the list.
  TTestEditedRecord Fourth(nullptr, nullptr);
  Fourth.PreloadModalDialog(nullptr);
  Fourth.NewModalDialog(nullptr);  // frees the idle preloaded one
  EXPECT_TRUE(PreloadFormActivateObject().Waiting().empty());
  // Turns is a local that is destroyed when the test ends, so it must not stay installed.
  InstallIdleTurns(nullptr);
}

TEST_F(EditDialogBehaviour, ADialogItsObjectDroppedDuringTheRunFreesItself) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  TTestEditedRecord* Record = ReadRecord(*Db, N);
  // The record owns this dialog, so Execute sees it as owned before the run.
  TKvBaseForm* Dialog = Record->NewModalDialog(nullptr);
  // The script goes straight to this window, as the dialog has already been made.
  static_cast<TTestRecordDialog*>(Dialog)->Window().Script = [&](TFakeView& Window) {
    // From here OwnerOf answers false while the record is still live, the case in which Execute
    // deletes the dialog at its end.
    Record->DropForm(Window.Dialog);
    EXPECT_TRUE(Window.UserCloses(mrCancel));
  };
  EXPECT_FALSE(Dialog->Execute());  // freed inside (the sanitizers see a leak otherwise)
  EXPECT_EQ(Record->ModelEditDlg(), nullptr);
}

TEST_F(EditDialogBehaviour, ShowNonModalIsReadOnlyAndNeedsALink) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  TTestEditedRecord* Record = ReadRecord(*Db, N);
  auto* View = static_cast<TTestRecordDialog*>(Record->ViewObjectForm());
  ASSERT_NE(View, nullptr);
  EXPECT_TRUE(View->Window().ShownNonModal);
  EXPECT_TRUE(View->FormReadOnly());
  EXPECT_EQ(View->Window().Control("EdtName").Text(), u"Smith");
  EXPECT_FALSE(View->Window().Control("EdtName").Enabled());
  // A read-only view does not mark the record, so others can still edit it.
  EXPECT_EQ(StatusOnFile(N), 0);

  TTestEditedRecord Loose(nullptr, nullptr);
  TTestRecordDialog Unlinked(&Loose, nullptr);
  // Without a link the method returns before it fills or shows anything.
  Unlinked.ShowNonModal();
  EXPECT_FALSE(Unlinked.Window().ShownNonModal);
}

TEST_F(EditDialogBehaviour, AnOwnerDialogHandsItsControlsOverBeforeAndTakesThemBackOnOk) {
  auto Db = OpenDb(Sharevault::DbCreate);
  const std::int32_t N = StoreRecord(*Db, "Smith");
  TTestEditedRecord* Record = ReadRecord(*Db, N);
  TTestEditedRecord Child(nullptr, nullptr);
  auto* Owner = static_cast<TTestRecordDialog*>(Record->NewModalDialog(nullptr));
  Owner->SetDbLink(Db.get());
  // Writes the field directly rather than through SetText or UserTypes, so no change handler runs.
  Owner->Window().Control("EdtName").FText = u"Typed";  // not yet in the object
  // Only the inner dialog runs. Finding "Typed" in Record proves that the owner's FormToObject ran
  // before the inner window opened.
  DialogScripts().User = [&](TFakeView& Window) {
    EXPECT_EQ(Record->Name, "Typed");
    Record->Name = "Changed by child";
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  TTestRecordDialog Inner(&Child, Owner);
  // Child has no database, so the run would raise without this.
  Inner.NoLinkNeeded = true;
  Inner.ExcludeCommit();
  EXPECT_TRUE(Inner.Execute());
  // After OK, Execute fills the owner again from Record, which replaces "Typed" with the name the
  // script set.
  EXPECT_EQ(Owner->Window().Control("EdtName").Text(), u"Changed by child");
}

}  // namespace
}  // namespace KVGeneralBaseFormTesting

namespace KVGeneralBaseFormTesting {
namespace {

TEST_F(EditDialogTest, AFailedWindowEventIsLoggedThenShownAndGoesNoFurther) {
  TTestEditedRecord Record(nullptr, nullptr);
  TTestRecordDialog Dialog(&Record, nullptr);
  const std::string Log = Dir.File("forms.log");
  SetFormsLogFile(AnsiString(Log.c_str()), "JANE");
  // The call is made outside a modal run and must not throw; the same text has to reach both the
  // log and the user.
  Dialog.WindowEventFailed(Platform::Exception("paint failed"));
  EXPECT_THAT(PlatformTesting::ReadFileBytes(Log),
              ::testing::EndsWith("User Name::JANE\r\nTTestRecordDialog:paint failed\r\n"));
  EXPECT_THAT(Asked(), ::testing::ElementsAre(u"paint failed"));
}

}  // namespace
}  // namespace KVGeneralBaseFormTesting
