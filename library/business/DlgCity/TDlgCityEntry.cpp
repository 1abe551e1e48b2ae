/*
 * Turns the window's clicks into inserts, in-place replaces and deletes on the city table, then
 * refills the window from the table instead of patching it. ShowEntry rebuilds the name list and
 * the codes that go with it. SetEditMode derives the buttons and instructions from FIsAnEdit,
 * FAllowDelete and the read-only state, so it runs after ShowEntry, which refreshes FAllowDelete.
 * Code 0 stands for no entry throughout. A window maker must be registered before a dialog is
 * constructed.
 */
#include "DlgCity/TDlgCityEntry.h"

#include <exception>

#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KvDbGeneralBaseObjs/TEditDialogClass.h"
#include "Platform/Exception.h"

namespace DlgCity {

using KVDbGeneralObj::TCoreAddressObj;

namespace {

// A function-local static is built on first use, so registering works even during static
// initialisation. It stays empty until RegisterCityEntryDialog fills it.
TCityEntryViewMaker& CityViewMaker() {
  static TCityEntryViewMaker Maker;
  return Maker;
}

}  // namespace

TDlgCityEntry::TDlgCityEntry(Platform::TObject* AObject, TKvBaseForm* AOwnerForm)
    : TKvGeneralBaseEditDialog(AObject, AOwnerForm) {
  // Calling an empty std::function would raise std::bad_function_call, which says nothing about
  // the missing registration.
  if (!CityViewMaker()) throw Platform::Exception("No window for TDlgCityEntry");
  // The maker gets this dialog while FWindow is still null: a window may keep the reference but
  // must not call the handlers while it is being built.
  std::unique_ptr<TCityEntryView> View = CityViewMaker()(*this, AOwnerForm);
  // Taken before the move empties View. FWindow only observes the window; ownership goes to
  // AttachView.
  FWindow = View.get();
  AttachView(std::move(View));
}

TCoreAddressObj& TDlgCityEntry::CityTable() const {
  // The cast gives null both for a missing main object and for one of another class, so both raise
  // the same error.
  auto* Table = dynamic_cast<TCoreAddressObj*>(MainObject());
  if (Table == nullptr) throw Platform::Exception("No City Table in Form");
  return *Table;
}

void TDlgCityEntry::PreloadData(const AnsiString& ACity, const AnsiString& ACode,
                                const AnsiString& AState, const AnsiString& ACountry) {
  FStartCity = ACity;
  FStartCode = ACode;
  FStartState = AState;
  FStartCountry = ACountry;
}

void TDlgCityEntry::SetRequestCaption(const AnsiString& ACaption) { FWindow->SetCaption(ACaption); }

void TDlgCityEntry::ShowRequestInstructions(const AnsiString& AInstructions) {
  // Kept because SetEditMode overwrites the label with its own texts and needs this one to restore
  // it.
  FInstructions = AInstructions;
  FWindow->ShowInstructions(AInstructions);
}

AnsiString TDlgCityEntry::Field(TCityField AField) const {
  return AnsiString(FWindow->FieldText(AField));
}

void TDlgCityEntry::ObjectToForm() {
  // Fills all four edits from the first entry. City and postcode are then overwritten even by
  // empty start texts, while state and country survive unless given: with
  // BIGTOWN,4100,QLD,AUSTRALIA first and nothing preloaded, the edits show only QLD and AUSTRALIA.
  ShowEntry(0);
  // ShowEntry made the first entry current, but it is only on display here, not extracted.
  FCurrentCode = 0;
  FWindow->SetFieldText(TCityField::City, FStartCity);
  FWindow->SetFieldText(TCityField::ZipCode, FStartCode);
  if (!FStartState.IsEmpty()) FWindow->SetFieldText(TCityField::State, FStartState);
  if (!FStartCountry.IsEmpty()) FWindow->SetFieldText(TCityField::Country, FStartCountry);
  // The start texts serve one showing; the next ObjectToForm does not repeat them.
  FStartCity = FStartCode = FStartState = FStartCountry = AnsiString();
  SetEditMode();
}

// Refills the list and the edits and makes ACode's entry current; 0 picks the first entry. With an
// empty table the edits are blanked, nothing is selected and FCurrentCode keeps its value.
void TDlgCityEntry::ShowEntry(std::uint32_t ACode) {
  TCoreAddressObj& Table = CityTable();
  Tallyrack::TKVStringPtrList* Cities = Table.CityList();
  std::vector<UnicodeString> Names;
  FCodes.clear();
  for (int I = 0; I < Cities->Count(); ++I) {
    Names.push_back(Cities->Get(I));
    // The item's pointer slot carries the entry's code as a number. Names and codes must grow
    // together, as BtnExtractClick uses the list index to look up FCodes.
    FCodes.push_back(static_cast<std::uint32_t>(Cities->GetItemPointer(I).AsInteger()));
  }
  FWindow->SetNames(Names);
  FAllowDelete = Table.AllowDelete();
  AnsiString City;
  AnsiString Zip;
  AnsiString State;
  AnsiString Country;
  int Selected = -1;
  if (!FCodes.empty()) {
    FCurrentCode =
        Table.AddressParts(ACode != 0 ? ACode : FCodes.front(), City, Zip, State, Country);
    // A returned code of 0 means the entry was not found; the loop is then skipped and the
    // selection stays at -1.
    for (std::size_t I = 0; I < FCodes.size() && FCurrentCode != 0; ++I) {
      if (FCodes[I] == FCurrentCode) Selected = static_cast<int>(I);
    }
  }
  FWindow->SetNameIndex(Selected);
  FWindow->SetFieldText(TCityField::City, City);
  FWindow->SetFieldText(TCityField::ZipCode, Zip);
  FWindow->SetFieldText(TCityField::State, State);
  FWindow->SetFieldText(TCityField::Country, Country);
}

void TDlgCityEntry::SetEditMode() {
  // A read-only dialog (another user edits the table) changes nothing: every insert, replace
  // and delete would reach the table at once.
  const bool Editable = !FormReadOnly();
  FWindow->SetExtractCaption(FIsAnEdit ? u"Replace" : u"Extract");
  FWindow->SetExtractEnabled(Editable);
  FWindow->SetInsertEnabled(Editable && !FIsAnEdit);
  FWindow->SetNewEnabled(Editable);
  FWindow->SetDeleteState(FIsAnEdit, Editable && FIsAnEdit && FAllowDelete);
  FWindow->SetNamesEnabled(!FIsAnEdit);
  // The caller's instructions speak of adding an entry: while that cannot be done, the
  // instructions say what can.
  if (FInstructions.IsEmpty()) return;
  if (!Editable) {
    FWindow->ShowInstructions(
        u"The suburbs are being changed elsewhere: they can only be read here");
  } else if (FIsAnEdit) {
    FWindow->ShowInstructions(u"Change the entry and press Replace, or New to leave it as it is");
  } else {
    FWindow->ShowInstructions(FInstructions);
  }
}

void TDlgCityEntry::ClearCityAndPostcode() {
  FWindow->SetFieldText(TCityField::City, UnicodeString());
  FWindow->SetFieldText(TCityField::ZipCode, UnicodeString());
}

// The final 0 passed to InsertEntry asks for an addition, where BtnExtractClick passes the code to
// replace. ShowEntry then loads the new entry's four parts, and clearing city and postcode leaves
// its state and country ready for the next suburb.
void TDlgCityEntry::BtnInsertClick() {
  if (FormReadOnly()) return;
  const std::uint32_t Code =
      CityTable().InsertEntry(Field(TCityField::City), Field(TCityField::ZipCode),
                              Field(TCityField::State), Field(TCityField::Country), 0);
  // Not saved (another process holds the table): the texts stay for another try.
  if (Code == 0) throw Platform::Exception("Unable to Save - Record may be locked by other user");
  ShowEntry(Code);
  FCurrentCode = 0;
  ClearCityAndPostcode();
}

void TDlgCityEntry::BtnExtractClick() {
  // Disabling the button is not enough: the list stays enabled in a read-only dialog, and its
  // double-click also arrives here.
  if (FormReadOnly()) return;
  std::uint32_t Reached = 0;
  // Whatever happens, the list shows the entry reached and the buttons the mode.
  auto Finish = [&] {
    ShowEntry(Reached);
    SetEditMode();
    if (!FIsAnEdit) ClearCityAndPostcode();
  };
  try {
    if (FIsAnEdit) {
      // Replace mode ends before the table is called, so a refused replace also leaves the dialog
      // in extract mode.
      FIsAnEdit = false;
      // Set before the insert so that a refusal selects the unchanged entry again instead of the
      // first one.
      Reached = FCurrentCode;
      const std::uint32_t Code = CityTable().InsertEntry(
          Field(TCityField::City), Field(TCityField::ZipCode), Field(TCityField::State),
          Field(TCityField::Country), FCurrentCode);
      if (Code == 0) throw Platform::Exception("Edit Failed");
      Reached = Code;
    } else {
      FIsAnEdit = true;
      const int Selected = FWindow->NameIndex();
      if (Selected < 0 || Selected >= static_cast<int>(FCodes.size())) {
        FIsAnEdit = false;
      } else {
        FCurrentCode = FCodes[static_cast<std::size_t>(Selected)];
        AnsiString City;
        AnsiString Zip;
        AnsiString State;
        AnsiString Country;
        // The parts read here are not used, as Finish reads them again through ShowEntry; the call
        // only checks that the code still has an entry.
        if (CityTable().AddressParts(FCurrentCode, City, Zip, State, Country) == 0) {
          FIsAnEdit = false;
        } else {
          Reached = FCurrentCode;
        }
      }
    }
  } catch (...) {
    // Refreshes the window before the error travels on, so list and buttons already match the mode
    // when it is reported.
    Finish();
    throw;
  }
  Finish();
}

void TDlgCityEntry::LbxCurrentNamesDblClick() {
  // In replace mode BtnExtractClick would carry out the replace, so a double-click must not get
  // through.
  if (!FIsAnEdit) BtnExtractClick();
}

void TDlgCityEntry::BtnNewClick() {
  FIsAnEdit = false;
  ClearCityAndPostcode();
  SetEditMode();
}

void TDlgCityEntry::BtnDeleteClick() {
  if (FormReadOnly()) return;
  // When the table raises, nothing below runs: the dialog stays in replace mode with the entry
  // still extracted.
  if (FCurrentCode != 0) CityTable().DeleteEntry(FCurrentCode);
  FIsAnEdit = false;
  ShowEntry(0);
  FCurrentCode = 0;
  ClearCityAndPostcode();
  SetEditMode();
}

void RegisterCityEntryDialog(TCityEntryViewMaker AMaker) {
  // Registering again replaces the maker for dialogs constructed afterwards.
  CityViewMaker() = std::move(AMaker);
  KvDbGeneralBaseObjs::RegisterEditDialogClass(
      {"TDlgCityEntry", &KVGeneralBaseForm::MakeEditDialog<TDlgCityEntry>});
}

}  // namespace DlgCity
