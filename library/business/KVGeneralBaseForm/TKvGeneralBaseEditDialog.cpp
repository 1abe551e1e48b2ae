/*
 * Carries an edit dialog from construction through its modal run to destruction, and forwards
 * placement calls to its window. Execute settles the database link, lets an editable owner dialog
 * write its controls into its object, runs the window and refills the owner after OK. The main
 * object is a plain pointer that can go stale, so it passes StillLive before it is dereferenced.
 * Constructor and destructor keep the process-wide list of dialogs in step.
 */
#include "KVGeneralBaseForm/TKvGeneralBaseEditDialog.h"

#include <algorithm>
#include <exception>

#include "KVGeneralBaseForm/EditDialogMessages.h"
#include "KVGeneralBaseForm/FormsLog.h"
#include "KVGeneralBaseForm/TPreloadFormActivateObject.h"
#include "Keepsake/LiveObjects.h"
#include "KvDbGeneralBaseObjs/TKvDbBase.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "UiSeam/UiServices.h"

namespace KVGeneralBaseForm {

namespace {

// The main object may have been freed by its database meanwhile: only a tracked, live
// persistent object is looked at (with tracking switched off, the object is taken as live).
bool StillLive(const Platform::TObject* Obj) {
  // The null test comes first, so a null pointer is not live even when tracking is stopped.
  return Obj != nullptr && (Keepsake::ObjectTrackingStopped() || Keepsake::IsLiveObject(Obj));
}

// The list is built on first use, so it is ready however early a dialog is made.
std::vector<TKvGeneralBaseEditDialog*>& Live() {
  static std::vector<TKvGeneralBaseEditDialog*> Dialogs;
  return Dialogs;
}

}  // namespace

// Returns a copy: dialogs may be made or freed while a caller walks it, though pointers to freed
// ones then dangle.
std::vector<TKvGeneralBaseEditDialog*> LiveEditDialogs() { return Live(); }

TKvGeneralBaseEditDialog::TKvGeneralBaseEditDialog(Platform::TObject* AAssociatedObject,
                                                   TKvBaseForm* AOwnerForm)
    : FOwnerForm(AOwnerForm), FMainObject(AAssociatedObject) {
  Live().push_back(this);
}

void TKvGeneralBaseEditDialog::AfterConstruction() {
  Sharevault::TKVMultiUserDbBaseObj* Stored = StoredMainObject();
  if (Stored == nullptr || Stored->IndexObj() == nullptr || Stored->DbFileRef() == nullptr) return;
  // The index object must hold this very instance, not another copy of the record, and an object
  // that is still current is left alone.
  if (Stored->IndexObj()->GetObject() != Stored || Stored->IsObjectStillCurrent()) return;
  Stored->RefreshFromDb(false);
  LogFormMessage(
      "Object" + AnsiString(std::to_string(Stored->index()).c_str()) +
      ":: Required updated data::" + AnsiString(std::string(Stored->ClassName()).c_str()));
}

TKvGeneralBaseEditDialog::~TKvGeneralBaseEditDialog() {
  // The entry goes before the main object and the preload list are told, so nothing they trigger
  // can find this half-destroyed dialog in the list.
  std::erase(Live(), this);
  // An exception leaving a destructor would end the process, so a failure is logged instead.
  try {
    FDBLink = nullptr;
    if (StillLive(FMainObject)) {
      if (auto* Base = dynamic_cast<KvDbGeneralBaseObjs::TKvDbBase*>(FMainObject)) {
        Base->DropForm(this);
      }
    }
    if (TPreloadFormActivateObject* Preload = ExistingPreloadObject()) Preload->DropForm(this);
  } catch (const std::exception& E) {
    LogFormMessage("Form Close Error ::" + AnsiString(std::string(ClassName()).c_str()) +
                   "::" + AnsiString(E.what()));
  }
}

void TKvGeneralBaseEditDialog::SetIdleUpdate() { PreloadFormActivateObject().AddForm(this); }

void TKvGeneralBaseEditDialog::AttachView(std::unique_ptr<TEditDialogView> AView) {
  FView = std::move(AView);
}

// Every placement call below goes through here, so before AttachView has run it throws instead of
// following a null pointer.
TEditDialogView& TKvGeneralBaseEditDialog::View() const {
  if (!FView) throw Platform::Exception("No window for " + std::string(ClassName()));
  return *FView;
}

// Null stands for three cases alike: no main object, one already freed, or one of another class.
Sharevault::TKVMultiUserDbBaseObj* TKvGeneralBaseEditDialog::StoredMainObject() const {
  if (!StillLive(FMainObject)) return nullptr;
  return dynamic_cast<Sharevault::TKVMultiUserDbBaseObj*>(FMainObject);
}

TWindowState TKvGeneralBaseEditDialog::WindowState() const { return View().WindowState(); }
void TKvGeneralBaseEditDialog::SetWindowState(TWindowState State) { View().SetWindowState(State); }
TFormRect TKvGeneralBaseEditDialog::Bounds() const { return View().Bounds(); }
void TKvGeneralBaseEditDialog::SetWidth(int Width) { View().SetWidth(Width); }
void TKvGeneralBaseEditDialog::SetHeight(int Height) { View().SetHeight(Height); }
void TKvGeneralBaseEditDialog::SetTop(int Top) { View().SetTop(Top); }
void TKvGeneralBaseEditDialog::SetLeft(int Left) { View().SetLeft(Left); }

void TKvGeneralBaseEditDialog::LogFormMessage(const AnsiString& Text) noexcept {
  try {
    AppendFormsLogLine(AnsiString(std::string(ClassName()).c_str()), Text);
  } catch (...) {
    // The log never raises to its callers.
  }
}

void TKvGeneralBaseEditDialog::WindowEventFailed(const std::exception& E) noexcept {
  LogFormMessage(AnsiString(E.what()));
  try {
    UiSeam::ShowException(E);
  } catch (...) {
    // Nothing is left to show it with; it is in the forms log.
  }
}

// ADialog need not be this dialog: after OK, Execute passes the owner. A failure stops here, so
// the run goes on with whatever controls were filled before it.
void TKvGeneralBaseEditDialog::FillForm(const std::string& AClassName,
                                        TKvGeneralBaseEditDialog& ADialog) {
  try {
    ADialog.ObjectToForm();
  } catch (const std::exception& E) {
    ShowDialogMessage(u"There Was an Error In the Form Update :: " +
                          Platform::Utf8ToUnicode(AClassName) + u":" +
                          Platform::Utf8ToUnicode(E.what()) + u" Please advise Software Vender",
                      UiSeam::mtError, {UiSeam::mbCancel});
  }
}

bool TKvGeneralBaseEditDialog::Execute() {
  // A link given through SetDbLink wins; the main object's file is only the fallback, and it stays
  // stored afterwards.
  if (FDBLink == nullptr) {
    if (Sharevault::TKVMultiUserDbBaseObj* Stored = StoredMainObject()) {
      FDBLink = Stored->DbFileRef();
    }
  }
  if (FDBLink == nullptr && !NoLinkNeeded) {
    throw Platform::Exception("No Database Link in Execute for" + std::string(ClassName()));
  }
  auto* OwnerDialog = dynamic_cast<TKvGeneralBaseEditDialog*>(FOwnerForm);
  // A read-only owner is treated as no owner, both for the write before the run and for the refill
  // after it.
  if (OwnerDialog != nullptr && OwnerDialog->FReadOnly) OwnerDialog = nullptr;
  // The owner's object first takes what its controls hold, so this dialog sees it.
  if (OwnerDialog != nullptr) OwnerDialog->FormToObject();
  if (!FAllocatedOnShow) FillForm(std::string(ClassName()), *this);
  View().RemoveMinimizeButton();

  KvDbGeneralBaseObjs::TKvDbBase* Base = nullptr;
  if (StillLive(FMainObject)) Base = dynamic_cast<KvDbGeneralBaseObjs::TKvDbBase*>(FMainObject);
  // Noted before the run, because only a change from owned to not owned calls for deletion. A
  // dialog that was never owned, such as one on the stack, must not delete itself.
  const bool OwnedBefore = Base != nullptr && Base->OwnerOf(this);

  int Result = mrNone;
  {
    FRunningModally = true;
    // Clears the flag on every way out of the block, an exception from RunModal included, so
    // ShownModally cannot stay true.
    struct TEnd {
      bool& Flag;
      ~TEnd() { Flag = false; }
    } End{FRunningModally};
    Result = View().RunModal();
  }
  if (Result == mrOk && OwnerDialog != nullptr) {
    FillForm(OwnerDialog->FormClassName(), *OwnerDialog);
  }
  const bool Confirmed = Result == mrOk;
  // Dropped by its object during the run: nobody owns this dialog any more. A dialog that
  // left its object never looks at it again (it may be gone).
  const bool Dropped = FLeftMainObject || (StillLive(Base) && !Base->OwnerOf(this));
  // Nothing after this may touch a member, which is why the answer sits in the local Confirmed.
  // Callers must not use an owned dialog after Execute unless they know it was not dropped.
  if (OwnedBefore && Dropped) delete this;
  return Confirmed;
}

// The mark is released first, while FMainObject still points to the object. FLeftMainObject then
// keeps Execute from following its own local copy of the pointer.
void TKvGeneralBaseEditDialog::LeaveMainObject() {
  ReleaseMark();
  if (StillLive(FMainObject)) {
    if (auto* Base = dynamic_cast<KvDbGeneralBaseObjs::TKvDbBase*>(FMainObject)) {
      Base->DropForm(this);
    }
  }
  FMainObject = nullptr;
  FLeftMainObject = true;
}

void TKvGeneralBaseEditDialog::ShowNonModal() {
  if (FDBLink == nullptr) return;
  // Set ahead of the fill and the show, so the window never appears as editable. Unlike Execute,
  // this method does not fall back to the main object's file for a link.
  FReadOnly = true;
  FillForm(std::string(ClassName()), *this);
  View().ShowNonModal();
}

}  // namespace KVGeneralBaseForm
