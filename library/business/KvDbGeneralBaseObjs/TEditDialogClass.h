#pragma once
// Edit dialog classes, by name. A business class answers the dialog class that edits it
// (TKvDbBase::EditDialogClass) by looking its name up here; the unit that holds the dialog's
// windows registers the record at start-up, and tests register fakes. So the business objects
// never depend on a window library, and a program without windows simply has no dialog
// classes: an object then has no form.
//
// A record lives from its registration to ClearEditDialogClasses; registering a name again
// replaces its factory in the same record, so references handed out stay valid.
// Threads: GUI thread only (registration at start-up). Throws nothing itself; the factories
// throw what the dialogs' constructors throw.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "KvDbGeneralBaseObjs/TKvBaseForm.h"

namespace KvDbGeneralBaseObjs {

class TKvDbBase;

struct TEditDialogClass {
  // Makes a dialog for AObject. AOwnerForm: the form that owns the new one, nullptr for the
  // application. APreload: made to be filled during idle time before it is shown.
  using TFactory = std::function<std::unique_ptr<TKvBaseForm>(
      TKvDbBase* AObject, TKvBaseForm* AOwnerForm, bool APreload)>;

  std::string Name;
  TFactory Create;
};

// A reference to a registered record; nullptr: no dialog class.
using TEditDialogClassRef = const TEditDialogClass*;

// Registers AClass under its name (replacing the factory of an earlier one of that name) and
// answers the record.
TEditDialogClassRef RegisterEditDialogClass(TEditDialogClass AClass);
// The record registered under AName; nullptr when there is none.
TEditDialogClassRef FindEditDialogClass(std::string_view AName);
// Forgets every record (unit shut-down and tests).
void ClearEditDialogClasses();

}  // namespace KvDbGeneralBaseObjs
