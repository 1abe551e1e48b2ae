#pragma once
// TQtFormsHost: the form utilities' view of a Qt application. Its forms are the visible
// top-level widgets (windows, dialogs and tool windows; never pop-up menus or tips), in the
// order their windows were made, and the windows each of them owns; the main form is the one
// the application designates with SetMainForm.
//
// Ownership: the host owns the TFormRef of each widget it has handed out and drops it once the
// widget is gone; it does not own the widgets. A handle of a destroyed widget does nothing.
// Pending events run through the UI seam's event pump (the Qt one once the program has
// installed its Qt services). While
// the host itself changes a window's state (ChangingStates), the stay-on-top forms take the state
// change for the host's own doing, not for a user's command. GUI thread only.

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

#include "KVFormsUtil/TFormsHost.h"

namespace BusinessWidgets {

class TQtFormsHost : public KVFormsUtil::TFormsHost {
 public:
  TQtFormsHost() = default;
  ~TQtFormsHost() override;
  TQtFormsHost(const TQtFormsHost&) = delete;
  TQtFormsHost& operator=(const TQtFormsHost&) = delete;

  void SetMainForm(QWidget* Form) { FMainForm = Form; }

  // The handle of a window (made on first use), and the window of a handle of this host.
  KVFormsUtil::TFormRef* RefFor(QWidget* Form);
  static QWidget* WidgetOf(KVFormsUtil::TFormRef* Form);
  static bool ChangingStates() { return GChanging > 0; }

  std::vector<KVFormsUtil::TFormRef*> OwnedForms(KVFormsUtil::TFormRef* Owner) override;
  KVFormsUtil::TFormRef* MainForm() override;
  KVFormsUtil::TFormRect ScreenArea() override;
  void MinimizeApplication() override;
  bool ApplicationMinimized() override;
  void ProcessMessages() override;

  // Brackets a change of window states made by our own code.
  class TChanging {
   public:
    TChanging() { ++GChanging; }
    ~TChanging() { --GChanging; }
    TChanging(const TChanging&) = delete;
    TChanging& operator=(const TChanging&) = delete;
  };

 private:
  static inline int GChanging = 0;
  QPointer<QWidget> FMainForm;
  std::map<QWidget*, std::unique_ptr<KVFormsUtil::TFormRef>> FRefs;
};

// Installs one Qt forms host for the process (made on first call) and answers it.
TQtFormsHost& InstallQtFormsHost();

}  // namespace BusinessWidgets
