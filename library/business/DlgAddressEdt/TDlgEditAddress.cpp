// The address dialog's form: filling it from the address, writing it back with its checks,
// the menu, and the dialog's registration.

#include "DlgAddressEdt/TDlgEditAddress.h"

#include <algorithm>
#include <exception>

#include "DlgAddressEdt/AddressDialogText.h"
#include "KVDbGeneralObj/AddressDbSettings.h"
#include "KVDbGeneralObj/CityTableLookup.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "KVGeneralBaseForm/DialogControlHelpers.h"
#include "KVGeneralBaseForm/EditDialogMessages.h"
#include "KvDbGeneralBaseObjs/TEditDialogClass.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Textloom/StreetTypes.h"
#include "UiSeam/MessageBox.h"

namespace DlgAddressEdt {

using KVDbGeneralObj::TAddressDb;
using KVDbGeneralObj::TCoreAddressObj;
using KVDbGeneralObj::TCoreConfigManager;
using KVDbGeneralObj::TKVDbAddressOnly;
using KVDbGeneralObj::TKVDbName;
using namespace Detail;

namespace {

TAddressEditViewMaker& AddressViewMaker() {
  static TAddressEditViewMaker Maker;
  return Maker;
}

TSpellControllerSource& NotesSpelling() {
  static TSpellControllerSource Source;
  return Source;
}

// Sets a flag for a scope and puts its old value back at the end.
class TFlagScope {
 public:
  explicit TFlagScope(bool& AFlag) : FFlag(AFlag), FOld(AFlag) { FFlag = true; }
  ~TFlagScope() { FFlag = FOld; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
  bool FOld;
};

// A sorted combo box's items: the texts in order, case ignored, each with its table row.
void FillSortedCombo(KVGeneralBaseForm::TComboControl* Combo, const UnicodeString* Texts,
                     int Count) {
  if (Combo == nullptr) return;
  std::vector<int> Rows(static_cast<std::size_t>(Count));
  for (int I = 0; I < Count; ++I) Rows[static_cast<std::size_t>(I)] = I;
  std::stable_sort(Rows.begin(), Rows.end(), [&](int A, int B) {
    return Platform::UpperCase(Texts[A]) < Platform::UpperCase(Texts[B]);
  });
  Combo->Clear();
  for (int Row : Rows) Combo->AddItem(Texts[Row], Row);
  Combo->SetText(UnicodeString());
}

// The combo box shows the item whose text is Text (blanks around and case ignored); its text
// stays empty when there is none.
void SelectItemText(KVGeneralBaseForm::TComboControl* Combo, const UnicodeString& Text) {
  if (Combo == nullptr) return;
  const UnicodeString Wanted = Platform::Trim(Text);
  if (Wanted.empty()) return;
  for (int I = 0; I < Combo->ItemCount(); ++I) {
    if (Platform::SameText(Platform::Trim(Combo->Item(I)), Wanted)) {
      Combo->SetText(Combo->Item(I));
      return;
    }
  }
}

}  // namespace

TDlgEditAddress::TDlgEditAddress(Platform::TObject* AObject, TKvBaseForm* AOwnerForm)
    : TKvGeneralBaseEditDialog(AObject, AOwnerForm) {
  if (!AddressViewMaker()) throw Platform::Exception("No window for TDlgEditAddress");
  FMenu.AddMenuItem("Prime Resident", "Make Selected Prime Resident",
                    [this] { MakeSelectedPrimeResident1Click(); });
  std::unique_ptr<TAddressEditView> View = AddressViewMaker()(*this, AOwnerForm);
  FWindow = View.get();
  AttachView(std::move(View));
  FWindow->SetMenu(FMenu);
}

TKVDbAddressOnly* TDlgEditAddress::Address() const {
  return dynamic_cast<TKVDbAddressOnly*>(MainObject());
}

TAddressDb* TDlgEditAddress::AddressDb() const { return dynamic_cast<TAddressDb*>(DbLink()); }

TCoreAddressObj* TDlgEditAddress::CityTable() const {
  KVDbGeneralObj::TCityTableLookup* Table = nullptr;
  if (TKVDbAddressOnly* A = Address()) Table = A->CoreAddressObj();
  // A new address has no database of its own yet: the dialog's is asked.
  if (Table == nullptr && DbLink() != nullptr) Table = KVDbGeneralObj::FindCityTable(DbLink());
  return dynamic_cast<TCoreAddressObj*>(Table);
}

bool TDlgEditAddress::IsNewAddress() const {
  TKVDbAddressOnly* A = Address();
  return A != nullptr && A->index() == 0;
}

UnicodeString TDlgEditAddress::Text(TAddressControl Which) {
  KVGeneralBaseForm::TComboControl* Control = FWindow->Control(Which);
  return Control != nullptr ? Control->Text() : UnicodeString();
}

// Filling the form:
//  1. only with a database link and an address;
//  2. the notes are spelt with the injected controller;
//  3. once per dialog, the database's customisation hook;
//  4. without a city table, the forms log says so;
//  5. "No Fixed Address" only for a new address, "Erase This Address" only for a stored one
//     and a user holding the erase privilege;
//  6. the caption names the prime resident when there is a valid one;
//  7. the read-only labels and the notes;
//  8. the null address is always read-only, and a read-only form hides its edit panel;
//  9. otherwise the edit panel is filled (FillEditPanel);
// 10. the residents (FillResidents);
// 11. no grid and no flash; a stored address sets its buttons and notes, a new one searches at
//     once.
void TDlgEditAddress::ObjectToForm() {
  TKVDbAddressOnly* A = Address();
  if (DbLink() == nullptr || A == nullptr) return;
  if (NotesSpelling()) {
    if (KVSpelling::TAddictSpell* Controller = NotesSpelling()()) {
      FWindow->StartNotesSpelling(Controller);
    }
  }
  if (!FAddressDlgCustomised) {
    FAddressDlgCustomised = true;
    if (TAddressDb* Db = AddressDb()) Db->AddAddressDlgCustomisation(this);
  }
  TCoreAddressObj* Cities = CityTable();
  if (Cities == nullptr) LogFormMessage("No CoreAddressObj in Form");

  TCoreConfigManager* Manager = KVDbGeneralObj::AddressDbSettings().ConfigurationObj(DbLink());
  FWindow->SetShown(TAddressControl::BtnNoFixedAddressCancel, IsNewAddress());
  FWindow->SetShown(TAddressControl::BtnEraseAddress,
                    !IsNewAddress() && Manager != nullptr &&
                        (Manager->CurrentPrivilages() & EraseAddressPrivilege) != 0);

  const UnicodeString Number = NumberText(A->index());
  if (TKVDbName* Prime = A->PrimeResident(); Prime != nullptr && Prime->ValidateEdit()) {
    const UnicodeString Name = A->PrimeResidentName();
    if (FormReadOnly()) {
      FWindow->SetFormCaption(u"PCID::" + Number + u" Address Details for " + Name);
    } else if (!IsNewAddress()) {
      FWindow->SetFormCaption(u"PCID::" + Number + u" Edit Address for " + Name);
    } else {
      FWindow->SetFormCaption(u"New Address for " + Name);
    }
  }

  const UnicodeString Line2 = A->Address2();
  FWindow->SetCaption(TAddressControl::LblOwnerName, A->PrimeResidentName());
  // A new address still holds the placeholders of its number and street name: they invite
  // typing in the edits and are no address to show above them.
  const bool Placeholders =
      A->StrNo().UpperCase() == AnsiString(KVDbGeneralObj::StrNoPlaceholder).UpperCase() ||
      A->StrName().UpperCase() == AnsiString(KVDbGeneralObj::StrNamePlaceholder).UpperCase();
  FWindow->SetCaption(
      TAddressControl::LblAddress,
      Placeholders ? UnicodeString() : UnicodeString(A->Address1()) + u"  " + Line2);
  FWindow->SetShown(TAddressControl::LblAddress, !Placeholders);
  FWindow->SetCaption(TAddressControl::LblAltValue1Readonly, A->AltValue1AsCaption());
  FWindow->SetCaption(TAddressControl::LblAltValue2Readonly, A->AltValue2AsCaption());
  {
    TFlagScope Guard(FInAddressChange);
    if (auto* Notes = FWindow->Control(TAddressControl::MMoNotes)) {
      Notes->SetText(ToMemoLines(A->Notes()));
    }
  }

  if (Cities != nullptr && A->index() != 0 && Cities->NullAddressInx() == A->index()) {
    SetFormReadOnly(true);
  }
  if (FormReadOnly()) {
    FWindow->SetShown(TAddressControl::PnlEdit, false);
    FWindow->SetNotesReadOnly(true);
  } else {
    FWindow->SetNotesReadOnly(false);
    FillEditPanel(*A);
  }
  FillResidents(*A);

  FWindow->SetShown(TAddressControl::AdvGrdSimilarAddress, false);
  SetAddressFlash(false);
  if (!IsNewAddress()) {
    ToggleSimilarAddresses();
    SizeNotesMemo();
  } else {
    EdtAddressChange(std::nullopt);
  }
}

void TDlgEditAddress::FillEditPanel(TKVDbAddressOnly& A) {
  TFlagScope Guard(FInAddressChange);
  FWindow->SetEditText(TAddressControl::EdtStreetName, A.StrName(), 0, 0);
  FWindow->SetEditText(TAddressControl::EdtUnitStreetNo, A.StrNo(), 0, 0);
  FWindow->SetEditText(TAddressControl::EdtAddressLocationName, A.LocationName(), 0, 0);

  auto* Type = FWindow->Control(TAddressControl::CmbxStreetAve);
  FillSortedCombo(Type, Textloom::CAveRoadFullArray.data(), Textloom::CAveRoadCount);
  SelectItemText(Type, A.StrAveLong());
  auto* Qualifier = FWindow->Control(TAddressControl::CmbxAveStMod);
  FillSortedCombo(Qualifier, Textloom::CAveRoadFullQual.data(), Textloom::CAveRoadQualCount);
  SelectItemText(Qualifier, A.StrAveQualifierLong());

  if (auto* Suburb = FWindow->Control(TAddressControl::CmbxSuburbPostCode)) {
    Suburb->Clear();
    if (TCoreAddressObj* Cities = CityTable()) {
      Tallyrack::TKVStringPtrList* List = Cities->CityPostCodeOnlyList();
      for (int I = 0; I < List->Count(); ++I) {
        Suburb->AddItem(List->Get(I), static_cast<int>(List->GetItemPointer(I).AsInteger()));
      }
    }
    Suburb->SetText(UnicodeString());
    for (int I = 0; I < Suburb->ItemCount(); ++I) {
      if (Suburb->ItemObject(I) == A.CityIndex() && A.CityIndex() != 0) {
        Suburb->SetText(Suburb->Item(I));
        break;
      }
    }
  }

  // A form filled again while the edit is collapsed keeps the width it opens to.
  const int LocationWidth = FWindow->ControlWidth(TAddressControl::EdtAddressLocationName);
  if (LocationWidth >= CollapsedLocationWidth || FEdtAddressLocationNameOpenWidth == 0) {
    FEdtAddressLocationNameOpenWidth = LocationWidth;
  }
  if (A.LocationName().IsEmpty())
    FWindow->SetControlWidth(TAddressControl::EdtAddressLocationName, 1);

  if (TCoreConfigManager* Manager =
          KVDbGeneralObj::AddressDbSettings().ConfigurationObj(DbLink())) {
    FWindow->SetCaption(TAddressControl::LblAddressAlt1, Manager->AddressAlt1LabelValue);
    KVGeneralBaseForm::LoadComboFromArray(
        FWindow->Control(TAddressControl::CmbxAddressAlt1), Manager->AddressAltType1TypeArray,
        FWindow->Control(TAddressControl::LblAddressAlt1), A.AddressAlt1Value());
    FWindow->SetCaption(TAddressControl::LblAddressAlt2, Manager->AddressAlt2LabelValue);
    KVGeneralBaseForm::LoadComboFromArray(
        FWindow->Control(TAddressControl::CmbxAddressAlt2), Manager->AddressAltType2TypeArray,
        FWindow->Control(TAddressControl::LblAddressAlt2), A.AddressAlt2Value());
  }
  FWindow->SetShown(TAddressControl::PnlEdit, true);
}

void TDlgEditAddress::FillResidents(TKVDbAddressOnly& A) {
  std::vector<std::pair<UnicodeString, int>> Items;
  FResidentNumbers.clear();
  A.ReValidateNameLinks();
  std::vector<std::int32_t>& Links = A.NameLinks();
  for (std::size_t I = Links.size(); I-- > 0;) {
    const std::int32_t Number = Links[I];
    try {
      auto* Person = dynamic_cast<TKVDbName*>(DbLink()->ReadFileObjectByIndex(Number));
      if (Person == nullptr) {
        // A resident that is no longer there leaves the list, but the list is never emptied
        // here: the last one stays.
        if (Links.size() > 1) Links.erase(Links.begin() + static_cast<std::ptrdiff_t>(I));
        continue;
      }
      Items.insert(Items.begin(), {UnicodeString(Person->FullFriendlyName()), Number});
      FResidentNumbers.insert(FResidentNumbers.begin(), Number);
    } catch (const std::exception&) {
      continue;  // a resident that cannot be read is not shown
    }
  }
  FWindow->SetResidents(Items);
  FWindow->SetShown(TAddressControl::LbxResidents, !Items.empty());
}

// Writing the form back:
//  1. without an address: False;
//  2. the parts from the edits (upper case, trimmed), the street type with its qualifier, the
//     notes and the two alternative values;
//  3. the address's own validation, its errors with the typed number and name;
//  4. the suburb must be one of the list's;
//  5. a key shorter than 5 characters is refused;
//  6. a new address equal to one that exists is only kept when the user says so twice.
bool TDlgEditAddress::FormToObject() {
  TKVDbAddressOnly* A = Address();
  if (A == nullptr) return false;
  const AnsiString Name = UpperTrimmed(Text(TAddressControl::EdtStreetName));
  const AnsiString Number = UpperTrimmed(Text(TAddressControl::EdtUnitStreetNo));
  A->SetStrName(Name);
  A->SetStrNo(Number);
  A->SetLocationName(UpperTrimmed(Text(TAddressControl::EdtAddressLocationName)));
  const UnicodeString Type = Platform::Trim(Text(TAddressControl::CmbxStreetAve) + u" " +
                                            Platform::Trim(Text(TAddressControl::CmbxAveStMod)));
  A->SetStrAve(TKVDbAddressOnly::ValidStreetType(Ansi(Type), false));
  A->SetNotes(Ansi(ToStoredLines(Text(TAddressControl::MMoNotes))));
  A->SetAddressAlt1Value(Ansi(Text(TAddressControl::CmbxAddressAlt1)));
  A->SetAddressAlt2Value(Ansi(Text(TAddressControl::CmbxAddressAlt2)));

  bool Result = A->ValidateAddress();
  if (!Result) FDataEntryErrors = FDataEntryErrors + "\r\nError ::" + Number + " " + Name;

  bool SuburbFound = false;
  if (auto* Suburb = FWindow->Control(TAddressControl::CmbxSuburbPostCode)) {
    const UnicodeString Chosen = Platform::Trim(Suburb->Text());
    for (int I = 0; I < Suburb->ItemCount() && !SuburbFound; ++I) {
      if (Platform::SameText(Suburb->Item(I), Chosen)) {
        A->SetCityIndex(Suburb->ItemObject(I));
        SuburbFound = true;
      }
    }
  }
  if (!SuburbFound) {
    FDataEntryErrors = FDataEntryErrors + "\r\nError :: Bad Suburb";
    Result = false;
  }
  if (A->IndexString().Length() < 5) Result = false;

  if (Result && IsNewAddress() && A->UseExistingAddressObject() == nullptr && FFlashing) {
    if (KVGeneralBaseForm::ShowDialogMessage(u"Do you REALLY want to Duplicate this address",
                                             UiSeam::mtWarning,
                                             {UiSeam::mbOK, UiSeam::mbCancel}) == UiSeam::idOK) {
      Result = KVGeneralBaseForm::ShowDialogMessage(
                   u"Do you want to reconsider Duplicating this address", UiSeam::mtWarning,
                   {UiSeam::mbYes, UiSeam::mbNo}) == UiSeam::idNo;
    } else {
      Result = false;
    }
  }
  return Result;
}

void TDlgEditAddress::TestWriteIndex() {
  TKvGeneralBaseEditDialog::TestWriteIndex();
  KVGeneralBaseForm::TestEditAChange(FWindow->Control(TAddressControl::EdtStreetName));
}

void TDlgEditAddress::AddMenuItem(const std::string& AMenuHeader, const std::string& AMenuItem,
                                  std::function<void()> AOnClick) {
  FMenu.AddMenuItem(AMenuHeader, AMenuItem, std::move(AOnClick));
  FWindow->SetMenu(FMenu);
}

void RegisterAddressEditDialog(TAddressEditViewMaker AMaker, TSpellControllerSource ASpelling) {
  AddressViewMaker() = std::move(AMaker);
  NotesSpelling() = std::move(ASpelling);
  KvDbGeneralBaseObjs::RegisterEditDialogClass(
      {"TDlgEditAddress", &KVGeneralBaseForm::MakeEditDialog<TDlgEditAddress>});
}

}  // namespace DlgAddressEdt
