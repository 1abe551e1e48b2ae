#pragma once
// TWaitForm: the small borderless form that says "please wait" above every other window while
// a long step runs (254 × 79, centred on the screen, one panel PnlWaitMsg filling it).
// ShowWaitForm (KVFormsUtil) reaches it through the entry InstallWaitForms sets.
//
// GUI thread only; owned by its owner widget, or by the caller of ShowWaitForm.

#include "BusinessWidgets/TStayOnTopBase.h"

class QLabel;

namespace BusinessWidgets {

class TWaitForm : public TStayOnTopNoTitleBase {
  Q_OBJECT

 public:
  explicit TWaitForm(QWidget* AOwner = nullptr);

  QLabel* PnlWaitMsg() const { return FPnlWaitMsg; }

 private:
  QLabel* FPnlWaitMsg = nullptr;
};

// Makes ShowWaitForm show TWaitForm windows.
void InstallWaitForms();

}  // namespace BusinessWidgets
