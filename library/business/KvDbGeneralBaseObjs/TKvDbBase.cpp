#include "KvDbGeneralBaseObjs/TKvDbBase.h"

#include <algorithm>
#include <exception>

#include "Platform/DebugOutput.h"
#include "Platform/Exception.h"
#include "UiSeam/UiServices.h"

namespace KvDbGeneralBaseObjs {

TKvDbBase::TKvDbBase(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
    : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}

TKvDbBase::~TKvDbBase() {
  // Each form is taken out of its member before it is freed: its destructor calls DropForm,
  // which must find nothing left to forget.
  std::unique_ptr<TKvBaseForm> Dialog = std::move(FModelEditDlg);
  Dialog.reset();
  std::vector<std::unique_ptr<TKvBaseForm>> Aside = std::move(FRunningAside);
  FRunningAside.clear();
  Aside.clear();
  std::unique_ptr<TKvBaseForm> Form = std::move(FNonModalForm);
  Form.reset();
}

TEditDialogClassRef TKvDbBase::EditDialogClass() {
  throw Platform::Exception("No Form For ::" + std::string(ClassName()));
}

TKvBaseForm* TKvDbBase::NonModalEditForm() {
  if (!FNonModalForm) {
    const TEditDialogClassRef Class = EditDialogClass();
    if (Class != nullptr && Class->Create) FNonModalForm = Class->Create(this, nullptr, false);
  }
  return FNonModalForm.get();
}

bool TKvDbBase::ValidateEdit() {
  FValidationErrors = AnsiString();
  return true;
}

AnsiString TKvDbBase::ValidateEditString() {
  return ValidateEdit() ? AnsiString() : FValidationErrors;
}

void TKvDbBase::DropForm(TKvBaseForm* AForm) {
  if (AForm == nullptr) return;
  // Forgotten, not freed: whoever dropped the form frees it (its destructor, as a rule).
  if (FNonModalForm.get() == AForm) static_cast<void>(FNonModalForm.release());
  if (FModelEditDlg.get() == AForm) static_cast<void>(FModelEditDlg.release());
  for (std::unique_ptr<TKvBaseForm>& Form : FRunningAside) {
    if (Form.get() == AForm) static_cast<void>(Form.release());
  }
  std::erase_if(FRunningAside, [](const std::unique_ptr<TKvBaseForm>& Form) { return !Form; });
}

bool TKvDbBase::OwnerOf(const TKvBaseForm* AForm) const {
  if (AForm == nullptr) return false;
  if (FNonModalForm.get() == AForm || FModelEditDlg.get() == AForm) return true;
  return std::any_of(
      FRunningAside.begin(), FRunningAside.end(),
      [AForm](const std::unique_ptr<TKvBaseForm>& Form) { return Form.get() == AForm; });
}

TKvBaseForm* TKvDbBase::InstallModalDialog(bool APreload, TKvBaseForm* AOwnerForm) {
  const TEditDialogClassRef Class = EditDialogClass();
  if (Class == nullptr || !Class->Create) return nullptr;
  std::unique_ptr<TKvBaseForm> New = Class->Create(this, AOwnerForm, APreload);
  if (FModelEditDlg) {
    // A dialog still running belongs to the call that runs it: freeing it here would pull
    // it from under that call's modal loop. It waits aside until that call ends.
    if (FModelEditDlg->ShownModally()) {
      FRunningAside.push_back(std::move(FModelEditDlg));
    } else {
      std::unique_ptr<TKvBaseForm> Idle = std::move(FModelEditDlg);
      Idle.reset();
    }
  }
  FModelEditDlg = std::move(New);
  return FModelEditDlg.get();
}

TKvBaseForm* TKvDbBase::NewModalDialog(TKvBaseForm* AOwnerForm) {
  return InstallModalDialog(false, AOwnerForm);
}

TKvBaseForm* TKvDbBase::PreloadModalDialog(TKvBaseForm* AOwnerForm) {
  return InstallModalDialog(true, AOwnerForm);
}

TKvBaseForm* TKvDbBase::ViewObjectForm() {
  if (!FNonModalForm) {
    const TEditDialogClassRef Class = EditDialogClass();
    if (Class != nullptr && Class->Create) FNonModalForm = Class->Create(this, nullptr, false);
  }
  if (FNonModalForm) {
    try {
      FNonModalForm->SetFormReadOnly(true);
      FNonModalForm->SetDbLink(DbFileRef());
      FNonModalForm->ShowNonModal();
    } catch (...) {
      std::unique_ptr<TKvBaseForm> Failed = std::move(FNonModalForm);
      Failed.reset();
    }
  }
  return FNonModalForm.get();
}

void TKvDbBase::PresetFormDetails(TKvDbBase* ARefObj) {
  if (ARefObj == nullptr) return;
  if (ARefObj->FModelEditDlg) ARefObj->CarryFormPlacement(ARefObj->FModelEditDlg.get());
  FCarryWindowsState = ARefObj->FCarryWindowsState;
  FCarryFormWidth = ARefObj->FCarryFormWidth;
  FCarryFormHeight = ARefObj->FCarryFormHeight;
  FCarryFormLeft = ARefObj->FCarryFormLeft;
  FCarryFormTop = ARefObj->FCarryFormTop;
}

void TKvDbBase::CarryFormPlacement(TKvBaseForm* AForm) {
  if (AForm == nullptr) return;
  FCarryWindowsState = AForm->WindowState();
  if (FCarryWindowsState != TWindowState::wsNormal) return;
  const TFormRect Bounds = AForm->Bounds();
  FCarryFormWidth = Bounds.Width;
  FCarryFormHeight = Bounds.Height;
  FCarryFormLeft = Bounds.Left;
  FCarryFormTop = Bounds.Top;
}

void TKvDbBase::PlaceDialog(TKvBaseForm& ADialog) const {
  if (FCarryWindowsState != TWindowState::wsNormal) {
    // A dialog left maximised opens maximised; the size it had before does not apply.
    ADialog.SetWindowState(FCarryWindowsState);
  } else if (FCarryFormWidth > 0) {
    ADialog.SetWindowState(TWindowState::wsNormal);
    ADialog.SetWidth(FCarryFormWidth);
    ADialog.SetHeight(FCarryFormHeight);
    ADialog.SetTop(FCarryFormTop);
    ADialog.SetLeft(FCarryFormLeft);
  }
}

void TKvDbBase::EndModalRun(TKvBaseForm* ARan, TKvBaseForm* AHandBack) {
  if (ARan != nullptr) {
    if (FModelEditDlg.get() == ARan) {
      std::unique_ptr<TKvBaseForm> Ran = std::move(FModelEditDlg);
      Ran.reset();
    } else {
      // A nested call may have set it aside meanwhile; a dropped one is no longer ours.
      const auto Found = std::find_if(
          FRunningAside.begin(), FRunningAside.end(),
          [ARan](const std::unique_ptr<TKvBaseForm>& Form) { return Form.get() == ARan; });
      if (Found != FRunningAside.end()) {
        std::unique_ptr<TKvBaseForm> Ran = std::move(*Found);
        FRunningAside.erase(Found);
        Ran.reset();
      }
    }
  }
  if (AHandBack == nullptr) return;
  const auto Back = std::find_if(
      FRunningAside.begin(), FRunningAside.end(),
      [AHandBack](const std::unique_ptr<TKvBaseForm>& Form) { return Form.get() == AHandBack; });
  if (Back == FRunningAside.end()) return;
  std::unique_ptr<TKvBaseForm> Running = std::move(*Back);
  FRunningAside.erase(Back);
  if (FModelEditDlg) {
    if (FModelEditDlg->ShownModally()) {
      FRunningAside.push_back(std::move(FModelEditDlg));
    } else {
      std::unique_ptr<TKvBaseForm> Idle = std::move(FModelEditDlg);
      Idle.reset();
    }
  }
  FModelEditDlg = std::move(Running);
}

bool TKvDbBase::EditObject(bool AReadOnly, TKVMultiUserDBObjectFile* ADbLink,
                           TKvBaseForm* AOwnerComponent, std::uint32_t ADataEntryCodes) {
  TKvBaseForm* Dialog = FModelEditDlg.get();
  // A nested edit of this object (from inside its running dialog) gets a dialog of its own;
  // the running one is handed back when this call ends.
  TKvBaseForm* HandBack = nullptr;
  if (Dialog == nullptr || Dialog->ShownModally()) {
    HandBack = Dialog;
    Dialog = NewModalDialog(AOwnerComponent);
  }
  // The dialog may erase this very object (its cached instance is freed then): nothing of it
  // is touched after a run that destroyed it.
  const std::weak_ptr<char> Alive = FAlive;
  struct TEndRun {
    TKvDbBase* Self;
    TKvBaseForm* Ran;
    TKvBaseForm* HandBack;
    const std::weak_ptr<char>& Alive;
    ~TEndRun() {
      if (!Alive.expired()) Self->EndModalRun(Ran, HandBack);
    }
  } EndRun{this, Dialog, HandBack, Alive};
  if (Dialog == nullptr) return false;

  Dialog->SetDataEntryCodes(ADataEntryCodes);
  PlaceDialog(*Dialog);
  if (AReadOnly) Dialog->SetFormReadOnly(true);
  Dialog->SetDbLink(ADbLink != nullptr ? ADbLink : DbFileRef());
  bool Confirmed = false;
  try {
    Confirmed = Dialog->Execute();
  } catch (...) {
    // A failure inside the dialog reads as "not confirmed"; it is kept in the forms log and
    // the debug output so it is not lost. The dialog has not freed itself: that is the last
    // step of a run that ends normally.
    const Platform::UnicodeString Text = UiSeam::CurrentExceptionText();
    Dialog->LogFormMessage(AnsiString(std::string_view(Platform::UnicodeToUtf8(Text))));
    Platform::OutputDebugString(Text);
    Confirmed = false;
  }
  if (Alive.expired()) return Confirmed;
  if (FModelEditDlg.get() == Dialog) CarryFormPlacement(Dialog);
  return Confirmed;
}

}  // namespace KvDbGeneralBaseObjs
