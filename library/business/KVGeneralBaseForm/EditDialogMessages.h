#pragma once
// The edit dialogs' messages to the user: through the UI seam's message box, under the
// application's title. GUI thread only; throws what the message box throws.

#include "Platform/PlatformText.h"
#include "UiSeam/MessageBox.h"

namespace KVGeneralBaseForm {

int ShowDialogMessage(const Platform::UnicodeString& AText, UiSeam::TMsgDlgType AType,
                      UiSeam::TMsgDlgButtons AButtons);

}  // namespace KVGeneralBaseForm
