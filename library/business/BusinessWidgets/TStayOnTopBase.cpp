/*
 * Turns a minimise or restore of one window into a command for the whole application. The first
 * stay-on-top form installs an event filter on the application; the filter compares a window's old
 * and new state and passes the command to AppMessage. LiveForms and GFilterCount are shared by all
 * these forms and decide who installs the filter next when its form is destroyed.
 */
#include "BusinessWidgets/TStayOnTopBase.h"

#include <QApplication>
#include <QEvent>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <vector>

#include "BusinessWidgets/TQtFormsHost.h"
#include "KVFormsUtil/TApplicationFormUtil.h"
#include "UiSeam/UiServices.h"

namespace BusinessWidgets {

namespace {

// Every live stay-on-top form, oldest first.
std::vector<TStayOnTopBase*>& LiveForms() {
  static std::vector<TStayOnTopBase*> Forms;
  return Forms;
}

int GFilterCount = 0;

}  // namespace

// Turns a user's minimise or restore of any form into the form utilities' command. A child of
// its form, so it leaves the application's filters when the form is destroyed.
class TStayOnTopBase::TAppMessageFilter : public QObject {
 public:
  explicit TAppMessageFilter(TStayOnTopBase* Form) : QObject(Form), FForm(Form) {
    ++GFilterCount;
    qApp->installEventFilter(this);
  }
  ~TAppMessageFilter() override { --GFilterCount; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // AppMessage changes the state of further windows while it runs, and those events arrive here
    // too; FHandling keeps them from starting the command again.
    if (Event->type() != QEvent::WindowStateChange || FHandling || TQtFormsHost::ChangingStates()) {
      return false;
    }
    auto* Widget = qobject_cast<QWidget*>(Watched);
    if (Widget == nullptr || !Widget->isWindow()) return false;
    const bool WasMinimised =
        static_cast<QWindowStateChangeEvent*>(Event)->oldState() & Qt::WindowMinimized;
    const bool IsMinimised = Widget->windowState() & Qt::WindowMinimized;
    unsigned Command = 0;
    // Only a change of the minimised flag counts: going from normal to maximised leaves Command at
    // 0.
    if (IsMinimised && !WasMinimised) Command = KVFormsUtil::cSystemCommandMinimize;
    if (WasMinimised && !IsMinimised) Command = KVFormsUtil::cSystemCommandRestore;
    if (Command == 0) return false;

    FHandling = true;
    UiSeam::runGuarded([&] {
      auto* QtHost = dynamic_cast<TQtFormsHost*>(KVFormsUtil::InstalledFormsHost());
      // The handle passed on is that of the form owning the filter, not of the window that
      // changed.
      KVFormsUtil::ApplicationFormUtil().AppMessage(Command,
                                                    QtHost ? QtHost->RefFor(FForm) : nullptr);
    });
    FHandling = false;
    // The event is only observed; false lets it go on to its window.
    return false;
  }

 private:
  TStayOnTopBase* FForm;
  bool FHandling = false;
};

TStayOnTopBase::TStayOnTopBase(QWidget* AOwner)
    : TStayOnTopBase(AOwner, Qt::Window | Qt::WindowStaysOnTopHint) {}

TStayOnTopBase::TStayOnTopBase(QWidget* AOwner, Qt::WindowFlags Flags) : QWidget(AOwner, Flags) {
  LiveForms().push_back(this);
  if (GFilterCount == 0) InstallAppMessageFilter();
}

TStayOnTopBase::~TStayOnTopBase() {
  // Leaves the list before the hand-over, so that front() below cannot be the form being
  // destroyed.
  std::erase(LiveForms(), this);
  if (FFilter != nullptr) {
    // As a child the filter would die only in the QObject destructor, after this body. Deleting it
    // now takes GFilterCount to 0 before the next form brings it back to 1.
    delete FFilter;
    FFilter = nullptr;
    if (!LiveForms().empty()) LiveForms().front()->InstallAppMessageFilter();
  }
}

void TStayOnTopBase::InstallAppMessageFilter() { FFilter = new TAppMessageFilter(this); }

int TStayOnTopBase::AppMessageFilterCount() { return GFilterCount; }

TStayOnTopNoTitleBase::TStayOnTopNoTitleBase(QWidget* AOwner)
    : TStayOnTopBase(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}

}  // namespace BusinessWidgets
