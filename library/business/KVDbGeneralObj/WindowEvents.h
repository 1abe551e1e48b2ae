#pragma once
// Lets pending window events run in the middle of a long step of the address database (the
// key lists loaded at log-on, the phone search), through the application's installed forms
// host; nothing without one. A step that does this must refuse to be started again from the
// events it lets through. GUI thread only.

#include "KVFormsUtil/TApplicationFormUtil.h"

namespace KVDbGeneralObj {

inline void LetWindowEventsThrough() {
  if (KVFormsUtil::TFormsHost* Host = KVFormsUtil::InstalledFormsHost()) Host->ProcessMessages();
}

}  // namespace KVDbGeneralObj
