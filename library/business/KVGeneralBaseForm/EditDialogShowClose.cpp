// The edit dialog's show and close: marking the record as being edited, turning the form
// read-only, filling it, the close query with its save, and the controls' state.

#include <exception>

#include "KVGeneralBaseForm/DataEntryRights.h"
#include "KVGeneralBaseForm/EditDialogMessages.h"
#include "KVGeneralBaseForm/TKvGeneralBaseEditDialog.h"
#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Sharevault/TDbPersistentChildObj.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "UiSeam/BusyCursor.h"
#include "UiSeam/UiServices.h"

namespace KVGeneralBaseForm {

namespace {

// The status word of a record open in an edit dialog.
constexpr std::uint16_t BeingEditedStatus = 1;
constexpr std::uint16_t ReleasedStatus = 0;
// How long a mark protects a record, counted from the record's last write: the engine's
// window for statuses set by another process.
constexpr double MarkProtectionDays = 0.5;

constexpr int KeyA = 'A';

}  // namespace

void TKvGeneralBaseEditDialog::FormShow() {
  if (FAllocatedOnShow) EditFormShow();
}

void TKvGeneralBaseEditDialog::EditFormShow() {
  // Pending events run inside this handler, and one of them may show the form again.
  if (FInFormShow) return;
  FInFormShow = true;
  struct TEnd {
    bool& Flag;
    ~TEnd() { Flag = false; }
  } End{FInFormShow};
  UiSeam::TBusyScope Busy;
  UiSeam::Ui().Pump->ProcessMessages();

  if (!FReadOnly && FDBLink != nullptr && DataEntryRights().IsAddressDatabase(FDBLink)) {
    if (FDBLink->RemoteOfflineSupIndexesLoading()) {
      FReadOnly = true;
    } else if ((DataEntryRights().CurrentPrivilages(FDBLink) & FDataEntryCodes) == 0) {
      FReadOnly = true;
    }
  }
  if (!FReadOnly) {
    if (Sharevault::TKVMultiUserDbBaseObj* Stored = StoredMainObject()) MarkBeingEdited(*Stored);
  }
  FillForm(std::string(ClassName()), *this);
  SetControlsState();
  FIsSetUp = true;
}

void TKvGeneralBaseEditDialog::MarkBeingEdited(Sharevault::TKVMultiUserDbBaseObj& AObject) {
  Sharevault::TKVIndexObject* Index = AObject.IndexObj();
  if (Index == nullptr || Index->DbFileRef() == nullptr) return;  // not stored: nothing to mark
  // The record as it is on file now, not as this copy last read it: another editor's mark may
  // have come after the read, and a status change does not make the object stale.
  const Platform::TDateTime ReadWrite = Index->CurrentIndexRecord().LastWrite;
  Index->DbFileRef()->UpdateIndexRecord(Index);
  if (Index->CurrentIndexRecord().LastWrite != ReadWrite) {
    // Written since it was read: the object is read again, so that neither the form nor a
    // save of it carries the old content over the newer one.
    AObject.RefreshFromDb(false);
    LogFormMessage(
        "Object" + AnsiString(std::to_string(AObject.index()).c_str()) +
        ":: Required updated data::" + AnsiString(std::string(AObject.ClassName()).c_str()));
  }
  const Sharevault::RObjRef& OnFile = Index->CurrentIndexRecord();
  bool Taken = false;
  if (!(OnFile.Status == BeingEditedStatus &&
        OnFile.LastWrite > Platform::Now() - MarkProtectionDays)) {
    try {
      AObject.SetStatus(BeingEditedStatus);
      Taken = true;
    } catch (const Platform::Exception&) {
      Taken = false;
    }
  }
  if (Taken) {
    FMarkedByMe = true;
    return;
  }
  if (AObject.GetStatus() == BeingEditedStatus) {
    FReadOnly = true;
    ShowDialogMessage(u"This record is already being edited", UiSeam::mtWarning, {UiSeam::mbOK});
  }
}

void TKvGeneralBaseEditDialog::ReleaseMark() {
  if (!FMarkedByMe) return;
  Sharevault::TKVMultiUserDbBaseObj* Stored = StoredMainObject();
  FMarkedByMe = false;
  if (Stored != nullptr) Stored->SetStatus(ReleasedStatus);
}

bool TKvGeneralBaseEditDialog::EditCloseQuery(int& AModalResult) {
  bool CanClose = true;
  try {
    if (FReadOnly) {
      AModalResult = mrCancel;
    } else if (AModalResult == mrOk) {
      CanClose = CommitForm();
    } else if (FSetChange) {
      CanClose =
          ShowDialogMessage(u"There are unsaved changes to the form are you sure you want to exit?",
                            UiSeam::mtWarning, {UiSeam::mbYes, UiSeam::mbCancel}) == UiSeam::idYes;
    }
    if (CanClose) ReleaseMark();
  } catch (const std::exception& E) {
    if (AModalResult == mrOk) {
      throw Platform::Exception("Unable to Save ::" + std::string(E.what()));
    }
  }
  return CanClose;
}

bool TKvGeneralBaseEditDialog::CommitForm() {
  FDataEntryErrors = AnsiString();
  const bool Valid = FormToObject();
  if (!Valid && !FSuppressErrorMessage) {
    ShowDialogMessage(u"There is an error in the Data Entry::" + FDataEntryErrors.ASString(),
                      UiSeam::mtError, {UiSeam::mbOK});
  }
  if (!Valid || FExcludeCommit) return Valid;
  // TestWriteIndex is a test harness's to call: a dialog's override may change its controls
  // and raise while no harness has set it up, which a user's save must never meet.
  bool Stored = false;
  if (Sharevault::TKVMultiUserDbBaseObj* Object = StoredMainObject()) {
    if (Object->IndexObj() == nullptr) {
      // A new object is stored as a new record; its index object owns it from then on.
      Sharevault::TKVMultiUserDBObjectFile* Db = FDBLink != nullptr ? FDBLink : Object->DbFileRef();
      Stored = Db != nullptr && Db->WriteIndexedObject(Object);
    } else {
      Stored = Object->SaveToDb();
    }
  } else if (auto* Child = dynamic_cast<Sharevault::TDbPersistentChildObj*>(FMainObject)) {
    Stored = Child->Commit();
  }
  if (!Stored && !FSuppressErrorMessage) {
    throw Platform::Exception("Unable to Save - Record may be locked by other user");
  }
  return Stored;
}

void TKvGeneralBaseEditDialog::SetControlsState() {
  for (TDialogControl* Control : View().Controls()) {
    const TControlKind Kind = Control->Kind();
    if (FReadOnly) {
      if (Kind == TControlKind::Memo) {
        Control->SetReadOnly(true);
      } else if (Kind == TControlKind::Edit || Kind == TControlKind::ListBox ||
                 Kind == TControlKind::CheckBox || Kind == TControlKind::ComboBox) {
        Control->SetEnabled(false);
      }
    } else if ((Kind == TControlKind::Edit || Kind == TControlKind::ComboBox ||
                Kind == TControlKind::Memo) &&
               !Control->HasChangeHandler()) {
      Control->SetChangeHandler([this, Control] { ControlChanged(Control); });
    }
  }
}

void TKvGeneralBaseEditDialog::FillFormAgain() {
  const bool WasSetUp = FIsSetUp;
  struct TRestore {
    bool& Flag;
    bool Value;
    ~TRestore() { Flag = Value; }
  } Restore{FIsSetUp, WasSetUp};
  FIsSetUp = false;
  ObjectToForm();
}

void TKvGeneralBaseEditDialog::ControlChanged(const TDialogControl* Sender) {
  if (FIsSetUp && Sender != nullptr) FSetChange = true;
}

bool TKvGeneralBaseEditDialog::EditKeyDown(int Key, TShiftState Shift) {
  if (Key != KeyA || Shift != ssCtrl) return false;
  for (TDialogControl* Control : View().Controls()) {
    if (Control->Kind() == TControlKind::Memo && Control->Focused()) {
      Control->SelectAll();
      return true;
    }
  }
  return false;
}

}  // namespace KVGeneralBaseForm
