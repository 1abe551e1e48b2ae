// The city dialog over a window whose user is a script: the suburb asked for, inserts,
// replaces in place, deletes, and the table's refusals.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DlgCity/DlgCityTestSupport.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "Platform/Delay.h"
#include "Sharevault/EngineConfig.h"

namespace DlgCityTesting {
namespace {

using KVGeneralBaseForm::mrCancel;
using KVGeneralBaseForm::mrOk;
using SharevaultTesting::MessageOf;
using ::testing::ElementsAre;

// Stored in this order, BIGTOWN gets code 1 and MIDTOWN code 3; the tests below rely on both
// numbers.
const std::vector<std::vector<const char*>> TwoTowns{{"BIGTOWN", "4100", "QLD", "AUSTRALIA"},
                                                     {"MIDTOWN", "4200", "NSW", "AUSTRALIA"}};

// Follows a request from the table through the dialog and back: start texts, caption and
// instructions go in, and the code of the entry the user inserted comes out. The script has to be
// set before RequestNewSuburb, because it plays the user while that call has the dialog open.
TEST_F(CityDialogTest, ASuburbAskedForIsShownAndAnsweredWithTheCodeTheUserMade) {
  TCoreAddressObj* Table = StoreTable(TwoTowns);
  CityScript() = [](TFakeCityView& Window, TDlgCityEntry& Dialog) {
    EXPECT_EQ(Window.Text(TCityField::City), "SMALLTOWN");
    EXPECT_EQ(Window.Text(TCityField::ZipCode), "4000");
    EXPECT_EQ(Window.Text(TCityField::State), "QLD");
    EXPECT_EQ(Window.Text(TCityField::Country), "AUSTRALIA");
    EXPECT_THAT(Window.NameTexts(),
                ElementsAre("BIGTOWN,4100,QLD,AUSTRALIA", "MIDTOWN,4200,NSW,AUSTRALIA"));
    // The first entry is selected for display, yet the current code is 0, because ObjectToForm
    // resets it after ShowEntry.
    EXPECT_EQ(Window.Selected, 0);
    EXPECT_EQ(Dialog.CurrentCode(), 0u);
    EXPECT_EQ(Window.Caption, u"Unknown Suburb");
    EXPECT_TRUE(Window.InstructionsVisible);
    EXPECT_EQ(Window.Instructions, u"Add the suburb, then press OK");
    EXPECT_EQ(Window.ExtractCaption, u"Extract");
    EXPECT_FALSE(Window.DeleteVisible);
    Dialog.BtnInsertClick();
    // The new entry shown, city and postcode cleared for the next one.
    EXPECT_EQ(Window.NameTexts().size(), 3u);
    // The row is looked up through the selection, so the check does not depend on where the list
    // places a new entry.
    EXPECT_EQ(Window.NameTexts()[static_cast<std::size_t>(Window.Selected)],
              "SMALLTOWN,4000,QLD,AUSTRALIA");
    EXPECT_EQ(Window.Text(TCityField::City), "");
    EXPECT_EQ(Window.Text(TCityField::ZipCode), "");
    // The state comes from the entry just inserted; only city and postcode are cleared.
    EXPECT_EQ(Window.Text(TCityField::State), "QLD");
    EXPECT_EQ(Dialog.CurrentCode(), 0u);
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  const std::uint32_t Code =
      Table->RequestNewSuburb("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0, "Unknown Suburb",
                              "Add the suburb, then press OK");
  EXPECT_EQ(Code, 5u);  // after 1 and 3
  // Read from the file rather than from memory, to show that the insert was saved without a
  // further save.
  EXPECT_EQ(EntriesOnFile(Table->index()).size(), 3u);

  // Closed without making it: 0. Without a title or instructions the form's own stay.
  CityScript() = [](TFakeCityView& Window, TDlgCityEntry&) {
    EXPECT_EQ(Window.Caption, u"Dialog");
    EXPECT_FALSE(Window.InstructionsVisible);
    EXPECT_TRUE(Window.UserCloses(mrCancel));
  };
  EXPECT_EQ(Table->RequestNewSuburb("OTHERTOWN", "4999", "QLD", "AUSTRALIA", 0, "", ""), 0u);
  // An entry that exists answers its code whatever the user did.
  EXPECT_EQ(Table->RequestNewSuburb("Bigtown", "4100", "qld", "australia", 0, "", ""), 1u);
}

// With nothing preloaded, the empty start texts blank BIGTOWN and 4100, while QLD and AUSTRALIA
// stay from the first entry.
TEST_F(CityDialogTest, WithoutStartTextsTheFirstEntrysStateAndCountryAreOffered) {
  TCoreAddressObj* Table = StoreTable(TwoTowns);
  CityScript() = [](TFakeCityView& Window, TDlgCityEntry&) {
    EXPECT_EQ(Window.Text(TCityField::City), "");
    EXPECT_EQ(Window.Text(TCityField::ZipCode), "");
    EXPECT_EQ(Window.Text(TCityField::State), "QLD");
    EXPECT_EQ(Window.Text(TCityField::Country), "AUSTRALIA");
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  // The result follows how the window was closed: true after OK here, false after Cancel in the
  // delete test below.
  EXPECT_TRUE(Table->EditObject(false, nullptr, nullptr, 4));
}

// Walks through a whole replace: extract MIDTOWN, change its postcode from 4200 to 4210, press the
// same button again, and check that code 3 now belongs to the new text both in memory and on file.
TEST_F(CityDialogTest, ExtractThenReplaceChangesTheEntryInPlace) {
  TCoreAddressObj* Table = StoreTable(TwoTowns);
  // Without this the Delete button would be visible in replace mode but disabled.
  Table->SetAllowDelete(true);
  CityScript() = [](TFakeCityView& Window, TDlgCityEntry& Dialog) {
    // Stands for the user's click on the second row, which FCodes maps to code 3.
    Window.Selected = 1;
    Dialog.LbxCurrentNamesDblClick();  // as Extract
    EXPECT_TRUE(Dialog.IsAnEdit());
    EXPECT_EQ(Dialog.CurrentCode(), 3u);
    EXPECT_EQ(Window.Text(TCityField::City), "MIDTOWN");
    EXPECT_EQ(Window.Text(TCityField::ZipCode), "4200");
    EXPECT_EQ(Window.Text(TCityField::State), "NSW");
    EXPECT_EQ(Window.ExtractCaption, u"Replace");
    EXPECT_FALSE(Window.InsertEnabled);
    EXPECT_FALSE(Window.NamesEnabled);
    EXPECT_TRUE(Window.DeleteVisible);
    EXPECT_TRUE(Window.DeleteEnabled);
    Dialog.LbxCurrentNamesDblClick();  // already replacing: nothing
    EXPECT_TRUE(Dialog.IsAnEdit());

    Window.SetFieldText(TCityField::ZipCode, u"4210");
    Dialog.BtnExtractClick();  // Replace
    EXPECT_FALSE(Dialog.IsAnEdit());
    // A replace leaves its entry current, since ShowEntry takes over the code reached; an insert
    // resets the code to 0.
    EXPECT_EQ(Dialog.CurrentCode(), 3u);
    EXPECT_THAT(Window.NameTexts(),
                ElementsAre("BIGTOWN,4100,QLD,AUSTRALIA", "MIDTOWN,4210,NSW,AUSTRALIA"));
    EXPECT_EQ(Window.Selected, 1);
    EXPECT_EQ(Window.Text(TCityField::City), "");
    EXPECT_EQ(Window.ExtractCaption, u"Extract");
    EXPECT_TRUE(Window.InsertEnabled);
    EXPECT_TRUE(Window.NamesEnabled);
    EXPECT_FALSE(Window.DeleteVisible);
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  EXPECT_TRUE(Table->EditObject(false, nullptr, nullptr, 4));
  // The new postcode is found under the old code, so whatever refers to code 3 now gets the
  // changed suburb.
  EXPECT_EQ(Table->CityIndex("Midtown, 4210"), 3u);
  EXPECT_THAT(EntriesOnFile(Table->index()),
              ElementsAre("BIGTOWN,4100,QLD,AUSTRALIA", "MIDTOWN,4210,NSW,AUSTRALIA"));
}

// Covers the two ways replace mode is not kept: an extract with nothing to extract, and New, which
// gives up the extracted entry without touching the table.
TEST_F(CityDialogTest, ExtractWithoutASelectionStaysOutOfReplaceModeAndNewLeavesIt) {
  TCoreAddressObj* Table = StoreTable(TwoTowns);
  CityScript() = [](TFakeCityView& Window, TDlgCityEntry& Dialog) {
    // Index -1 fails the range check in BtnExtractClick, which then withdraws the replace mode it
    // had just set.
    Window.Selected = -1;
    Dialog.BtnExtractClick();
    EXPECT_FALSE(Dialog.IsAnEdit());
    EXPECT_EQ(Window.ExtractCaption, u"Extract");
    Window.Selected = 0;
    Dialog.BtnExtractClick();
    EXPECT_TRUE(Dialog.IsAnEdit());
    EXPECT_FALSE(Window.DeleteEnabled);  // the table does not allow deleting
    Dialog.BtnNewClick();
    EXPECT_FALSE(Dialog.IsAnEdit());
    EXPECT_EQ(Window.Text(TCityField::City), "");
    EXPECT_EQ(Window.Text(TCityField::ZipCode), "");
    // QLD is left from the extracted BIGTOWN, as New clears only city and postcode.
    EXPECT_EQ(Window.Text(TCityField::State), "QLD");
    EXPECT_TRUE(Window.InsertEnabled);
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  EXPECT_TRUE(Table->EditObject(false, nullptr, nullptr, 4));
}

TEST_F(CityDialogTest, RefusedInsertsAndReplacesChangeNothing) {
  TCoreAddressObj* Table = StoreTable(TwoTowns);
  CityScript() = [](TFakeCityView& Window, TDlgCityEntry& Dialog) {
    // The state is left blank. The table raises before the dialog refreshes anything, so the list
    // keeps its two rows.
    Window.Type("SMALLTOWN", "4000", "", "AUSTRALIA");
    EXPECT_EQ(MessageOf([&] { Dialog.BtnInsertClick(); }),
              "Requires Suburb Postcode State and Country");
    EXPECT_EQ(Window.NameTexts().size(), 2u);

    // Replacing MIDTOWN by BIGTOWN's entry collides: both entries stay, replace mode ends.
    Window.Selected = 1;
    Dialog.BtnExtractClick();
    Window.Type("BIGTOWN", "4100", "QLD", "AUSTRALIA");
    // Any message will do: the check is that the collision is refused, not how it is worded.
    EXPECT_NE(MessageOf([&] { Dialog.BtnExtractClick(); }), "");
    EXPECT_FALSE(Dialog.IsAnEdit());
    EXPECT_THAT(Window.NameTexts(),
                ElementsAre("BIGTOWN,4100,QLD,AUSTRALIA", "MIDTOWN,4200,NSW,AUSTRALIA"));
    // Code 3 was noted as the entry to show before the table refused, so MIDTOWN is selected again
    // rather than the first row. The next extract relies on that selection.
    EXPECT_EQ(Window.Selected, 1);
    EXPECT_EQ(Window.ExtractCaption, u"Extract");
    // A replace with a part missing raises the table's message and keeps the entry too.
    Dialog.BtnExtractClick();
    // Blanks one part of the extracted MIDTOWN, so the next click, now a Replace, hands the table
    // an incomplete entry.
    Window.SetFieldText(TCityField::Country, u"");
    EXPECT_EQ(MessageOf([&] { Dialog.BtnExtractClick(); }),
              "Requires Suburb Postcode State and Country");
    EXPECT_EQ(Window.NameTexts().size(), 2u);
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  EXPECT_TRUE(Table->EditObject(false, nullptr, nullptr, 4));
  EXPECT_THAT(EntriesOnFile(Table->index()),
              ElementsAre("BIGTOWN,4100,QLD,AUSTRALIA", "MIDTOWN,4200,NSW,AUSTRALIA"));
}

// An insert the table cannot save, as another process holds it, is reported and shows no
// code; the texts stay for another try, which saves it once the table is free.
TEST_F(CityDialogTest, AnInsertAnotherProcessRefusesIsReportedAndCanBeMadeAgain) {
  TCoreAddressObj* Table = StoreTable(TwoTowns);
  const std::int32_t TableNo = Table->index();
  CityScript() = [&](TFakeCityView& Window, TDlgCityEntry& Dialog) {
    Window.Type("SMALLTOWN", "4000", "QLD", "AUSTRALIA");
    // The lock is taken only once the dialog is open, so opening it is not affected and just the
    // insert meets the lock.
    auto Holder = LockedByAnotherProcess(TableNo);
    // Replaces the platform's delay with one that returns at once, so waiting for the locked table
    // costs the test no real time.
    Platform::SetDelay([](std::int64_t) {});
    EXPECT_EQ(MessageOf([&] { Dialog.BtnInsertClick(); }),
              "Unable to Save - Record may be locked by other user");
    Platform::SetDelay(nullptr);
    Holder->Release();
    // Asserted rather than expected, because the second insert proves nothing unless the other
    // process has ended properly.
    ASSERT_EQ(Holder->Wait(), 0);
    EXPECT_EQ(Window.NameTexts().size(), 2u);
    // The error leaves BtnInsertClick before the edits are refilled or cleared, so the second
    // click sends the same texts.
    EXPECT_EQ(Window.Text(TCityField::City), "SMALLTOWN");
    Dialog.BtnInsertClick();
    EXPECT_EQ(Window.NameTexts().size(), 3u);
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  EXPECT_TRUE(Table->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(EntriesOnFile(TableNo).size(), 3u);
}

// Compares memory with the file at each stage: after the delete the table lists one entry while
// two are on file, Cancel changes neither count, and a later insert writes both changes.
TEST_F(CityDialogTest, ADeleteIsNotSavedUntilTheTableIsAndCancelDoesNotBringItBack) {
  TCoreAddressObj* Table = StoreTable(TwoTowns);
  Table->SetAllowDelete(true);
  CityScript() = [&](TFakeCityView& Window, TDlgCityEntry& Dialog) {
    Window.Selected = 0;
    // Delete acts on the current code, not on the selection, so the entry has to be extracted
    // first.
    Dialog.BtnExtractClick();
    Dialog.BtnDeleteClick();
    EXPECT_FALSE(Dialog.IsAnEdit());
    EXPECT_EQ(Dialog.CurrentCode(), 0u);
    EXPECT_THAT(Window.NameTexts(), ElementsAre("MIDTOWN,4200,NSW,AUSTRALIA"));
    // ShowEntry(0) moves to the first remaining entry, so MIDTOWN is now at index 0.
    EXPECT_EQ(Window.Selected, 0);
    EXPECT_FALSE(Window.DeleteVisible);
    EXPECT_EQ(EntriesOnFile(Table->index()).size(), 2u);
    // The answer is set up before closing, because cancelling with unsaved changes asks a
    // question.
    Ui.Messages->Answer(UiSeam::idYes);  // discard the changes
    EXPECT_TRUE(Window.UserCloses(mrCancel));
  };
  EXPECT_FALSE(Table->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(Table->CityList()->Count(), 1);
  EXPECT_EQ(EntriesOnFile(Table->index()).size(), 2u);
  // The next insert saves the table, and the delete with it.
  Table->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
  EXPECT_THAT(EntriesOnFile(Table->index()),
              ElementsAre("MIDTOWN,4200,NSW,AUSTRALIA", "SMALLTOWN,4000,QLD,AUSTRALIA"));
}

// Needs a real address that refers to the suburb, so it builds an address database of its own in
// place of the fixture's.
TEST_F(CityDialogTest, ASuburbAnAddressUsesIsNotDeleted) {
  Db.reset();
  auto Book = std::make_unique<KVDbGeneralObj::TAddressDb>();
  Book->Create(AnsiString(Base("Book").c_str()), Sharevault::DbCreate, "", "", 0, false);
  // An address database's dialogs edit only for a logged-on user with the data-entry right.
  Sharevault::EngineConfig().PasswordIterations = 1;
  Book->DefaultAdminUserName = "admin";
  Book->DefaultAdminInitialPassword = "Initial-1";
  Book->SupressIndexPreLoad = true;
  ASSERT_TRUE(Book->Logon("admin", "Initial-1"));
  TCoreAddressObj* Table = Book->GetCoreAddressObj();
  const std::uint32_t Small = Table->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
  auto* Address = new KVDbGeneralObj::TKVDbAddressOnly(nullptr, nullptr);
  Address->SetAddress1("12 MAIN ST");
  // This reference to the suburb's code is what makes the table refuse the delete.
  Address->SetCityIndex(static_cast<std::int32_t>(Small));
  ASSERT_TRUE(Book->WriteIndexedObject(Address));
  // Deleting is allowed in general, so the refusal can only come from the address in use.
  Table->SetAllowDelete(true);
  CityScript() = [&](TFakeCityView& Window, TDlgCityEntry& Dialog) {
    Window.Selected = 0;
    Dialog.BtnExtractClick();
    EXPECT_EQ(MessageOf([&] { Dialog.BtnDeleteClick(); }),
              "This City cannot be deleted. It is still used in Object no " +
                  std::to_string(Address->index()));
    EXPECT_THAT(Window.NameTexts(), ElementsAre("SMALLTOWN,4000,QLD,AUSTRALIA"));
    // Unlike a refused replace, a refused delete stays in replace mode, because the error is
    // raised before the mode is reset.
    EXPECT_TRUE(Dialog.IsAnEdit());
    EXPECT_TRUE(Window.UserCloses(mrOk));
  };
  EXPECT_TRUE(Table->EditObject(false, nullptr, nullptr, 4));
  EXPECT_EQ(Table->CityIndex("Smalltown, 4000"), Small);
}

}  // namespace
}  // namespace DlgCityTesting
