/*
 * Sends a message either to the assigned redirect or to the UI seam's message box. The redirect
 * and the mandatory level are function-local statics, which callers change through the returned
 * references.
 */
#include "KvDbGeneralBaseObjs/DbMessageDlg.h"

#include <string_view>

#include "UiSeam/UiServices.h"

namespace KvDbGeneralBaseObjs {

TDbMessageDlgRedirect& DbMessageDlgRedirect() {
  static TDbMessageDlgRedirect Redirect;
  return Redirect;
}

std::uint16_t& MandatorySoftwareLevel() {
  static std::uint16_t Level = DefaultMandatorySoftwareLevel;
  return Level;
}

int DbMessageDlg(const Platform::UnicodeString& AMsg, UiSeam::TMsgDlgType ADlgType,
                 UiSeam::TMsgDlgButtons AButtons, int /*AHelpCtx*/) {
  // An empty std::function tests false, so the message box is reached only while no redirect is
  // assigned.
  if (const TDbMessageDlgRedirect& Redirect = DbMessageDlgRedirect()) {
    Redirect(Bytewell::AnsiString(std::string_view(Platform::UnicodeToUtf8(AMsg))));
    return UiSeam::idOK;
  }
  UiSeam::UiServices& Ui = UiSeam::Ui();
  return Ui.Messages->Show(Ui.ApplicationTitle, AMsg, ADlgType, AButtons);
}

}  // namespace KvDbGeneralBaseObjs
