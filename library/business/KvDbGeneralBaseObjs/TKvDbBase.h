#pragma once
// TKvDbBase: the base class of every business object a user edits in a form (persons,
// addresses, the city table, the configuration manager). To the stored object it adds the tie
// to its edit forms: the object knows its form class (EditDialogClass), makes and runs a modal
// edit dialog (EditObject), shows a read-only non-modal view (ViewObjectForm), remembers where
// the user left the dialog, and offers the validation hook a dialog calls before it saves.
//
// Stored form: exactly that of TKVMultiUserDbBaseObj. The class overrides neither Load nor
// Store; the carried placement lives only in memory.
//
// Ownership: the object owns its modal dialog and its non-modal form. A dialog that another
// call is running when a new one is made is kept aside, never freed, and handed back as the
// modal dialog when that call ends; EditObject frees only the dialog it ran. Destroying the
// object frees the modal dialog first (and any kept aside), then the non-modal form. A form
// freed by other means calls DropForm, which forgets it without freeing it.
//
// Threads: GUI thread only. Throws Platform::Exception "No Form For ::" + class name from
// EditDialogClass of a class without a form, and passes that on from the calls that make
// forms; EditObject never raises out of the dialog's run (see there).

#include <cstdint>
#include <memory>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Keepsake/TPFClass.h"
#include "KvDbGeneralBaseObjs/TEditDialogClass.h"
#include "KvDbGeneralBaseObjs/TKvBaseForm.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace KvDbGeneralBaseObjs {

using Bytewell::AnsiString;
using Sharevault::TKVMultiUserDBObjectFile;

class TKvDbBase : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TKvDbBase, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TKvDbBase(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  ~TKvDbBase() override;

  TKvBaseForm* ModelEditDlg() const { return FModelEditDlg.get(); }
  TKvBaseForm* NonModalForm() const { return FNonModalForm.get(); }

  // ---- Virtual operations added after those of TKVMultiUserDbBaseObj ------------------
  // The edit dialog class of this object's class. Raises "No Form For ::" + class name; a
  // class with a form answers its record (nullptr while its windows are not registered).
  virtual TEditDialogClassRef EditDialogClass();
  // The non-modal form, made (owned by the application) on first call when there is a class.
  virtual TKvBaseForm* NonModalEditForm();
  // True when the object may be saved; an override that answers False explains why in
  // FValidationErrors. Here: clears FValidationErrors and answers True.
  virtual bool ValidateEdit();
  // Empty when ValidateEdit passes, else FValidationErrors.
  virtual AnsiString ValidateEditString();
  // Forgets AForm where it is the non-modal form or the modal dialog, without freeing it.
  virtual void DropForm(TKvBaseForm* AForm);

  // ---- Editing --------------------------------------------------------------------------
  // Shows the object in its modal edit dialog: the preloaded dialog when one waits idle, else
  // a new one; placed where the last one was left, read-only when AReadOnly, working on
  // ADbLink (nullptr: the object's database) with the privilege bits ADataEntryCodes. True
  // when the user confirmed. The dialog this call ran is freed when it returns. An exception
  // raised while the dialog runs gives False; its text goes to the forms log and the debug
  // output. Exceptions while making the dialog pass on.
  bool EditObject(bool AReadOnly, TKVMultiUserDBObjectFile* ADbLink, TKvBaseForm* AOwnerComponent,
                  std::uint32_t ADataEntryCodes);
  // Makes a new modal dialog (AOwnerForm: its owner, nullptr the application) and keeps it as
  // ModelEditDlg; an idle dialog kept before is freed, a running one kept aside. nullptr when
  // the class answers no dialog class.
  TKvBaseForm* NewModalDialog(TKvBaseForm* AOwnerForm);
  // The same, made to be filled during idle time before it is shown.
  TKvBaseForm* PreloadModalDialog(TKvBaseForm* AOwnerForm);
  // Shows the object read-only in its non-modal form (made when missing). A failure once the
  // form exists frees it and answers nullptr.
  TKvBaseForm* ViewObjectForm();
  // Opens this object's next dialog where ARefObj's is (ARefObj's running dialog's placement
  // is recorded first). Nothing for nullptr.
  void PresetFormDetails(TKvDbBase* ARefObj);
  // True when AForm is this object's non-modal form or modal dialog.
  bool OwnerOf(const TKvBaseForm* AForm) const;

  // The placement remembered from the last dialog closed (width 0: none).
  TWindowState CarryWindowsState() const { return FCarryWindowsState; }
  TFormRect CarryFormBounds() const {
    return {FCarryFormLeft, FCarryFormTop, FCarryFormWidth, FCarryFormHeight};
  }

 protected:
  AnsiString FValidationErrors;

 private:
  TKvBaseForm* InstallModalDialog(bool APreload, TKvBaseForm* AOwnerForm);
  void CarryFormPlacement(TKvBaseForm* AForm);
  void PlaceDialog(TKvBaseForm& ADialog) const;
  // Frees the dialog EditObject ran, wherever the object still keeps it, and hands back the
  // dialog an outer call runs.
  void EndModalRun(TKvBaseForm* ARan, TKvBaseForm* AHandBack);

  std::unique_ptr<TKvBaseForm> FModelEditDlg;
  std::unique_ptr<TKvBaseForm> FNonModalForm;
  // Dialogs running modally in outer calls while a newer dialog is the modal one.
  std::vector<std::unique_ptr<TKvBaseForm>> FRunningAside;
  std::int32_t FCarryFormWidth = 0;
  std::int32_t FCarryFormHeight = 0;
  std::int32_t FCarryFormTop = 0;
  std::int32_t FCarryFormLeft = 0;
  TWindowState FCarryWindowsState = TWindowState::wsNormal;
  // Expires when the object is destroyed: an EditObject whose dialog erased the object learns
  // so and touches nothing of it afterwards.
  std::shared_ptr<char> FAlive = std::make_shared<char>(0);
};

}  // namespace KvDbGeneralBaseObjs
