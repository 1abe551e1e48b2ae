// The address dialog's other actions: the residents, the prime resident, erasing the address,
// leaving without an address, the combo and location edits, and the notes memo's size.

#include <exception>

#include "DlgAddressEdt/AddressDialogText.h"
#include "DlgAddressEdt/NotesMemoSize.h"
#include "DlgAddressEdt/TDlgEditAddress.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "KVGeneralBaseForm/DialogControlHelpers.h"
#include "KVGeneralBaseForm/EditDialogMessages.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "UiSeam/MessageBox.h"

namespace DlgAddressEdt {

using KVDbGeneralObj::TKVDbAddressOnly;
using KVDbGeneralObj::TKVDbName;
using namespace Detail;

namespace {

const char16_t* const EraseWarning =
    u"We would normally expect you to leave records in the database unless this is a duplicate "
    u"or relates to an address you will have no further dealings with.";

// What the user is told when another user's work on the address or a resident refused a save
// (the address is then left as it is on file).
const char* const SaveRefusedText = "Unable to Save - Record may be locked by other user";
const char* const EraseRefusedText =
    "Unable to Erase - the address or one of its residents may be locked by other user";

}  // namespace

void TDlgEditAddress::LbxResidentsDblClick() {
  const int Index = FWindow->ResidentIndex();
  if (Index < 0 || Index >= static_cast<int>(FResidentNumbers.size())) return;
  auto* Person = dynamic_cast<KvDbGeneralBaseObjs::TKvDbBase*>(
      DbLink()->ReadFileObjectByIndex(FResidentNumbers[static_cast<std::size_t>(Index)]));
  if (Person != nullptr) Person->EditObject(true, nullptr, nullptr, 4);
}

void TDlgEditAddress::MakeSelectedPrimeResident1Click() {
  const int Index = FWindow->ResidentIndex();
  if (Index < 0 || Index >= static_cast<int>(FResidentNumbers.size())) {
    throw Platform::Exception("No Resident Selected!");
  }
  TKVDbAddressOnly* A = Address();
  const std::int32_t Number = FResidentNumbers[static_cast<std::size_t>(Index)];
  auto* Person = dynamic_cast<TKVDbName*>(DbLink()->ReadFileObjectByIndex(Number));
  bool Saved = true;
  if (A != nullptr && Person != nullptr && A->PrimeResidentNameIdx() != Number) {
    const UnicodeString Question = u"Do you want to make " + UnicodeString(Person->FamiliarName()) +
                                   u" the \"Prime\" Resident?";
    if (KVGeneralBaseForm::ShowDialogMessage(Question, UiSeam::mtConfirmation,
                                             {UiSeam::mbYes, UiSeam::mbNo}) == UiSeam::idYes) {
      Saved = A->SetPrimeResidentNameIdx(Number);
    }
  }
  // Filled with the address as it is on file, whether the choice was saved or not.
  FillFormAgain();
  if (!Saved) throw Platform::Exception(SaveRefusedText);
}

void TDlgEditAddress::BtnEraseAddressClick() {
  TKVDbAddressOnly* A = Address();
  if (A == nullptr) return;
  const UnicodeString Warning = EraseWarning;
  if (KVGeneralBaseForm::ShowDialogMessage(
          Warning + u"\r\nYOU need to confirm there are no links associated with this record"
                    u"\r\nAre you SURE you want to delete this Person's Record",
          UiSeam::mtWarning, {UiSeam::mbYes, UiSeam::mbNo}) != UiSeam::idYes) {
    return;
  }
  if (KVGeneralBaseForm::ShowDialogMessage(
          Warning + u"\r\nDo you want to change your mind about deleting this Address Record",
          UiSeam::mtWarning, {UiSeam::mbYes, UiSeam::mbNo}) != UiSeam::idNo) {
    return;
  }
  // The erase frees the address, which owns this dialog: the dialog lets go of it first, and
  // whatever the erase does, closes without looking at it again.
  LeaveMainObject();
  SetFormReadOnly(true);
  std::exception_ptr Failure;
  bool Erased = false;
  try {
    Erased = A->EraseAddress();
  } catch (...) {
    Failure = std::current_exception();
  }
  FWindow->CloseWith(KVGeneralBaseForm::mrCancel);
  if (Failure) std::rethrow_exception(Failure);
  if (!Erased) throw Platform::Exception(EraseRefusedText);
}

void TDlgEditAddress::BtnNoFixedAddressCancelClick() {
  FWindow->CloseWith(KVGeneralBaseForm::mrCancel);
}

void TDlgEditAddress::CmbxGenExit(TAddressControl Which) {
  KVGeneralBaseForm::CheckComboEntry(FWindow->Control(Which));
}

void TDlgEditAddress::EdtAddressLocationNameEnter() {
  if (FWindow->ControlWidth(TAddressControl::EdtAddressLocationName) < CollapsedLocationWidth) {
    FWindow->SetControlWidth(TAddressControl::EdtAddressLocationName,
                             FEdtAddressLocationNameOpenWidth);
  }
}

void TDlgEditAddress::MMoNotesExit() { SizeNotesMemo(); }

void TDlgEditAddress::SizeNotesMemo() {
  const TNotesMeasures Measures = FWindow->NotesMeasures();
  const TNotesMemoSize Size =
      NotesMemoSize(MemoLineCount(Text(TAddressControl::MMoNotes)), Measures.FontHeight,
                    Measures.MemoTop, Measures.BottomPanelHeight, Measures.FrameHeight);
  FWindow->SetNotesHeight(Size.MemoHeight);
  SetHeight(Size.FormHeight);
}

}  // namespace DlgAddressEdt
