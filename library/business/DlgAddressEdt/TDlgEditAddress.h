#pragma once
// TDlgEditAddress: the edit dialog of a stored address (KVDbGeneralObj's TKVDbAddressOnly).
// While the user types a street number, name and type it searches the address key index on
// every change and lists the similar addresses in a grid, completes the street name, flashes
// its match panel when the typed address exists already, and lets the user take an existing
// street or an existing address instead of making a duplicate. It shows the residents (the
// prime one chosen from its menu), the suburb, location, notes (spelt as typed, with an
// injected controller) and the two alternative values, and erases the address.
//
// A new address (no object number) shows "No Fixed Address" and its similar addresses at
// once; a stored one offers "Erase This Address" to a user whose privileges hold $20. The city
// table's null address is always shown read-only.
//
// The window is a TAddressEditView, made by the maker RegisterAddressEditDialog installs (the
// widget unit's Qt window, or a fake in tests). Its event handlers call the public handlers
// below, each under UiSeam::runGuarded.
//
// Ownership: as every edit dialog (TKvGeneralBaseEditDialog); the address is the main object,
// not owned; the spelling controller is not owned. GUI thread only. The handlers raise "No
// Address Found", "No Resident Selected!" and what the address and its database raise; the
// window shows them. The constructor raises "No window for TDlgEditAddress" when no maker is
// registered.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DlgAddressEdt/TAddressEditView.h"
#include "DlgAddressEdt/TDialogMenu.h"
#include "KVGeneralBaseForm/TKvGeneralBaseEditDialog.h"

namespace KVDbGeneralObj {
class TAddressDb;
class TCoreAddressObj;
class TKVDbAddressOnly;
}  // namespace KVDbGeneralObj

namespace DlgAddressEdt {

using KvDbGeneralBaseObjs::TKvBaseForm;
using KVGeneralBaseForm::TKvGeneralBaseEditDialog;

// The privilege bit that lets a user erase an address.
inline constexpr std::uint32_t EraseAddressPrivilege = 0x20;

class TDlgEditAddress : public TKvGeneralBaseEditDialog {
  KV_CLASS(TDlgEditAddress, TKvGeneralBaseEditDialog)

 public:
  TDlgEditAddress(Platform::TObject* AObject, TKvBaseForm* AOwnerForm);

  // Fills the form from the address (see the .cpp for the steps).
  void ObjectToForm() override;
  // Writes the form into the address and validates it: False with the dialog's error text set
  // for an invalid address or a suburb not in the list, and False when the user does not
  // confirm duplicating an address that exists.
  bool FormToObject() override;
  // Changes the street name edit so that its change runs (a test harness's save check).
  void TestWriteIndex() override;

  // For applications customising the dialog: the item AMenuItem under the menu header
  // AMenuHeader (see TDialogMenu::AddMenuItem: a second handled item of that name gets "Plus").
  void AddMenuItem(const std::string& AMenuHeader, const std::string& AMenuItem,
                   std::function<void()> AOnClick);

  // ---- The window's handlers --------------------------------------------------------------
  // The search as the user types (street number, street name, suburb changed; street name or
  // type left). Sender: the control changed or left; none when the dialog runs it itself.
  void EdtAddressChange(std::optional<TAddressControl> Sender);
  // The selected grid row's street name, type and suburb into the edits; the search again.
  void BtnThisStreetClick();
  // The selected grid row's address is used instead of this new one: the dialog closes with
  // OK and the address is not stored (the person keeps the chosen one).
  void BtnThisAddressClick();
  void BtnShowAddressListsClick();
  void AdvGrdSimilarAddressClickCell(int ACol, int ARow);
  // Opens the row's address read-only on top (rows above 0, a form that is not read-only).
  void AdvGrdSimilarAddressDblClickCell(int ACol, int ARow);
  void LbxResidentsDblClick();
  void MakeSelectedPrimeResident1Click();
  void BtnEraseAddressClick();
  void BtnNoFixedAddressCancelClick();
  // A combo box left: its entry checked (white when an item, yellow "Error" when not).
  void CmbxGenExit(TAddressControl Which);
  void EdtAddressLocationNameEnter();
  void MMoNotesExit();
  // The flash timer's tick: the match panel turns lime or back.
  void FlashTimer();

  // ---- Helpers ------------------------------------------------------------------------------
  // On: the match panel shown, lime, the flash timer running. Off: the panel in the edit
  // panel's colour, the timer stopped.
  void SetAddressFlash(bool AOn);
  void ToggleSimilarAddresses();
  // The notes memo's height and the dialog's by the notes' line count.
  void SizeNotesMemo();

  KVDbGeneralObj::TKVDbAddressOnly* Address() const;
  TAddressEditView& Window() const { return *FWindow; }
  const TDialogMenu& Menu() const { return FMenu; }
  // True while the match panel flashes (an equal address exists).
  bool Flashing() const { return FFlashing; }
  bool FlashLime() const { return FFlashLime; }
  bool Customised() const { return FAddressDlgCustomised; }
  // The address numbers of the grid's rows, in row order.
  const std::vector<std::int32_t>& GridNumbers() const { return FGridNumbers; }
  // The person numbers of the residents list's items, in list order.
  const std::vector<std::int32_t>& ResidentNumbers() const { return FResidentNumbers; }

 private:
  KVDbGeneralObj::TAddressDb* AddressDb() const;
  KVDbGeneralObj::TCoreAddressObj* CityTable() const;
  bool IsNewAddress() const;
  UnicodeString Text(TAddressControl Which);
  // The selected grid row, or -1.
  int SelectedGridRow();
  void FillEditPanel(KVDbGeneralObj::TKVDbAddressOnly& A);
  void FillResidents(KVDbGeneralObj::TKVDbAddressOnly& A);
  void SearchAndShow(std::optional<TAddressControl> Sender);
  void HideSearchControls();

  TAddressEditView* FWindow = nullptr;
  TDialogMenu FMenu;
  int FEdtAddressLocationNameOpenWidth = 0;
  bool FInAddressChange = false;
  bool FAddressDlgCustomised = false;
  bool FFlashing = false;
  bool FFlashLime = false;
  std::vector<std::int32_t> FGridNumbers;
  std::vector<std::int32_t> FResidentNumbers;
};

// Makes the window of a new address dialog; AOwnerForm is the dialog's owner form (nullptr:
// the application).
using TAddressEditViewMaker = std::function<std::unique_ptr<TAddressEditView>(
    TDlgEditAddress& ADialog, TKvBaseForm* AOwnerForm)>;
// The spelling controller the notes are checked with; nullptr (or no source): none. A program
// without windows passes none, so that filling a form never opens the spelling set-up.
using TSpellControllerSource = std::function<KVSpelling::TAddictSpell*()>;

// Registers "TDlgEditAddress" as the address's dialog class, its windows made by AMaker and
// its notes spelt with the controller ASpelling answers.
void RegisterAddressEditDialog(TAddressEditViewMaker AMaker, TSpellControllerSource ASpelling);

}  // namespace DlgAddressEdt
