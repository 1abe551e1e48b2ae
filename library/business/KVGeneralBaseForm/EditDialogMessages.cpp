/*
 * Passes each message to the installed UI's message box and returns the button result that the box
 * answers.
 */
#include "KVGeneralBaseForm/EditDialogMessages.h"

#include "UiSeam/UiServices.h"

namespace KVGeneralBaseForm {

int ShowDialogMessage(const Platform::UnicodeString& AText, UiSeam::TMsgDlgType AType,
                      UiSeam::TMsgDlgButtons AButtons) {
  UiSeam::UiServices& Ui = UiSeam::Ui();
  return Ui.Messages->Show(Ui.ApplicationTitle, AText, AType, AButtons);
}

}  // namespace KVGeneralBaseForm
