/*
 * Lets the code that arranges forms work on Qt's windows through plain handles. RefFor wraps a
 * window in a TQtFormRef on first use and keeps it in FRefs, so repeated queries give the same
 * handle. OwnedForms gathers the visible windows, sorts them by order of making and returns their
 * handles. The host also reports the screen area and minimizes or tests the application's windows
 * together. State changes made here run while a TChanging object is in scope.
 */
#include "BusinessWidgets/TQtFormsHost.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "KVFormsUtil/TApplicationFormUtil.h"
#include "UiSeam/UiServices.h"

namespace BusinessWidgets {

using KVFormsUtil::TFormRect;
using KVFormsUtil::TFormRef;
using KVFormsUtil::TWindowState;

namespace {

// Refers to a window it does not own. Once that window is destroyed the QPointer is null; reads
// then give defaults and writes do nothing.
class TQtFormRef : public TFormRef {
 public:
  explicit TQtFormRef(QWidget* Form) : FForm(Form) {}

  QWidget* Widget() const { return FForm; }

  Platform::UnicodeString FormClassName() const override {
    // className includes the namespace, so a plain TQtEditDialogView reports
    // BusinessWidgets::TQtEditDialogView.
    return FForm ? Platform::Utf8ToUnicode(FForm->metaObject()->className())
                 : Platform::UnicodeString();
  }
  TWindowState WindowState() const override {
    if (!FForm) return TWindowState::wsNormal;
    const Qt::WindowStates State = FForm->windowState();
    if (State & Qt::WindowMinimized) return TWindowState::wsMinimized;
    if (State & Qt::WindowMaximized) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
  }
  void SetWindowState(TWindowState State) override {
    if (!FForm) return;
    TQtFormsHost::TChanging Changing;
    // Only these two bits are cleared: a maximized window asked to minimize loses its maximized
    // bit, while others such as full screen stay.
    Qt::WindowStates Flags = FForm->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (State == TWindowState::wsMinimized) Flags |= Qt::WindowMinimized;
    if (State == TWindowState::wsMaximized) Flags |= Qt::WindowMaximized;
    FForm->setWindowState(Flags);
  }
  // A window of fixed size has equal minimum and maximum sizes.
  bool Sizeable() const override { return FForm && FForm->minimumSize() != FForm->maximumSize(); }
  TFormRect Bounds() const override {
    if (!FForm) return {};
    const QRect Frame = FForm->frameGeometry();
    return {Frame.left(), Frame.top(), Frame.width(), Frame.height()};
  }
  // Positions and sizes are the window's outer ones, frame included, as the arrangements
  // compute them.
  void SetLeft(int Left) override {
    if (FForm) FForm->move(Left, FForm->frameGeometry().top());
  }
  void SetTop(int Top) override {
    if (FForm) FForm->move(FForm->frameGeometry().left(), Top);
  }
  void SetWidth(int Width) override {
    // resize takes the size inside the frame. For a Width of 400 and a frame that adds 16, the
    // window is resized to 384.
    if (FForm) FForm->resize(Width - FrameExtra().width(), FForm->height());
  }
  void SetHeight(int Height) override {
    if (FForm) FForm->resize(FForm->width(), Height - FrameExtra().height());
  }
  void Show() override {
    if (FForm) FForm->show();
  }
  void BringToFront() override {
    if (!FForm) return;
    FForm->raise();
    FForm->activateWindow();
  }

 private:
  // Reads FForm untested, so callers must check it first. The extra is 0 while the window has no
  // frame.
  QSize FrameExtra() const { return FForm->frameGeometry().size() - FForm->size(); }

  QPointer<QWidget> FForm;
};

bool IsForm(const QWidget* Widget) {
  if (!Widget->isWindow() || !Widget->isVisible()) return false;
  // Popups, tool tips and splash screens are windows to Qt as well; the type test keeps them out.
  switch (Widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool:
      return true;
    default:
      return false;
  }
}

// The order the windows were made in. The application's window list holds the newest window
// first, so the place counted from its end is the order of making; a widget without a window
// yet goes last.
void SortByWindowOrder(std::vector<QWidget*>& Forms) {
  const QWindowList Windows = QGuiApplication::allWindows();
  // With the windows listed as C, B, A, form A has index 2 and place 0, and C has index 0 and
  // place 2. A form without a window gets 3, and the stable sort leaves such forms in the order
  // they came.
  auto Place = [&](QWidget* Form) {
    const qsizetype Index = Windows.indexOf(Form->windowHandle());
    return Index < 0 ? Windows.size() : Windows.size() - 1 - Index;
  };
  std::stable_sort(Forms.begin(), Forms.end(),
                   [&](QWidget* A, QWidget* B) { return Place(A) < Place(B); });
}

}  // namespace

TQtFormsHost::~TQtFormsHost() {
  // If another host has been installed since, it stays in place.
  if (KVFormsUtil::InstalledFormsHost() == this) KVFormsUtil::InstallFormsHost(nullptr);
}

// A handle lasts only as long as its window. After the window is destroyed, the next call here
// with a form deletes the handle, so callers must not hold on to the pointer.
TFormRef* TQtFormsHost::RefFor(QWidget* Form) {
  if (Form == nullptr) return nullptr;
  // Handles of destroyed windows go first, so that a new window made at a freed window's
  // address never receives the old handle.
  std::erase_if(FRefs, [](const auto& Entry) {
    return static_cast<TQtFormRef*>(Entry.second.get())->Widget() == nullptr;
  });
  auto Found = FRefs.find(Form);
  if (Found == FRefs.end()) Found = FRefs.emplace(Form, std::make_unique<TQtFormRef>(Form)).first;
  return Found->second.get();
}

QWidget* TQtFormsHost::WidgetOf(TFormRef* Form) {
  const auto* Ref = dynamic_cast<TQtFormRef*>(Form);
  return Ref != nullptr ? Ref->Widget() : nullptr;
}

std::vector<TFormRef*> TQtFormsHost::OwnedForms(TFormRef* Owner) {
  std::vector<QWidget*> Forms;
  // No owner means windows without a parent. A window with a parent is listed only under that
  // parent, one level at a time. An owner whose window is gone gives an empty list.
  if (Owner == nullptr) {
    for (QWidget* Widget : QApplication::topLevelWidgets()) {
      if (Widget->parentWidget() == nullptr && IsForm(Widget)) Forms.push_back(Widget);
    }
  } else if (QWidget* OwnerWidget = WidgetOf(Owner)) {
    for (QWidget* Child : OwnerWidget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (IsForm(Child)) Forms.push_back(Child);
    }
  }
  SortByWindowOrder(Forms);
  std::vector<TFormRef*> Refs;
  for (QWidget* Form : Forms) Refs.push_back(RefFor(Form));
  return Refs;
}

TFormRef* TQtFormsHost::MainForm() { return FMainForm ? RefFor(FMainForm) : nullptr; }

TFormRect TQtFormsHost::ScreenArea() {
  const QScreen* Screen = QGuiApplication::primaryScreen();
  if (Screen == nullptr) return {};
  // geometry covers the whole primary screen, including space taken by task bars.
  const QRect Area = Screen->geometry();
  return {Area.left(), Area.top(), Area.width(), Area.height()};
}

void TQtFormsHost::MinimizeApplication() {
  TChanging Changing;
  for (QWidget* Widget : QApplication::topLevelWidgets()) {
    if (Widget->isVisible() && IsForm(Widget)) {
      // The minimized bit is added to the present state, so a maximized window keeps its maximized
      // bit.
      Widget->setWindowState(Widget->windowState() | Qt::WindowMinimized);
    }
  }
}

bool TQtFormsHost::ApplicationMinimized() {
  bool Any = false;
  for (QWidget* Widget : QApplication::topLevelWidgets()) {
    if (!IsForm(Widget)) continue;
    if (!Widget->isMinimized()) return false;
    Any = true;
  }
  // Any makes the answer false when there are no forms at all.
  return Any;
}

void TQtFormsHost::ProcessMessages() {
  // The seam's pump: a nested pump from a handler it runs does nothing.
  UiSeam::Ui().Pump->ProcessMessages();
}

TQtFormsHost& InstallQtFormsHost() {
  // Made on the first call and kept until the program ends, when the destructor uninstalls it.
  // Further calls install the same host again.
  static TQtFormsHost Host;
  KVFormsUtil::InstallFormsHost(&Host);
  return Host;
}

}  // namespace BusinessWidgets
