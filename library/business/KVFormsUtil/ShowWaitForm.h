#pragma once
// ShowWaitForm: the small borderless "please wait" form shown above everything while a long
// step runs (the address database loading its indexes at log-on). The form itself is a widget
// of BusinessWidgets, reached through the entry that unit installs; with no entry (no windows)
// the caption is recorded and a form without a window is answered, so callers run the same.
//
// The caller owns the answered form and frees it to take the window away.
// GUI thread only. The entry's exceptions pass through.

#include <functional>
#include <memory>
#include <vector>

#include "KVFormsUtil/TFormsHost.h"
#include "Platform/PlatformText.h"

namespace KVFormsUtil {

class TWaitFormRef {
 public:
  virtual ~TWaitFormRef() = default;
  // The text on the form's panel.
  virtual UnicodeString Caption() const = 0;
  // A new text for the panel (a count of the steps still to come, say). Nothing here.
  virtual void SetCaption(const UnicodeString& /*ACaption*/) {}
  // Moves the form's top left corner to (ALeft, ATop) on the screen. Nothing here.
  virtual void SetPosition(int /*ALeft*/, int /*ATop*/) {}
};

// Makes and shows a wait form owned by AOwner (nullptr: none) showing ACaption.
using TWaitFormEntry =
    std::function<std::unique_ptr<TWaitFormRef>(const UnicodeString& ACaption, TFormRef* AOwner)>;

// Installs the entry (an empty function removes it); answers the one installed before.
TWaitFormEntry SetWaitFormEntry(TWaitFormEntry Entry);

// Shows the form, then lets pending window events run through the installed forms host so
// that it is drawn before the caller's long step starts.
std::unique_ptr<TWaitFormRef> ShowWaitForm(const UnicodeString& ACaption,
                                           TFormRef* AOwner = nullptr);

// The captions ShowWaitForm showed while no entry was installed, oldest first.
const std::vector<UnicodeString>& RecordedWaitForms();

}  // namespace KVFormsUtil
