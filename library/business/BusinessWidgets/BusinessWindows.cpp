/*
 * Hands lower layers their Qt implementations through install and register calls of their own. The
 * forms host is the one that also needs the main form, so MainForm is passed straight on to it.
 */
#include "BusinessWidgets/BusinessWindows.h"

#include "BusinessWidgets/TQtAddressEditView.h"
#include "BusinessWidgets/TQtCityEntryView.h"
#include "BusinessWidgets/TQtEditDialogView.h"
#include "BusinessWidgets/TQtFormsHost.h"
#include "BusinessWidgets/TSpellOptionsDialog.h"
#include "BusinessWidgets/TTKVShowMessageDlg.h"
#include "BusinessWidgets/TWaitForm.h"

namespace BusinessWidgets {

void InstallBusinessWindows(QWidget* MainForm) {
  InstallTimedMessageWindows();
  InstallQtFormsHost().SetMainForm(MainForm);
  InstallWaitForms();
  InstallSpellingWindows();
  KVGeneralBaseForm::InstallIdleTurns(&QtIdleTurns());
  RegisterQtCityEntryDialog();
  RegisterQtAddressEditDialog();
}

}  // namespace BusinessWidgets
