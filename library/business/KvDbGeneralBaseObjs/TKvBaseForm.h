#pragma once
// TKvBaseForm: an edit form as the business object that owns it sees it. The object creates
// its forms through the dialog-class record its class answers (TEditDialogClass.h), places,
// runs and shows them through this interface, and never names a window library: the edit
// dialog (KVGeneralBaseForm's TKvGeneralBaseEditDialog) implements it, over a view that the
// widget unit supplies and tests replace with a fake.
//
// Ownership: the business object owns its forms (TKvDbBase). A form that is freed by other
// means tells its object through TKvDbBase::DropForm.
// Threads: GUI thread only. What the operations throw is the implementing form's.

#include <cstdint>
#include <string>

#include "Bytewell/AnsiString.h"
#include "KVFormsUtil/TFormsHost.h"

namespace Sharevault {
class TKVMultiUserDBObjectFile;
}

namespace KvDbGeneralBaseObjs {

using KVFormsUtil::TFormRect;
using KVFormsUtil::TWindowState;

class TKvBaseForm {
 public:
  virtual ~TKvBaseForm() = default;

  // The form's class name, as its messages and the forms log show it.
  virtual std::string FormClassName() const = 0;

  // Placement.
  virtual TWindowState WindowState() const = 0;
  virtual void SetWindowState(TWindowState State) = 0;
  virtual TFormRect Bounds() const = 0;
  virtual void SetWidth(int Width) = 0;
  virtual void SetHeight(int Height) = 0;
  virtual void SetTop(int Top) = 0;
  virtual void SetLeft(int Left) = 0;

  // True while the form runs modally (inside Execute).
  virtual bool ShownModally() const = 0;

  // The privilege bits that allow editing.
  virtual void SetDataEntryCodes(std::uint32_t Codes) = 0;
  virtual bool FormReadOnly() const = 0;
  virtual void SetFormReadOnly(bool ReadOnly) = 0;
  // The database the form works on (not owned).
  virtual void SetDbLink(Sharevault::TKVMultiUserDBObjectFile* Db) = 0;

  // Runs the form modally; True when the user confirmed (OK).
  virtual bool Execute() = 0;
  // Shows the form without waiting for it.
  virtual void ShowNonModal() = 0;
  // Appends a line for this form to the forms change log; never throws.
  virtual void LogFormMessage(const Bytewell::AnsiString& Text) noexcept = 0;
};

}  // namespace KvDbGeneralBaseObjs
