#pragma once
// TKvGeneralBaseEditDialog: the logic of every edit dialog of a stored object (its main
// object), under a window it reaches only through TEditDialogView. While the dialog is open
// for editing it marks its object as being edited (the record's status word, seen by every
// process sharing the database); it turns itself read-only when another process is editing
// the record, when the user lacks the data-entry privilege on an address database, or while a
// remote database is still loading its indexes. It fills its controls from the object, writes
// them back, validates and saves on OK, asks before discarding changes, and logs failures to
// the forms change log (FormsLog.h).
//
// A derived dialog makes its window (the widget unit's TQtEditDialogView, or a fake in tests),
// hands it over with AttachView in its constructor, and implements ObjectToForm and
// FormToObject over its controls.
//
// The record's mark. The dialog sets status 1 when it is shown for editing, after reading the
// record as it is on file now: a status 1 set within the last half day (by the record's last
// write time, as the engine protects statuses) means another editor has it, and the dialog
// turns read-only with "This record is already being edited". Closing releases the mark (status
// 0) only when this dialog set it, so a read-only viewer never clears the real editor's mark.
// A dialog that dies with its process leaves the mark for the engine's half-day window.
//
// Ownership: the dialog owns its window. The main object, the database and the owner form
// are not owned; the main object is as a rule the TKvDbBase that owns this dialog, and the
// dialog tells it through DropForm when it is freed. A dialog its object dropped while it
// ran frees itself at the end of Execute.
//
// Threads: GUI thread only. Throws Platform::Exception with the texts below; failures while
// filling the form are shown, never raised, and never close it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "KVGeneralBaseForm/TEditDialogView.h"
#include "KvDbGeneralBaseObjs/TKvBaseForm.h"
#include "Platform/TObject.h"

namespace Sharevault {
class TKVMultiUserDbBaseObj;
class TKVMultiUserDBObjectFile;
}  // namespace Sharevault

namespace KVGeneralBaseForm {

using Bytewell::AnsiString;
using KvDbGeneralBaseObjs::TKvBaseForm;
using Sharevault::TKVMultiUserDBObjectFile;

class TKvGeneralBaseEditDialog : public Platform::TObject, public TKvBaseForm {
  KV_CLASS(TKvGeneralBaseEditDialog, Platform::TObject)

 public:
  // The dialog for AAssociatedObject (CreateWithObject). AOwnerForm: the form that owns it,
  // nullptr for the application. DataEntryCodes starts at 4 ("Data Entry"). MakeEditDialog
  // (below) runs AfterConstruction once the derived dialog is made.
  TKvGeneralBaseEditDialog(Platform::TObject* AAssociatedObject, TKvBaseForm* AOwnerForm);
  // Clears the link, tells a live main object (DropForm) and leaves the preload list; a
  // failure there goes to the forms log as "Form Close Error ::" + class name + "::" + text.
  ~TKvGeneralBaseEditDialog() override;
  TKvGeneralBaseEditDialog(const TKvGeneralBaseEditDialog&) = delete;
  TKvGeneralBaseEditDialog& operator=(const TKvGeneralBaseEditDialog&) = delete;

  // A stored main object that is the current object of its index object and no longer
  // matches its record is read again (without a lock); the forms log says so. Runs once the
  // whole dialog is made, so the log names the derived dialog's class.
  void AfterConstruction();
  // Waits in the preload object to be filled during idle time (CreateAsPreloadWithObject).
  void SetIdleUpdate();

  // ---- TKvBaseForm ------------------------------------------------------------------------
  std::string FormClassName() const override { return std::string(ClassName()); }
  TWindowState WindowState() const override;
  void SetWindowState(TWindowState State) override;
  TFormRect Bounds() const override;
  void SetWidth(int Width) override;
  void SetHeight(int Height) override;
  void SetTop(int Top) override;
  void SetLeft(int Left) override;
  bool ShownModally() const override { return FRunningModally; }
  void SetDataEntryCodes(std::uint32_t Codes) override { FDataEntryCodes = Codes; }
  bool FormReadOnly() const override { return FReadOnly; }
  void SetFormReadOnly(bool ReadOnly) override { FReadOnly = ReadOnly; }
  void SetDbLink(TKVMultiUserDBObjectFile* Db) override { FDBLink = Db; }
  // The modal run. Raises "No Database Link in Execute for" + class name when neither a link
  // nor the main object's database is there (unless NoLinkNeeded). An owner edit dialog that
  // is not read-only writes its controls into its object first and, on OK, reads them back.
  // True when the dialog closed with OK.
  bool Execute() override;
  // Read-only, filled and shown without waiting; nothing without a database link.
  void ShowNonModal() override;
  // Appends class name ":" Text to the forms log.
  void LogFormMessage(const AnsiString& Text) noexcept override;

  TKVMultiUserDBObjectFile* DbLink() const { return FDBLink; }
  Platform::TObject* MainObject() const { return FMainObject; }
  TKvBaseForm* OwnerForm() const { return FOwnerForm; }
  std::uint32_t DataEntryCodes() const { return FDataEntryCodes; }
  bool IsSetUp() const { return FIsSetUp; }
  bool Changed() const { return FSetChange; }
  // True while this dialog holds its object's "being edited" mark.
  bool MarkedBeingEdited() const { return FMarkedByMe; }
  TEditDialogView& View() const;
  // True while its window is shown.
  bool Visible() const { return FView && FView->Visible(); }

  // ---- Calls from the window ---------------------------------------------------------------
  // The window was shown.
  void FormShow();
  // The window is asked to close with AModalResult (which may become Cancel); True lets it
  // close. A failure closing with OK raises "Unable to Save ::" + text (the window stays open);
  // other failures are swallowed.
  bool EditCloseQuery(int& AModalResult);
  // A key went down in the window; True when the dialog swallowed it (Ctrl+A in the focused
  // memo selects its text).
  bool EditKeyDown(int Key, TShiftState Shift);
  // Handling one of the window's events failed: the text goes to the forms log, then it is
  // shown to the user (exceptions never cross the event loop).
  void WindowEventFailed(const std::exception& E) noexcept;

  // May run without a database.
  bool NoLinkNeeded = false;

  // ---- For derived dialogs -------------------------------------------------------------
  // Fill the controls from the main object / validate the controls and write them into it
  // (False with FDataEntryErrors set when they are not valid).
  virtual void ObjectToForm() = 0;
  virtual bool FormToObject() = 0;
  // Called in an idle turn for a preloaded dialog. Nothing here.
  virtual void PreloadActivate() {}
  // A hook a test harness calls to make a change before a save; never called by the dialog
  // itself. Nothing here.
  virtual void TestWriteIndex() {}

  // The form counts as changed once it is set up (ControlChanged is every change handler).
  void ControlChanged(const TDialogControl* Sender);

 protected:
  void AttachView(std::unique_ptr<TEditDialogView> AView);
  // The dialog takes over filling itself: Execute runs ObjectToForm instead of the show.
  void SetOwnShowHandler() { FAllocatedOnShow = false; }
  // Fills the controls again from the main object, after an action of the dialog's own changed
  // and saved it: what the fill puts in the controls is no change of the user's, so whether
  // the form counts as changed stays as it was.
  void FillFormAgain();
  // Before the dialog's own action frees its main object (erasing it): the dialog releases
  // its mark, its object forgets it (without freeing it) and it forgets its object. A dialog
  // its object owned then frees itself at the end of Execute.
  void LeaveMainObject();

  bool FExcludeCommit = false;
  bool FSuppressErrorMessage = false;
  AnsiString FDataEntryErrors;
  // Reserved for derived dialogs (a configuration manager); not read here.
  Platform::TObject* FConfigurationObj = nullptr;

 private:
  void EditFormShow();
  bool CommitForm();
  void SetControlsState();
  void MarkBeingEdited(Sharevault::TKVMultiUserDbBaseObj& AObject);
  void ReleaseMark();
  // ObjectToForm with a failure shown as "There Was an Error In the Form Update :: " ...
  void FillForm(const std::string& AClassName, TKvGeneralBaseEditDialog& ADialog);
  Sharevault::TKVMultiUserDbBaseObj* StoredMainObject() const;

  std::unique_ptr<TEditDialogView> FView;
  TKVMultiUserDBObjectFile* FDBLink = nullptr;
  TKvBaseForm* FOwnerForm = nullptr;
  bool FSetChange = false;
  bool FAllocatedOnShow = true;
  bool FIsSetUp = false;
  bool FReadOnly = false;
  std::uint32_t FDataEntryCodes = 4;
  Platform::TObject* FMainObject = nullptr;
  bool FRunningModally = false;
  bool FMarkedByMe = false;
  bool FInFormShow = false;
  bool FLeftMainObject = false;
};

// Every edit dialog alive in the process, oldest first (for saving and restoring the forms a
// user left open).
std::vector<TKvGeneralBaseEditDialog*> LiveEditDialogs();

// Makes a TDialog for AObject as a dialog class's factory does: the constructor, then
// AfterConstruction, then (APreload) SetIdleUpdate.
template <class TDialog>
std::unique_ptr<TKvBaseForm> MakeEditDialog(Platform::TObject* AObject, TKvBaseForm* AOwnerForm,
                                            bool APreload) {
  auto Dialog = std::make_unique<TDialog>(AObject, AOwnerForm);
  Dialog->AfterConstruction();
  if (APreload) Dialog->SetIdleUpdate();
  return Dialog;
}

}  // namespace KVGeneralBaseForm
