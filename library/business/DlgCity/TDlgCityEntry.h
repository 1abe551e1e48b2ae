#pragma once
// TDlgCityEntry: the edit dialog of a database's city table (KVDbGeneralObj's
// TCoreAddressObj). It lists every suburb entry; the user inserts a new entry, extracts one to
// replace it in place (keeping its code), or deletes it. Every insert and replace saves the
// table at once, so the dialog's OK has nothing left to write. A delete is not saved until the
// table's next save; Cancel does not bring a deleted entry back.
//
// The table also opens this dialog to ask the user for a suburb (RequestNewSuburb), through
// TSuburbRequestForm: the suburb looked for is shown in the edits, the caption and the
// instructions are the caller's.
//
// The window is a TCityEntryView, made by the maker RegisterCityEntryDialog installs (the
// widget unit's Qt window, or a fake in tests).
//
// Ownership: as every edit dialog (TKvGeneralBaseEditDialog); the city table is the main
// object, not owned. GUI thread only. The handlers raise the table's errors ("Requires Suburb
// Postcode State and Country", the still-in-use text, a duplicate entry) and "Edit Failed";
// the window shows them. The constructor raises "No window for TDlgCityEntry" when no maker is
// registered.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "DlgCity/TCityEntryView.h"
#include "KVDbGeneralObj/TSuburbRequestForm.h"
#include "KVGeneralBaseForm/TKvGeneralBaseEditDialog.h"

namespace KVDbGeneralObj {
class TCoreAddressObj;
}

namespace DlgCity {

using Bytewell::AnsiString;
using KvDbGeneralBaseObjs::TKvBaseForm;
using KVGeneralBaseForm::TKvGeneralBaseEditDialog;

class TDlgCityEntry : public TKvGeneralBaseEditDialog, public KVDbGeneralObj::TSuburbRequestForm {
  KV_CLASS(TDlgCityEntry, TKvGeneralBaseEditDialog)

 public:
  TDlgCityEntry(Platform::TObject* AObject, TKvBaseForm* AOwnerForm);

  // ---- TSuburbRequestForm -----------------------------------------------------------------
  // Kept until the next ObjectToForm shows them.
  void PreloadData(const AnsiString& ACity, const AnsiString& ACode, const AnsiString& AState,
                   const AnsiString& ACountry) override;
  void SetRequestCaption(const AnsiString& ACaption) override;
  void ShowRequestInstructions(const AnsiString& AInstructions) override;

  // The first entry selected, the preloaded texts in the edits (state and country only when
  // given), no current code.
  void ObjectToForm() override;
  // True: the dialog saves as it goes.
  bool FormToObject() override { return true; }

  // ---- The window's handlers --------------------------------------------------------------
  // Adds (or finds) the entry of the four edits and shows it; the city and postcode edits are
  // cleared for the next entry.
  void BtnInsertClick();
  // "Extract": the selected entry is taken into the edits for replacing. "Replace": the entry
  // is changed in place to the edits' texts (same code); "Edit Failed" when that gives none.
  void BtnExtractClick();
  // Extract, unless already replacing.
  void LbxCurrentNamesDblClick();
  // Leaves replace mode with the city and postcode edits cleared.
  void BtnNewClick();
  // Deletes the extracted entry (the table raises while an address uses it).
  void BtnDeleteClick();

  std::uint32_t CurrentCode() const { return FCurrentCode; }
  bool IsAnEdit() const { return FIsAnEdit; }
  TCityEntryView& Window() const { return *FWindow; }
  KVDbGeneralObj::TCoreAddressObj& CityTable() const;

 private:
  void ShowEntry(std::uint32_t ACode);
  void SetEditMode();
  void ClearCityAndPostcode();
  AnsiString Field(TCityField AField) const;

  TCityEntryView* FWindow = nullptr;
  // The codes of LbxCurrentNames' items, in the same order.
  std::vector<std::uint32_t> FCodes;
  std::uint32_t FCurrentCode = 0;
  bool FIsAnEdit = false;
  bool FAllowDelete = false;
  AnsiString FStartCode;
  AnsiString FStartCity;
  AnsiString FStartCountry;
  AnsiString FStartState;
  // The instructions the request gave, shown while an entry can be added.
  AnsiString FInstructions;
};

// Makes the window of a new city dialog; AOwnerForm is the dialog's owner form (nullptr: the
// application).
using TCityEntryViewMaker =
    std::function<std::unique_ptr<TCityEntryView>(TDlgCityEntry& ADialog, TKvBaseForm* AOwnerForm)>;

// Registers "TDlgCityEntry" as the city table's dialog class, its windows made by AMaker.
void RegisterCityEntryDialog(TCityEntryViewMaker AMaker);

}  // namespace DlgCity
