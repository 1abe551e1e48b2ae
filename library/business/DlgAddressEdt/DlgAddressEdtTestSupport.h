#pragma once
// Test support of the address dialog: a window without a screen whose user is a script, and a
// fixture with an address database (a city table, MAIN ST in SMALLTOWN and a few more), the
// headless UI and the dialog registered over that window.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DlgAddressEdt/TDlgEditAddress.h"
#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/TKVConfigBaseObj.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "KVGeneralBaseForm/DataEntryRights.h"
#include "KVGeneralBaseForm/KVGeneralBaseFormTestSupport.h"
#include "KVGeneralBaseForm/KVGeneralBaseFormUnit.h"
#include "Sharevault/EngineConfig.h"
#include "UiSeam/GridModel.h"
#include "UiSeam/UiServices.h"

namespace DlgAddressEdtTesting {

using Bytewell::AnsiString;
using DlgAddressEdt::TAddressControl;
using DlgAddressEdt::TDlgEditAddress;
using KVDbGeneralObj::TAddressDb;
using KVDbGeneralObj::TKVDbAddressOnly;
using KVDbGeneralObj::TKVDbName;
using KVGeneralBaseForm::TControlKind;
using KVGeneralBaseFormTesting::TFakeControl;
using Platform::UnicodeString;

class TFakeAddressView;
using TAddressScript = std::function<void(TFakeAddressView&, TDlgEditAddress&)>;

// A window without a screen (see TScriptedWindow). Every control has a fake adapter (buttons and
// panels too, as kind Other, so that their visibility is kept); edits keep a caret and a selection.
class TFakeAddressView
    : public KVGeneralBaseFormTesting::TScriptedWindow<DlgAddressEdt::TAddressEditView,
                                                       TDlgEditAddress, TFakeAddressView> {
 public:
  explicit TFakeAddressView(TDlgEditAddress& ADialog) : TScriptedWindow(ADialog, {0, 0, 640, 480}) {
    for (int I = 0; I <= static_cast<int>(TAddressControl::CancelBtn); ++I) {
      const auto Which = static_cast<TAddressControl>(I);
      Controls_[Which] = std::make_unique<TFakeControl>(KindOf(Which), std::to_string(I));
    }
    // As the form starts: the search's buttons and grid wait for a search, the alternative
    // values for the lists that fill them.
    for (TAddressControl Hidden :
         {TAddressControl::BtnThisStreet, TAddressControl::BtnThisAddress,
          TAddressControl::AdvGrdSimilarAddress, TAddressControl::CmbxAddressAlt1,
          TAddressControl::CmbxAddressAlt2, TAddressControl::LblAddressAlt1,
          TAddressControl::LblAddressAlt2}) {
      Controls_[Hidden]->FVisible = false;
    }
    Controls_[TAddressControl::AdvGrdSimilarAddress]->Rect = {10, 200, 600, 150};
    Controls_[TAddressControl::EdtAddressLocationName]->Rect = {10, 100, 180, 21};
    // The change handlers the window wires, as the Qt window does.
    for (TAddressControl Which : {TAddressControl::EdtUnitStreetNo, TAddressControl::EdtStreetName,
                                  TAddressControl::CmbxSuburbPostCode}) {
      Controls_[Which]->SetChangeHandler([this, Which] { Dialog.EdtAddressChange(Which); });
    }
    Grid.SetWidth(600);
    Grid.SetClientWidth(596);
  }

  static TControlKind KindOf(TAddressControl Which) {
    switch (Which) {
      case TAddressControl::EdtUnitStreetNo:
      case TAddressControl::EdtStreetName:
      case TAddressControl::EdtAddressLocationName:
        return TControlKind::Edit;
      case TAddressControl::CmbxStreetAve:
      case TAddressControl::CmbxAveStMod:
      case TAddressControl::CmbxSuburbPostCode:
      case TAddressControl::CmbxAddressAlt1:
      case TAddressControl::CmbxAddressAlt2:
        return TControlKind::ComboBox;
      case TAddressControl::LblAddressAlt1:
      case TAddressControl::LblAddressAlt2:
      case TAddressControl::LblAltValue1Readonly:
      case TAddressControl::LblAltValue2Readonly:
      case TAddressControl::LblAddress:
      case TAddressControl::LblOwnerName:
        return TControlKind::Label;
      case TAddressControl::LbxResidents:
        return TControlKind::ListBox;
      case TAddressControl::MMoNotes:
        return TControlKind::Memo;
      default:
        return TControlKind::Other;
    }
  }

  // ---- TEditDialogView (the rest is the window's) ---------------------------------------
  std::vector<KVGeneralBaseForm::TDialogControl*> Controls() override {
    std::vector<KVGeneralBaseForm::TDialogControl*> Out;
    for (auto& [Which, Control] : Controls_) Out.push_back(Control.get());
    return Out;
  }

  // ---- TAddressEditView -----------------------------------------------------------------
  KVGeneralBaseForm::TComboControl* Control(TAddressControl Which) override {
    TFakeControl* Found = Controls_.at(Which).get();
    return Found->Kind() == TControlKind::Other ? nullptr : Found;
  }
  bool Shown(TAddressControl Which) const override { return Controls_.at(Which)->Visible(); }
  void SetShown(TAddressControl Which, bool Value) override {
    Controls_.at(Which)->SetVisible(Value);
  }
  void SetCaption(TAddressControl Which, const UnicodeString& Caption) override {
    Controls_.at(Which)->FText = Caption;
  }
  UnicodeString Caption(TAddressControl Which) const override { return Controls_.at(Which)->FText; }
  int ControlWidth(TAddressControl Which) const override { return Controls_.at(Which)->Width(); }
  void SetControlWidth(TAddressControl Which, int Width) override {
    Controls_.at(Which)->Rect.Width = Width;
  }
  int CaretPosition(TAddressControl Which) const override {
    auto Found = Carets.find(Which);
    return Found != Carets.end() ? Found->second
                                 : static_cast<int>(Controls_.at(Which)->FText.size());
  }
  void SetEditText(TAddressControl Which, const UnicodeString& Text, int Start,
                   int Length) override {
    Carets[Which] = Start + Length;
    Selections[Which] = {Start, Length};
    Controls_.at(Which)->SetText(Text);
  }
  void SetFormCaption(const UnicodeString& Caption) override { FormCaption = Caption; }
  UiSeam::GridModel& SimilarGrid() override { return Grid; }
  void SelectGridRow(int Row) override {
    if (FailGridSelection) throw std::runtime_error("grid failed");
    Grid.SetSelection({0, Row, Grid.ColCount() - 1, Row});
  }
  void BringGridToFront() override { ++GridBroughtToFront; }
  void SetResidents(const std::vector<std::pair<UnicodeString, int>>& Items) override {
    Residents = Items;
    ResidentSelected = -1;
  }
  int ResidentIndex() const override { return ResidentSelected; }
  void SetFlashLime(bool Lime) override { FlashLime = Lime; }
  void SetFlashTimer(bool Running_) override { FlashTimerRunning = Running_; }
  void SetNotesReadOnly(bool Value) override { NotesReadOnly = Value; }
  void StartNotesSpelling(KVSpelling::TAddictSpell* Controller) override {
    SpellController = Controller;
  }
  DlgAddressEdt::TNotesMeasures NotesMeasures() const override { return {-13, 300, 40, 28}; }
  void SetNotesHeight(int Height) override { NotesHeight = Height; }
  void SetMenu(const DlgAddressEdt::TDialogMenu& Menu) override {
    MenuHeaders.clear();
    for (const auto& Header : Menu.Headers()) {
      std::vector<std::string> Items;
      for (const auto& Item : Header.Items) Items.push_back(Item.Caption);
      MenuHeaders.emplace_back(Header.Caption, Items);
    }
  }
  void CloseWith(int ModalResult) override { UserCloses(ModalResult); }

  // ---- The user ---------------------------------------------------------------------------
  // Types Text at the end of what the edit holds, one character at a time, each a change.
  void Type(TAddressControl Which, const std::string& Text) {
    for (char C : Text) {
      TFakeControl& Edit = *Controls_.at(Which);
      UnicodeString Now = Edit.FText;
      const auto Selected = Selections.find(Which);
      // Typing replaces a selection.
      if (Selected != Selections.end() && Selected->second.second > 0) {
        Now.erase(static_cast<std::size_t>(Selected->second.first),
                  static_cast<std::size_t>(Selected->second.second));
      }
      Now += static_cast<char16_t>(C);
      Carets[Which] = static_cast<int>(Now.size());
      Selections[Which] = {static_cast<int>(Now.size()), 0};
      Edit.SetText(Now);
    }
  }
  // Empties the edit (the user selects its text and deletes it).
  void Clear(TAddressControl Which) {
    Carets[Which] = 0;
    Selections[Which] = {0, 0};
    Controls_.at(Which)->SetText(UnicodeString());
  }
  // Picks a combo box item by its text.
  void Pick(TAddressControl Which, const std::string& Text) {
    Controls_.at(Which)->SetText(AnsiString(Text.c_str()));
  }
  std::string Text(TAddressControl Which) const {
    return AnsiString(Controls_.at(Which)->FText).ToStdString();
  }
  std::pair<int, int> Selection(TAddressControl Which) const {
    auto Found = Selections.find(Which);
    return Found != Selections.end() ? Found->second : std::pair<int, int>{0, 0};
  }
  TFakeControl& Fake(TAddressControl Which) { return *Controls_.at(Which); }
  // The grid's rows as "NAME TYPE NUMBER".
  std::vector<std::string> GridRows() const {
    std::vector<std::string> Out;
    for (int Row = 0; Row < Grid.RowCount(); ++Row) {
      Out.push_back(AnsiString(Grid.Cell(0, Row)).ToStdString() + " " +
                    AnsiString(Grid.Cell(1, Row)).ToStdString() + " " +
                    AnsiString(Grid.Cell(3, Row)).ToStdString());
    }
    return Out;
  }

  std::map<TAddressControl, std::unique_ptr<TFakeControl>> Controls_;
  std::map<TAddressControl, int> Carets;
  std::map<TAddressControl, std::pair<int, int>> Selections;
  UiSeam::GridModel Grid{1, 1, 0, 0};
  UnicodeString FormCaption = u"New Address Data";
  std::vector<std::pair<UnicodeString, int>> Residents;
  int ResidentSelected = -1;
  bool FlashLime = false;
  bool FlashTimerRunning = false;
  bool NotesReadOnly = false;
  int NotesHeight = 0;
  int GridBroughtToFront = 0;
  KVSpelling::TAddictSpell* SpellController = nullptr;
  std::vector<std::pair<std::string, std::vector<std::string>>> MenuHeaders;
  bool FailGridSelection = false;
};

// The scripts the next dialogs' windows play, the first dialog first (a dialog opened on top
// of another takes the next one); the last one is kept for any further dialog.
inline std::vector<TAddressScript>& AddressScripts() {
  static std::vector<TAddressScript> Scripts;
  return Scripts;
}

// The windows made so far, in order (alive while their dialogs are).
inline std::vector<TFakeAddressView*>& AddressWindows() {
  static std::vector<TFakeAddressView*> Windows;
  return Windows;
}

inline void RegisterFakeAddressDialog(DlgAddressEdt::TSpellControllerSource Spelling = nullptr) {
  DlgAddressEdt::RegisterAddressEditDialog(
      [](TDlgEditAddress& Dialog, KvDbGeneralBaseObjs::TKvBaseForm*) {
        auto View = std::make_unique<TFakeAddressView>(Dialog);
        const std::size_t Made = AddressWindows().size();
        if (!AddressScripts().empty()) {
          View->Script = AddressScripts()[std::min(Made, AddressScripts().size() - 1)];
        }
        AddressWindows().push_back(View.get());
        return View;
      },
      std::move(Spelling));
}

// An address database holding SMALLTOWN (4000) and BIGTOWN (4100), with MAIN ST 10, 12 and 14
// and HIGH RD 3 in SMALLTOWN and MAIN ST 12 in BIGTOWN, its clerk logged on.
class AddressDialogTest : public KVDbGeneralObjTesting::BusinessRecordsTest {
 protected:
  void SetUp() override {
    BusinessRecordsTest::SetUp();
    Db.reset();
    Ui = UiSeam::InstallHeadlessUi();
    AddressScripts().clear();
    AddressWindows().clear();
    RegisterFakeAddressDialog();
    Book = std::make_unique<TAddressDb>();
    Book->Create(AnsiString(Base("Book").c_str()), Sharevault::DbCreate, "", "", 0, false);
    // Two users: the first made holds every privilege, the clerk only data entry; the clerk
    // is logged on.
    Sharevault::EngineConfig().PasswordIterations = 1;
    Book->SupressMandatoryCheck = true;
    KVDbGeneralObj::TCoreConfigManager* Manager = Book->GetConfigurationObj();
    ASSERT_NE(Manager->CreateNewUser("boss", "pw-0"), nullptr);
    KVDbGeneralObj::TKVConfigBaseObj* Clerk = Manager->CreateNewUser("clerk", "pw-1");
    ASSERT_NE(Clerk, nullptr);
    Clerk->SetPrivilages(KVGeneralBaseForm::DataEntryPrivilege);
    ASSERT_TRUE(Clerk->SaveToDb());
    ASSERT_TRUE(Book->Logon("clerk", "pw-1"));
    KVDbGeneralObj::TCoreAddressObj* Table = Book->GetCoreAddressObj();
    Small = Table->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
    Big = Table->InsertEntry("BIGTOWN", "4100", "QLD", "AUSTRALIA", 0);
    for (const char* Line : {"10 MAIN ST", "12 MAIN ST", "14 MAIN ST", "3 HIGH RD"}) {
      Stored[Line] = Add(Line, Small);
    }
    Stored["12 MAIN ST BIG"] = Add("12 MAIN ST", Big);
  }
  void TearDown() override {
    AddressScripts().clear();
    AddressWindows().clear();
    DlgAddressEdt::RegisterAddressEditDialog(nullptr, nullptr);
    Book.reset();
    KVGeneralBaseForm::KVGeneralBaseFormShutDown();
    BusinessRecordsTest::TearDown();
  }

  TKVDbAddressOnly* Add(const char* Line, std::uint32_t Code) {
    return KVDbGeneralObjTesting::StoreNewAddress(*Book, Line, Code);
  }
  TKVDbName* AddPerson(const char* Family, const char* Given) {
    return KVDbGeneralObjTesting::StoreNewPerson(*Book, Family, Given);
  }
  // 10 MAIN ST with Ann and then Bob living there (Ann the prime resident), saved.
  TKVDbAddressOnly* HomeOfAnnAndBob(TKVDbName*& Ann, TKVDbName*& Bob) {
    TKVDbAddressOnly* Home = Stored["10 MAIN ST"];
    Ann = AddPerson("JONES", "ANN");
    Bob = AddPerson("SMITH", "BOB");
    Ann->SetAddressObj(Home);
    Bob->SetAddressObj(Home);
    EXPECT_TRUE(Home->SaveToDb());
    return Home;
  }
  std::vector<std::string> Asked() const {
    std::vector<std::string> Out;
    for (const UnicodeString& Text : Ui.Messages->Texts()) {
      Out.push_back(AnsiString(Text).ToStdString());
    }
    return Out;
  }

  UiSeam::THeadlessUi Ui{};
  std::unique_ptr<TAddressDb> Book;
  std::uint32_t Small = 0;
  std::uint32_t Big = 0;
  std::map<std::string, TKVDbAddressOnly*> Stored;
};

}  // namespace DlgAddressEdtTesting
