#pragma once
// Forms that keep themselves above all other windows and take the whole application with them
// when the user minimises or restores a window.
//
// TStayOnTopBase is a top-level form with the stay-on-top flag set when it is made. While one
// lives, an application-wide event filter watches every form's window state: a user's minimise
// runs the form utilities' minimise command (main form and every form minimised), a restore
// their restore command (see TApplicationFormUtil::AppMessage). There is one such filter per
// application: the oldest live stay-on-top form owns it, it goes with its form, and the next
// live form, if any, takes it over.
//
// TStayOnTopNoTitleBase is the same without caption or frame: a frameless tool window, never a
// pop-up (a pop-up would close at the first click elsewhere).
//
// GUI thread only. The forms are owned as any widget (parent or WA_DeleteOnClose).

#include <QWidget>

namespace BusinessWidgets {

class TStayOnTopBase : public QWidget {
  Q_OBJECT

 public:
  explicit TStayOnTopBase(QWidget* AOwner = nullptr);
  ~TStayOnTopBase() override;

  // How many application event filters of stay-on-top forms exist (0 or 1).
  static int AppMessageFilterCount();

 protected:
  TStayOnTopBase(QWidget* AOwner, Qt::WindowFlags Flags);

 private:
  void InstallAppMessageFilter();
  class TAppMessageFilter;
  TAppMessageFilter* FFilter = nullptr;
};

class TStayOnTopNoTitleBase : public TStayOnTopBase {
  Q_OBJECT

 public:
  explicit TStayOnTopNoTitleBase(QWidget* AOwner = nullptr);
};

}  // namespace BusinessWidgets
