// The address dialog over a window whose user is a script: the search as the user types, the
// duplicate questions, the suburb check, the form of a stored and of the null address, the
// residents, erasing, taking an existing address, and opening a similar address on top.

#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DlgAddressEdt/DlgAddressEdtTestSupport.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/TKVConfigBaseObj.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "KVGeneralBaseForm/DataEntryRights.h"
#include "KVGeneralBaseForm/FormsLog.h"
#include "Platform/Delay.h"
#include "Sharevault/EngineConfig.h"
#include "UiSeam/KvArrayToTMSGridUtils.h"

namespace DlgAddressEdtTesting {
namespace {

using KVDbGeneralObj::TCoreConfigManager;
using KVDbGeneralObj::TKVDbName;
using KVGeneralBaseForm::mrCancel;
using KVGeneralBaseForm::mrOk;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;
using ::testing::ElementsAre;
using C = TAddressControl;

// Both texts are compared whole with what the dialog asked, so a change of wording in the dialog
// must be made here too. The first question takes OK or Cancel, the second Yes or No.
const char* const DuplicateQuestion = "Do you REALLY want to Duplicate this address";
const char* const ReconsiderQuestion = "Do you want to reconsider Duplicating this address";

// The user fills a new address with 12 MAIN Street in SMALLTOWN, the suburb first.
void TypeTwelveMainStreet(TFakeAddressView& W, TDlgEditAddress& D) {
  // With the suburb chosen first, the later searches list the rows of SMALLTOWN alone, which puts
  // number 12 at row 1. Without it BIGTOWN's 12 MAIN ST would be listed as well and the row
  // numbers that the tests use would shift.
  W.Pick(C::CmbxSuburbPostCode, "SMALLTOWN, 4000");
  // The edits of a new address hold placeholder texts, and typing adds to what stands there, so
  // each edit is emptied first.
  W.Clear(C::EdtUnitStreetNo);
  W.Type(C::EdtUnitStreetNo, "12");
  W.Clear(C::EdtStreetName);
  W.Type(C::EdtStreetName, "MAIN");
  W.Type(C::CmbxStreetAve, "Street");
  D.EdtAddressChange(C::CmbxStreetAve);  // the type combo is left
}

// The script is only stored here. It runs inside EditObject at the end of the test, while the
// dialog is open, so its expectations see the live window and the code after EditObject sees the
// outcome.
TEST_F(AddressDialogTest, TypingAnExistingAddressCompletesSelectsFlashesAndOffersIt) {
  TKVDbAddressOnly Address(nullptr, nullptr);
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    // A new address searches at once, but not while the placeholders stand; the caption
    // above the edits shows no placeholder as an address.
    EXPECT_EQ(W.Text(C::EdtStreetName), "Insert Street Name");
    // Number, street and suburb are still placeholders at this point, so there is no address to
    // show and the label stays hidden.
    EXPECT_EQ(W.Caption(C::LblAddress), u"");
    EXPECT_FALSE(W.Shown(C::LblAddress));
    EXPECT_TRUE(W.Shown(C::BtnNoFixedAddressCancel));
    EXPECT_FALSE(W.Shown(C::BtnEraseAddress));
    EXPECT_EQ(W.Fake(C::CmbxStreetAve).Items.size(), 49u);
    EXPECT_EQ(W.Fake(C::CmbxAveStMod).Items.size(), 7u);
    EXPECT_EQ(W.Fake(C::CmbxSuburbPostCode).Items.size(), 2u);
    EXPECT_EQ(W.Text(C::CmbxStreetAve), "");
    EXPECT_EQ(W.ControlWidth(C::EdtAddressLocationName), 1);  // collapsed while empty
    // Entering the edit opens it from the collapsed width of 1 to 180.
    D.EdtAddressLocationNameEnter();
    EXPECT_EQ(W.ControlWidth(C::EdtAddressLocationName), 180);

    W.Pick(C::CmbxSuburbPostCode, "SMALLTOWN, 4000");
    W.Clear(C::EdtUnitStreetNo);
    W.Type(C::EdtUnitStreetNo, "12");
    W.Clear(C::EdtStreetName);
    W.Type(C::EdtStreetName, "MAI");
    // "MAI" is the beginning of MAIN: the rest is offered, selected.
    EXPECT_EQ(W.Text(C::EdtStreetName), "MAIN");
    // The pair is start and length: three letters were typed, so the selection begins at 3 and
    // covers the one offered letter, N. Because that letter is selected, the next key replaces it
    // and the text does not become MAINN.
    EXPECT_EQ(W.Selection(C::EdtStreetName), (std::pair<int, int>{3, 1}));
    EXPECT_TRUE(W.Shown(C::AdvGrdSimilarAddress));
    // Rows are listed already, but number, street and type do not yet name one stored address
    // together, so nothing flashes.
    EXPECT_FALSE(D.Flashing());
    W.Type(C::EdtStreetName, "N");  // replaces the selection
    EXPECT_EQ(W.Text(C::EdtStreetName), "MAIN");
    EXPECT_EQ(W.Selection(C::EdtStreetName), (std::pair<int, int>{4, 0}));

    W.Type(C::CmbxStreetAve, "Street");
    // Typing into the type combo is followed by an explicit change call, which brings the text to
    // its normal form and searches again with the type included.
    D.EdtAddressChange(C::CmbxStreetAve);
    EXPECT_EQ(W.Text(C::CmbxStreetAve), "ST");  // the search's normal form
    EXPECT_THAT(W.GridRows(), ElementsAre("MAIN ST 10", "MAIN ST 12", "MAIN ST 14"));
    // Rows count from 0, so row 1 of 10, 12, 14 is the number 12 that was typed. The search
    // selects the exact match by itself, with no click.
    EXPECT_EQ(W.Grid.Selection().Top, 1);
    // GridNumbers runs parallel to the grid rows and gives the database number behind each; the
    // two must stay in step for the buttons to take the right address.
    EXPECT_EQ(D.GridNumbers()[1], Stored["12 MAIN ST"]->index());
    // The last column takes the grid's width (600) less 5.
    EXPECT_EQ(UiSeam::TotalColWidths(&W.Grid), 595);
    // The exact match starts the flash, which shows in the dialog's own state, in the running
    // timer and in the colour. The colour begins as lime, so the first timer tick turns it off and
    // the second turns it on again.
    EXPECT_TRUE(D.Flashing());
    EXPECT_TRUE(W.FlashTimerRunning);
    EXPECT_TRUE(W.FlashLime);
    EXPECT_TRUE(W.Shown(C::PnlAddressFlash));
    EXPECT_TRUE(W.Shown(C::BtnThisAddress));
    EXPECT_FALSE(W.Shown(C::BtnThisStreet));  // the street exists in the chosen suburb
    EXPECT_TRUE(W.Shown(C::BtnShowAddressLists));
    EXPECT_EQ(W.Caption(C::BtnShowAddressLists), u"Hide Search");
    D.FlashTimer();
    EXPECT_FALSE(W.FlashLime);
    D.FlashTimer();
    EXPECT_TRUE(W.FlashLime);

    // A click on a row stops the flash and offers both buttons.
    D.AdvGrdSimilarAddressClickCell(0, 2);
    EXPECT_FALSE(D.Flashing());
    EXPECT_FALSE(W.FlashTimerRunning);
    EXPECT_TRUE(W.Shown(C::BtnThisStreet));
    EXPECT_TRUE(W.Shown(C::BtnThisAddress));
    // Cancel on a form with typed text asks about the unsaved changes; the answer to that is
    // queued below, before the dialog is opened.
    W.UserCloses(mrCancel);
  }};
  Ui.Messages->Answer(UiSeam::idYes);  // leave without saving
  // The address was cancelled and so not stored. That is why it may live on the stack here,
  // whereas the tests that store one must create it on the heap and give it up to the database.
  EXPECT_FALSE(Address.EditObject(false, Book.get(), nullptr, 4));
}

// The second question is put the other way round, so the answers that keep the duplicate are OK
// and then No. Yes to the second one means the user reconsiders, and Cancel at the first ends the
// matter with no second question.
TEST_F(AddressDialogTest, OkOnAnAddressThatExistsAsksTwiceAndOnlyOkThenNoKeepsIt) {
  struct TCase {
    std::vector<int> Answers;
    bool Stored;
    std::vector<std::string> Questions;
  };
  // Each row holds the queued answers, whether the address ends up stored, and the questions
  // expected in order. The third row has one answer and one question, since the second is not
  // reached.
  const TCase Cases[] = {
      {{UiSeam::idOK, UiSeam::idNo}, true, {DuplicateQuestion, ReconsiderQuestion}},
      {{UiSeam::idOK, UiSeam::idYes}, false, {DuplicateQuestion, ReconsiderQuestion}},
      {{UiSeam::idCancel}, false, {DuplicateQuestion}},
  };
  for (const TCase& Case : Cases) {
    // The test owns the address until it is known to be stored. In the declined cases the pointer
    // deletes it at the end of the round.
    auto Address = std::make_unique<TKVDbAddressOnly>(nullptr, nullptr);
    bool Closed = false;
    AddressWindows().clear();
    AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
      TypeTwelveMainStreet(W, D);
      ASSERT_TRUE(D.Flashing());
      // The answers must be queued before the close, because UserCloses asks the questions and
      // takes the answers before it returns.
      for (int Answer : Case.Answers) Ui.Messages->Answer(Answer);
      Closed = W.UserCloses(mrOk);
      // A declined duplicate leaves the dialog open, so the script has to leave by Cancel and say
      // Yes to losing the changes.
      if (!Closed) {
        Ui.Messages->Answer(UiSeam::idYes);
        W.UserCloses(mrCancel);
      }
    }};
    // The messages of earlier rounds stay in the list, so the round notes where its own begin.
    const std::size_t Before = Ui.Messages->Texts().size();
    const bool Confirmed = Address->EditObject(false, Book.get(), nullptr, 4);
    EXPECT_EQ(Confirmed, Case.Stored);
    EXPECT_EQ(Closed, Case.Stored);
    std::vector<std::string> Questions;
    // Just as many texts are compared as the case expects. In the declined cases the question
    // about unsaved changes follows them and is left out of the comparison.
    for (std::size_t I = Before; I < Before + Case.Questions.size(); ++I) {
      Questions.push_back(Asked().at(I));
    }
    EXPECT_EQ(Questions, Case.Questions);
    if (Case.Stored) {
      EXPECT_GT(Address->index(), 0);
      EXPECT_EQ(S(Address->StrName()), "MAIN");
      EXPECT_EQ(S(Address->StrAve()), "ST");
      EXPECT_EQ(S(Address->StrNo()), "12");
      EXPECT_EQ(Address->CityIndex(), static_cast<std::int32_t>(Small));
      // Without the release both the database and the pointer would delete the address.
      static_cast<void>(Address.release());  // the database owns it now
    } else {
      // An index of 0 marks an address that was not stored; a stored one has a number above 0.
      EXPECT_EQ(Address->index(), 0);
    }
  }
}

// OK is tried twice in one dialog: refused with an unlisted suburb, then accepted with a listed
// one. The refusal must leave the form usable, or the second try could not succeed.
TEST_F(AddressDialogTest, ASuburbTypedByHandThatIsNotListedIsRefusedAndTheDialogStays) {
  auto Owned = std::make_unique<TKVDbAddressOnly>(nullptr, nullptr);
  // The reference stays valid after the pointer gives up ownership below, so the stored address
  // can still be examined.
  TKVDbAddressOnly& Address = *Owned;
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    TypeTwelveMainStreet(W, D);
    W.Clear(C::EdtUnitStreetNo);
    W.Type(C::EdtUnitStreetNo, "99");  // no such address: no duplicate question
    W.Pick(C::CmbxSuburbPostCode, "NOWHERE, 9999");
    EXPECT_FALSE(W.UserCloses(mrOk));
    EXPECT_THAT(Asked(),
                ElementsAre("There is an error in the Data Entry::\r\nError :: Bad Suburb"));
    // Leaving the box marks an entry that is no item.
    D.CmbxGenExit(C::CmbxSuburbPostCode);
    EXPECT_EQ(W.Text(C::CmbxSuburbPostCode), "Error");
    EXPECT_EQ(W.Fake(C::CmbxSuburbPostCode).Color, KVGeneralBaseForm::TComboColor::Yellow);
    W.Pick(C::CmbxSuburbPostCode, "bigtown, 4100");  // case does not matter
    EXPECT_TRUE(W.UserCloses(mrOk));
  }};
  // This must be an ASSERT: if the address were not stored, the test ends here and the pointer
  // still deletes it, and the release below is not reached.
  ASSERT_TRUE(Address.EditObject(false, Book.get(), nullptr, 4));
  static_cast<void>(Owned.release());  // stored: the database's now
  EXPECT_EQ(Address.CityIndex(), static_cast<std::int32_t>(Big));
  EXPECT_EQ(S(Address.StrNo()), "99");
}

// One long script covers a stored address from opening to saving. The steps build on each other:
// the resident chosen, the notes and the state of the search button carry over from one block to
// the next.
TEST_F(AddressDialogTest, AStoredAddressShowsItsPartsResidentsAndButtonsAndSavesChanges) {
  TKVDbAddressOnly* Home = Stored["14 MAIN ST"];
  Home->SetNotes("Gate code 1234\r\nDog");
  Home->SetLocationName("REAR FLAT");
  TKVDbName* Ann = AddPerson("JONES", "ANN");
  TKVDbName* Bob = AddPerson("SMITH", "BOB");
  Bob->SetFamiliarName("BOBBY");
  Ann->SetAddressObj(Home);
  Bob->SetAddressObj(Home);
  // The names, notes and location are saved before the dialog opens, so that it has a complete
  // stored address to show.
  ASSERT_TRUE(Home->SaveToDb());
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    EXPECT_EQ(W.FormCaption, u"PCID::" + Platform::Utf8ToUnicode(std::to_string(Home->index())) +
                                 u" Edit Address for " + UnicodeString(Home->PrimeResidentName()));
    EXPECT_EQ(W.Text(C::EdtStreetName), "MAIN");
    EXPECT_EQ(W.Text(C::EdtUnitStreetNo), "14");
    // The stored type is ST and the form shows the long form Street. Saving turns it back, as the
    // last expectation of this test checks. After a search the same box shows ST instead.
    EXPECT_EQ(W.Text(C::CmbxStreetAve), "Street");
    EXPECT_EQ(W.Text(C::CmbxSuburbPostCode), "SMALLTOWN, 4000");
    EXPECT_EQ(W.ControlWidth(C::EdtAddressLocationName), 180);
    // The notes are stored with a carriage return and a line feed, while the memo shows a line
    // feed alone.
    EXPECT_EQ(W.Text(C::MMoNotes), "Gate code 1234\nDog");
    // The height follows the number of lines: 104 for these two, and 30 further down once the
    // notes are a single line.
    EXPECT_EQ(W.NotesHeight, 104);  // two lines
    EXPECT_TRUE(W.Shown(C::LblAddress));
    EXPECT_EQ(W.Caption(C::LblAddress), u"REAR FLAT, 14 MAIN ST  SMALLTOWN, 4000");
    ASSERT_EQ(W.Residents.size(), 2u);
    // ResidentNumbers runs parallel to the rows of the resident list. Ann is row 0 and Bob row 1,
    // which is what the values given to ResidentSelected below rely on.
    EXPECT_EQ(D.ResidentNumbers(), (std::vector<std::int32_t>{Ann->index(), Bob->index()}));
    EXPECT_TRUE(W.Shown(C::LbxResidents));
    EXPECT_FALSE(W.Shown(C::BtnNoFixedAddressCancel));
    EXPECT_FALSE(W.Shown(C::BtnEraseAddress));  // the clerk lacks $20
    EXPECT_FALSE(W.Shown(C::AdvGrdSimilarAddress));
    EXPECT_TRUE(W.Shown(C::BtnShowAddressLists));
    EXPECT_EQ(W.Caption(C::BtnShowAddressLists), u"Similar Addresses");
    EXPECT_THAT(W.MenuHeaders, ElementsAre(std::pair<std::string, std::vector<std::string>>{
                                   "Prime Resident", {"Make Selected Prime Resident"}}));
    // The same button opens and closes the search, and its caption names what the next click will
    // do: Hide Search while the grid is shown, Similar Addresses while it is not.
    D.BtnShowAddressListsClick();
    EXPECT_TRUE(W.Shown(C::AdvGrdSimilarAddress));
    EXPECT_EQ(W.Caption(C::BtnShowAddressLists), u"Hide Search");
    EXPECT_FALSE(W.Shown(C::BtnThisAddress));  // only for a new address
    EXPECT_FALSE(D.Flashing());
    D.BtnShowAddressListsClick();
    EXPECT_FALSE(W.Shown(C::AdvGrdSimilarAddress));
    EXPECT_EQ(W.Caption(C::BtnShowAddressLists), u"Similar Addresses");

    // The prime resident: none selected, then Bob, asked and confirmed.
    EXPECT_EQ(MessageOf([&] { D.MakeSelectedPrimeResident1Click(); }), "No Resident Selected!");
    W.ResidentSelected = 1;
    // The answer is queued after the failed try above, for the one question that the next call
    // asks.
    Ui.Messages->Answer(UiSeam::idYes);
    D.MakeSelectedPrimeResident1Click();
    EXPECT_EQ(Asked().back(),
              "Do you want to make " + S(Bob->FamiliarName()) + " the \"Prime\" Resident?");
    EXPECT_EQ(Home->PrimeResidentNameIdx(), Bob->index());

    // A resident opens in its own dialog; persons have none here.
    W.ResidentSelected = 0;
    EXPECT_EQ(MessageOf([&] { D.LbxResidentsDblClick(); }), "No Form For ::TKVDbName");
    W.Fake(C::MMoNotes).SetText(u"Gate code 4321");
    // Setting the text does not alter the height; the notes box is measured again when it is left,
    // so the exit is called by hand.
    D.MMoNotesExit();
    EXPECT_EQ(W.NotesHeight, 30);
    EXPECT_TRUE(W.UserCloses(mrOk));
  }};
  // For a stored address null is passed where the new addresses of the other tests pass Book.
  EXPECT_TRUE(Home->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(S(Home->Notes()), "Gate code 4321");
  EXPECT_EQ(S(Home->LocationName()), "REAR FLAT");
  EXPECT_EQ(S(Home->StrAve()), "ST");
}

// The null address comes from the database's core address object and takes no changes: the edit
// panel is hidden, the notes are read-only and there is no Cancel button. OK closes the window,
// yet EditObject returns false.
TEST_F(AddressDialogTest, TheNullAddressIsReadOnlyWithItsEditPanelHidden) {
  TKVDbAddressOnly* Null = Book->GetCoreAddressObj()->NullAddress();
  ASSERT_NE(Null, nullptr);
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    EXPECT_TRUE(D.FormReadOnly());
    EXPECT_FALSE(W.Shown(C::PnlEdit));
    EXPECT_TRUE(W.NotesReadOnly);
    EXPECT_FALSE(W.Shown(C::PnlAddressFlash));
    EXPECT_FALSE(W.Shown(C::CancelBtn));
    EXPECT_FALSE(W.Shown(C::BtnThisAddress));
    EXPECT_TRUE(W.UserCloses(mrOk));  // read-only: closes as Cancel
  }};
  EXPECT_FALSE(Null->EditObject(false, nullptr, nullptr, 4));
  ASSERT_EQ(AddressWindows().size(), 1u);
}

// Taking the existing address closes the dialog with OK but stores nothing. The new address merely
// remembers which one to use, and the person is linked to that one when the person is written.
TEST_F(AddressDialogTest, ThisAddressPutsTheNewPersonAtTheExistingAddress) {
  auto* Person = new TKVDbName(nullptr, nullptr);
  Person->SetFamilyName("BROWN");
  Person->SetGivenNames("CAROL");
  // The person is not written yet, so this address is still waiting for its person and has no
  // number of its own.
  TKVDbAddressOnly* Waiting = Person->CheckCreateAddress();
  ASSERT_NE(Waiting, nullptr);
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    EXPECT_EQ(W.FormCaption, u"New Address for " + UnicodeString(Waiting->PrimeResidentName()));
    TypeTwelveMainStreet(W, D);
    ASSERT_EQ(W.Grid.Selection().Top, 1);
    // No answer is queued, as taking the existing address asks no duplicate question.
    D.BtnThisAddressClick();
    EXPECT_TRUE(W.Closed);
    EXPECT_EQ(W.Result, mrOk);
  }};
  EXPECT_TRUE(Waiting->EditObject(false, Book.get(), nullptr, 4));
  EXPECT_EQ(Waiting->index(), 0);  // not stored as a duplicate
  EXPECT_EQ(Waiting->UseExistingAddressObject(), Stored["12 MAIN ST"]);
  // Writing the person settles the link in both directions: the person gets the number of the
  // existing 12 MAIN ST, and that address lists the person as its one resident.
  ASSERT_TRUE(Book->WriteIndexedObject(Person));
  EXPECT_EQ(Person->AddressObjIdx(), Stored["12 MAIN ST"]->index());
  EXPECT_THAT(Stored["12 MAIN ST"]->NameLinks(), ElementsAre(Person->index()));
}

TEST_F(AddressDialogTest, ThisAddressWithoutASelectedRowFindsNoAddress) {
  TKVDbAddressOnly Address(nullptr, nullptr);
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    TypeTwelveMainStreet(W, D);
    // The search has selected row 1 by itself, so the selection has to be removed by hand to reach
    // this case. A value of -1 stands for no row.
    W.Grid.SetSelection({-1, -1, -1, -1});
    EXPECT_EQ(MessageOf([&] { D.BtnThisAddressClick(); }), "No Address Found");
    EXPECT_FALSE(W.Closed);
    D.BtnNoFixedAddressCancelClick();
    EXPECT_TRUE(W.Closed);
  }};
  Ui.Messages->Answer(UiSeam::idYes);
  EXPECT_FALSE(Address.EditObject(false, Book.get(), nullptr, 4));
  // The failed try must leave no address behind to be used later by a person written with it.
  EXPECT_EQ(Address.UseExistingAddressObject(), nullptr);
}

// The street, type and suburb come from the row, while the number stays the user's own. Here 5
// with BIGTOWN's row gives 5 MAIN ST in BIGTOWN.
TEST_F(AddressDialogTest, ThisStreetTakesTheRowsStreetTypeAndSuburb) {
  auto Owned = std::make_unique<TKVDbAddressOnly>(nullptr, nullptr);
  TKVDbAddressOnly& Address = *Owned;
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    W.Clear(C::EdtUnitStreetNo);
    W.Type(C::EdtUnitStreetNo, "5");
    W.Clear(C::EdtStreetName);
    W.Type(C::EdtStreetName, "MAIN");  // no suburb yet: every MAIN row
    // Four rows match without a suburb: BIGTOWN's number 12 first, then SMALLTOWN's 10, 12 and 14.
    EXPECT_THAT(W.GridRows(), ElementsAre("MAIN ST 12", "MAIN ST 10", "MAIN ST 12", "MAIN ST 14"));
    EXPECT_TRUE(W.Shown(C::BtnThisStreet));
    W.SelectGridRow(0);  // BIGTOWN's
    D.BtnThisStreetClick();
    EXPECT_EQ(W.Text(C::EdtStreetName), "MAIN");
    EXPECT_EQ(W.Text(C::CmbxStreetAve), "ST");
    EXPECT_EQ(W.Text(C::CmbxSuburbPostCode), "BIGTOWN, 4100");
    EXPECT_EQ(W.Text(C::EdtUnitStreetNo), "5");
    // Taking the row also sets the suburb, and the search runs again within it, which leaves
    // BIGTOWN's single row. Its number is 12 and the form says 5, so nothing flashes and OK asks
    // no duplicate question.
    EXPECT_THAT(W.GridRows(), ElementsAre("MAIN ST 12"));
    EXPECT_FALSE(D.Flashing());
    EXPECT_TRUE(W.UserCloses(mrOk));
  }};
  ASSERT_TRUE(Address.EditObject(false, Book.get(), nullptr, 4));
  static_cast<void>(Owned.release());  // stored: the database's now
  EXPECT_EQ(Address.CityIndex(), static_cast<std::int32_t>(Big));
}

// A search runs while the user types, so its failure must not reach the user's text. The dialog
// hides the search controls, stops the flash and goes on working.
TEST_F(AddressDialogTest, AFailingSearchHidesTheSearchControlsAndKeepsTheTyping) {
  TKVDbAddressOnly Address(nullptr, nullptr);
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    TypeTwelveMainStreet(W, D);
    // The controls have to be visible first, or the checks that they are hidden afterwards would
    // prove nothing.
    ASSERT_TRUE(W.Shown(C::AdvGrdSimilarAddress));
    W.FailGridSelection = true;  // the window fails under the search
    W.Type(C::EdtStreetName, "X");
    EXPECT_EQ(W.Text(C::EdtStreetName), "MAINX");
    EXPECT_FALSE(W.Shown(C::AdvGrdSimilarAddress));
    EXPECT_FALSE(W.Shown(C::BtnThisAddress));
    EXPECT_FALSE(W.Shown(C::BtnThisStreet));
    EXPECT_FALSE(W.Shown(C::BtnShowAddressLists));
    EXPECT_FALSE(D.Flashing());
    D.BtnNoFixedAddressCancelClick();
  }};
  Ui.Messages->Answer(UiSeam::idYes);
  EXPECT_FALSE(Address.EditObject(false, Book.get(), nullptr, 4));
}

TEST_F(AddressDialogTest, ApplicationsAddMenuItemsOnceTheDialogLoads) {
  // The hook is a virtual method of the address database, so an application adds its menu items by
  // deriving its own database class. Calls counts how often the dialog runs the hook.
  struct TCustomisingDb : TAddressDb {
    void AddAddressDlgCustomisation(KvDbGeneralBaseObjs::TKvBaseForm* ADialog) override {
      ++Calls;
      auto* Dialog = dynamic_cast<TDlgEditAddress*>(ADialog);
      Dialog->AddMenuItem("Tools", "Go", [] {});
      // The same caption is added twice on purpose. Neither item is lost: the menu ends up with
      // GoPlus and Go, in that order.
      Dialog->AddMenuItem("Tools", "Go", [] {});
    }
    int Calls = 0;
  };
  // The addresses in Stored belong to Book, so they must not be used from here on.
  Book.reset();
  TCustomisingDb Custom;
  Custom.Create(AnsiString(Base("Custom").c_str()), Sharevault::DbCreate, "", "", 0, false);
  auto* Home = new TKVDbAddressOnly(nullptr, nullptr);
  Home->SetAddress1("1 HIGH RD");
  ASSERT_TRUE(Custom.WriteIndexedObject(Home));
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    EXPECT_TRUE(D.Customised());
    const auto& Menu = W.MenuHeaders;
    // The first menu is the dialog's own Prime Resident menu; the added one comes after it.
    ASSERT_EQ(Menu.size(), 2u);
    EXPECT_EQ(Menu[1].first, "Tools");
    EXPECT_THAT(Menu[1].second, ElementsAre("GoPlus", "Go"));
    D.ObjectToForm();  // filled again: the hook does not run twice
    W.UserCloses(mrCancel);
  }};
  Home->EditObject(false, nullptr, nullptr, 4);
  EXPECT_EQ(Custom.Calls, 1);
}

TEST_F(AddressDialogTest, WithoutACityTableTheFormsLogSaysSo) {
  // A database that is no address database has no city table for the address.
  TKVDbAddressOnly Address(nullptr, nullptr);
  auto Plain = OpenDb(Sharevault::DbCreate, "plain");
  // The log is sent to a file of this test so that its content can be read back below.
  KVGeneralBaseForm::SetFormsLogFile(AnsiString(Base("forms.log").c_str()), "");
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress&) { W.UserCloses(mrCancel); }};
  Address.EditObject(false, Plain.get(), nullptr, 4);
  // The log is closed before it is read, so that everything written is in the file.
  KVGeneralBaseForm::CloseFormsLog();
  EXPECT_THAT(PlatformTesting::ReadFileBytes(Base("forms.log")),
              ::testing::HasSubstr("TDlgEditAddress:No CoreAddressObj in Form"));
}

// The two scripts serve two windows: the first drives the editing dialog, and the second runs when
// the double click opens another dialog over it.
TEST_F(AddressDialogTest, DoubleClickOnTheEditedAddressesOwnRowOpensItReadOnlyOnTop) {
  TKVDbAddressOnly* Home = Stored["12 MAIN ST"];
  const std::int32_t HomeNo = Home->index();
  // The prime resident supplies the name in the viewer's caption, where BROWN and JOHN appear as
  // John Brown.
  AddPerson("BROWN", "JOHN")->SetAddressObj(Home);
  bool InnerRan = false;
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
                        ASSERT_TRUE(D.MarkedBeingEdited());
                        D.BtnShowAddressListsClick();
                        // Choosing the suburb narrows the rows to SMALLTOWN's three, so the edited
                        // address is at row 1.
                        W.Pick(C::CmbxSuburbPostCode, "SMALLTOWN, 4000");
                        // The edited address's own row is at 1.
                        ASSERT_EQ(D.GridNumbers().size(), 3u);
                        ASSERT_EQ(D.GridNumbers()[1], HomeNo);
                        D.AdvGrdSimilarAddressDblClickCell(0, 0);  // row 0: nothing
                        EXPECT_EQ(AddressWindows().size(), 1u);
                        // The call returns after the second dialog has closed, so InnerRan can be
                        // checked on the next line.
                        D.AdvGrdSimilarAddressDblClickCell(0, 1);
                        EXPECT_TRUE(InnerRan);
                        ASSERT_EQ(AddressWindows().size(), 2u);
                        // The viewer closed; the editing dialog and its mark are still there.
                        EXPECT_TRUE(D.MarkedBeingEdited());
                        // The status is 1 while the address is being edited and 0 after the dialog
                        // ends. If closing the viewer cleared it, the address would lose its mark
                        // while the first dialog still had it open.
                        EXPECT_EQ(Home->GetStatus(), 1);
                        EXPECT_EQ(D.Address(), Home);
                        W.Fake(C::MMoNotes).SetText(u"Still editing");
                        EXPECT_TRUE(W.UserCloses(mrOk));
                      },
                      [&](TFakeAddressView& W, TDlgEditAddress& D) {
                        InnerRan = true;
                        EXPECT_TRUE(D.FormReadOnly());
                        EXPECT_EQ(W.FormCaption,
                                  u"PCID::" + Platform::Utf8ToUnicode(std::to_string(HomeNo)) +
                                      u" Address Details for John Brown");
                        // The viewer does not take the mark, so it has none to give back when it
                        // closes.
                        EXPECT_FALSE(D.MarkedBeingEdited());
                        EXPECT_FALSE(W.Shown(C::PnlEdit));
                        EXPECT_TRUE(W.UserCloses(mrOk));
                      }};
  EXPECT_TRUE(Home->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(Home->GetStatus(), 0);
  EXPECT_EQ(S(Home->Notes()), "Still editing");
}

TEST_F(AddressDialogTest, OnlyAUserWithTheErasePrivilegeSeesEraseOnAStoredAddress) {
  // It starts as true so that the first expectation of false can only come from the script having
  // run. The second user turns it to true again before the new address is tried.
  bool EraseShown = true;
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress&) {
    EraseShown = W.Shown(C::BtnEraseAddress);
    W.UserCloses(mrCancel);
  }};
  Stored["10 MAIN ST"]->EditObject(false, nullptr, nullptr, 4);
  EXPECT_FALSE(EraseShown);

  ASSERT_TRUE(Book->Logon("boss", "pw-0"));
  Stored["10 MAIN ST"]->EditObject(false, nullptr, nullptr, 4);
  EXPECT_TRUE(EraseShown);
  // Never on a new address.
  TKVDbAddressOnly Address(nullptr, nullptr);
  // The script set above serves this dialog too, and the user with the privilege is still logged
  // on, so it is the new address alone that hides the button.
  Address.EditObject(false, Book.get(), nullptr, 4);
  EXPECT_FALSE(EraseShown);
}

TEST_F(AddressDialogTest, EraseAsksYesThenNoAndThenErasesAndCloses) {
  ASSERT_TRUE(Book->Logon("boss", "pw-0"));
  TKVDbAddressOnly* Home = Stored["14 MAIN ST"];
  // The number is kept because Home is deleted by the erase and cannot be asked for it afterwards.
  const std::int32_t HomeNo = Home->index();
  TKVDbName* Ann = AddPerson("JONES", "ANN");
  Ann->SetAddressObj(Home);
  const std::string Warning =
      "We would normally expect you to leave records in the database unless this is a duplicate "
      "or relates to an address you will have no further dealings with.";
  const std::string First = Warning +
                            "\r\nYOU need to confirm there are no links associated with this "
                            "record\r\nAre you SURE you want to delete this Person's Record";
  // This question asks about a change of mind, so No goes on with the erase and Yes stops it.
  const std::string Second =
      Warning + "\r\nDo you want to change your mind about deleting this Address Record";

  // Declined at either question: nothing happens and the dialog stays.
  struct TCase {
    std::vector<int> Answers;
    std::vector<std::string> Questions;
  };
  // No at the first question ends it there. Yes and then Yes gets as far as the second question
  // and turns back.
  const TCase Declined[] = {{{UiSeam::idNo}, {First}},
                            {{UiSeam::idYes, UiSeam::idYes}, {First, Second}}};
  for (const TCase& Case : Declined) {
    AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
      const std::size_t Before = Ui.Messages->Texts().size();
      for (int Answer : Case.Answers) Ui.Messages->Answer(Answer);
      D.BtnEraseAddressClick();
      EXPECT_FALSE(W.Closed);
      const std::vector<std::string> Now = Asked();
      // The list of messages grows over all rounds, so what came before this round is cut off
      // before comparing.
      EXPECT_EQ(
          std::vector<std::string>(Now.begin() + static_cast<std::ptrdiff_t>(Before), Now.end()),
          Case.Questions);
      W.UserCloses(mrCancel);
    }};
    Home->EditObject(false, nullptr, nullptr, 4);
    EXPECT_NE(Book->ReadFileObjectByIndex(HomeNo), nullptr);
  }

  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    Ui.Messages->Answer(UiSeam::idYes);
    Ui.Messages->Answer(UiSeam::idNo);
    D.BtnEraseAddressClick();
    EXPECT_TRUE(W.Closed);
    EXPECT_EQ(W.Result, mrCancel);
    // The dialog lets go of the address it erased, so nothing done while it closes can touch the
    // deleted object.
    EXPECT_EQ(D.Address(), nullptr);
  }};
  EXPECT_FALSE(Home->EditObject(false, nullptr, nullptr, 4));  // Home is gone
  EXPECT_EQ(Book->ReadFileObjectByIndex(HomeNo), nullptr);
  // Erasing also clears the link of the resident, so Ann does not point to an address that no
  // longer exists.
  EXPECT_EQ(Ann->AddressObjIdx(), 0);
}

// Another process holding the address or a resident refuses what the dialog saves: the user
// is told, and the address stays as it is on file.
TEST_F(AddressDialogTest, ASaveAnotherProcessRefusesIsReportedAndTheAddressStaysAsOnFile) {
  // The second half erases the address, which needs a user with that privilege.
  ASSERT_TRUE(Book->Logon("boss", "pw-0"));
  TKVDbName* Ann = nullptr;
  TKVDbName* Bob = nullptr;
  TKVDbAddressOnly* Home = HomeOfAnnAndBob(Ann, Bob);
  // The numbers are taken now because the file is read at the end through another database, which
  // has objects of its own.
  const std::int32_t HomeNo = Home->index();
  const std::int32_t AnnNo = Ann->index();
  const std::int32_t BobNo = Bob->index();
  // The waits made through Platform's delay return at once, so a refused lock does not slow the
  // test. The setting is global and is taken back below.
  Platform::SetDelay([](std::int64_t) {});

  // The address held: Bob is not made the prime resident.
  auto Holder = LockedByAnotherProcess(HomeNo, "Book");
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    W.ResidentSelected = 1;
    Ui.Messages->Answer(UiSeam::idYes);
    EXPECT_EQ(MessageOf([&] { D.MakeSelectedPrimeResident1Click(); }),
              "Unable to Save - Record may be locked by other user");
    // The refused save must be undone in memory as well: Ann is still the prime resident in the
    // object, not just on file.
    EXPECT_EQ(Home->PrimeResidentNameIdx(), AnnNo);
    W.UserCloses(mrCancel);
  }};
  Home->EditObject(false, nullptr, nullptr, 4);
  Holder->Release();
  // The other process must have ended properly before the next one is started, or the first lock
  // could still be in the way.
  ASSERT_EQ(Holder->Wait(), 0);

  // Bob held: the address is not erased, as Bob still lives there; the dialog closes.
  Holder = LockedByAnotherProcess(BobNo, "Book");
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    Ui.Messages->Answer(UiSeam::idYes);
    Ui.Messages->Answer(UiSeam::idNo);
    EXPECT_EQ(MessageOf([&] { D.BtnEraseAddressClick(); }),
              "Unable to Erase - the address or one of its residents may be locked by other "
              "user");
    // The dialog closes with Cancel although the erase was refused, so the user does not go on
    // editing an address that was partly changed.
    EXPECT_TRUE(W.Closed);
    EXPECT_EQ(W.Result, mrCancel);
  }};
  Home->EditObject(false, nullptr, nullptr, 4);
  Holder->Release();
  ASSERT_EQ(Holder->Wait(), 0);
  Platform::SetDelay(nullptr);

  // A second database object reads what is on file; Book could answer with the objects it has in
  // memory.
  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh =
      OpenDb(Sharevault::DbOpenReadWrite, "Book");
  auto* OnFile = dynamic_cast<TKVDbAddressOnly*>(Fresh->ReadFileObjectByIndex(HomeNo));
  ASSERT_NE(OnFile, nullptr);
  // Ann was not held, so her link is gone, while Bob's could not be removed. The address therefore
  // stays with Bob as its one resident and becomes his as prime resident, and his own record still
  // points to it.
  EXPECT_EQ(OnFile->NameLinks(), std::vector<std::int32_t>{BobNo});
  EXPECT_EQ(OnFile->PrimeResidentNameIdx(), BobNo);
  auto* BobOnFile = dynamic_cast<TKVDbName*>(Fresh->ReadFileObjectByIndex(BobNo));
  ASSERT_NE(BobOnFile, nullptr);
  EXPECT_EQ(BobOnFile->AddressObjIdx(), HomeNo);
}

TEST_F(AddressDialogTest, TheNotesAreSpeltWithTheInjectedControllerOnly) {
  // Headless: no controller is asked for.
  KVSpelling::TAddictSpell* Given = nullptr;
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress&) {
    Given = W.SpellController;
    W.UserCloses(mrCancel);
  }};
  Stored["10 MAIN ST"]->EditObject(false, nullptr, nullptr, 4);
  EXPECT_EQ(Given, nullptr);
  int Asks = 0;
  auto* Marker = reinterpret_cast<KVSpelling::TAddictSpell*>(&Asks);  // never dereferenced
  // The dialog is registered again with a function that supplies the controller, in place of the
  // fixture's registration without one.
  RegisterFakeAddressDialog([&] {
    ++Asks;
    return Marker;
  });
  Stored["10 MAIN ST"]->EditObject(false, nullptr, nullptr, 4);
  EXPECT_EQ(Given, Marker);
  // One dialog was opened since the registration, and it asked for the controller once.
  EXPECT_EQ(Asks, 1);
}

// An empty location edit is collapsed when the form is filled and opens to its own width when
// entered, also after the form was filled again (a new prime resident) while it was collapsed.
TEST_F(AddressDialogTest, TheCollapsedLocationEditOpensToItsWidthAfterTheFormIsFilledAgain) {
  TKVDbName* Ann = nullptr;
  TKVDbName* Bob = nullptr;
  TKVDbAddressOnly* Home = HomeOfAnnAndBob(Ann, Bob);
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    EXPECT_EQ(W.ControlWidth(C::EdtAddressLocationName), 1);
    W.ResidentSelected = 1;
    Ui.Messages->Answer(UiSeam::idYes);
    D.MakeSelectedPrimeResident1Click();
    ASSERT_EQ(Home->PrimeResidentNameIdx(), Bob->index());
    // Filling the form again collapses an edit that is already collapsed. If its width were
    // remembered at that moment it would be 1, and entering the edit would open it to 1 and not to
    // 180.
    EXPECT_EQ(W.ControlWidth(C::EdtAddressLocationName), 1);
    D.EdtAddressLocationNameEnter();
    EXPECT_EQ(W.ControlWidth(C::EdtAddressLocationName), 180);
    W.UserCloses(mrCancel);
  }};
  Home->EditObject(false, nullptr, nullptr, 4);
}

// Making another resident the prime one saves the address and fills the form again: the form
// then shows what is stored, so Cancel leaves without the unsaved-changes question; a change the
// user makes after that is still asked about.
TEST_F(AddressDialogTest, AFormFilledAgainForANewPrimeResidentCancelsWithoutAsking) {
  TKVDbName* Ann = nullptr;
  TKVDbName* Bob = nullptr;
  TKVDbAddressOnly* Home = HomeOfAnnAndBob(Ann, Bob);
  const auto MakeBobPrime = [&](TFakeAddressView& W, TDlgEditAddress& D) {
    W.ResidentSelected = 1;
    Ui.Messages->Answer(UiSeam::idYes);
    D.MakeSelectedPrimeResident1Click();
    EXPECT_EQ(Home->PrimeResidentNameIdx(), Bob->index());
  };
  std::size_t QuestionsBefore = 0;
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    MakeBobPrime(W, D);
    EXPECT_FALSE(D.Changed());
    // The count is taken after the question about the prime resident, so any further message must
    // come from the Cancel that follows.
    QuestionsBefore = Asked().size();
    EXPECT_TRUE(W.UserCloses(mrCancel));
  }};
  // Cancel still returns false although the new prime resident was saved, since that save was made
  // by the command and not by closing the form.
  EXPECT_FALSE(Home->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(Asked().size(), QuestionsBefore);

  ASSERT_TRUE(Home->SaveToDb());
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    W.ResidentSelected = 0;
    Ui.Messages->Answer(UiSeam::idYes);
    D.MakeSelectedPrimeResident1Click();
    // This change comes after the form was filled again, so it is measured against the newly
    // stored state and must be noticed.
    W.Type(C::EdtStreetName, "X");
    // Cancel as the answer keeps the dialog open with the change in it; Yes, given below, leaves
    // and drops it.
    Ui.Messages->Answer(UiSeam::idCancel);
    EXPECT_FALSE(W.UserCloses(mrCancel));
    EXPECT_EQ(Asked().back(),
              "There are unsaved changes to the form are you sure you want to exit?");
    Ui.Messages->Answer(UiSeam::idYes);
    EXPECT_TRUE(W.UserCloses(mrCancel));
  }};
  EXPECT_FALSE(Home->EditObject(false, nullptr, nullptr, 4));
}

TEST_F(AddressDialogTest, TestWriteIndexChangesTheStreetName) {
  KVGeneralBaseForm::TestEditMarker() = "~T";
  AddressScripts() = {[&](TFakeAddressView& W, TDlgEditAddress& D) {
    // The first call adds the marker to the street name and the second takes it off again, so MAIN
    // becomes MAIN~T and then MAIN.
    D.TestWriteIndex();
    EXPECT_EQ(W.Text(C::EdtStreetName), "MAIN~T");
    D.TestWriteIndex();
    EXPECT_EQ(W.Text(C::EdtStreetName), "MAIN");
    W.UserCloses(mrCancel);
  }};
  Ui.Messages->Answer(UiSeam::idYes);
  Stored["10 MAIN ST"]->EditObject(false, nullptr, nullptr, 4);
  // The marker is shared by the whole program, so it is emptied for the tests that follow.
  KVGeneralBaseForm::TestEditMarker() = "";
}

}  // namespace
}  // namespace DlgAddressEdtTesting
