/*
 * Shows a small message form and gives its caller a hold on it. The entry set by InstallWaitForms
 * makes the form under the owner's widget, sets its text, shows it and returns a TWaitFormHold.
 * Caption and position changes go through that hold, and destroying it removes the form.
 */
#include "BusinessWidgets/TWaitForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>

#include "BusinessWidgets/TQtFormsHost.h"
#include "KVFormsUtil/ShowWaitForm.h"

namespace BusinessWidgets {

namespace {

constexpr int cWaitFormWidth = 254;
constexpr int cWaitFormHeight = 79;

// The caller's hold on a wait form: freeing it takes the window away, unless its owner
// widget has freed it already.
class TWaitFormHold : public KVFormsUtil::TWaitFormRef {
 public:
  explicit TWaitFormHold(TWaitForm* Form) : FForm(Form) {}
  // If the owner widget has already destroyed the form, the QPointer is null and delete does
  // nothing, so the form is never freed twice.
  ~TWaitFormHold() override { delete FForm.data(); }

  Platform::UnicodeString Caption() const override {
    // Once the form is gone the caption reads as empty, and the setters below do nothing.
    if (!FForm) return {};
    return FForm->PnlWaitMsg()->text().toStdU16String();
  }
  void SetCaption(const Platform::UnicodeString& ACaption) override {
    if (FForm) FForm->PnlWaitMsg()->setText(QString::fromStdU16String(ACaption));
  }
  void SetPosition(int ALeft, int ATop) override {
    if (FForm) FForm->move(ALeft, ATop);
  }

 private:
  QPointer<TWaitForm> FForm;
};

}  // namespace

TWaitForm::TWaitForm(QWidget* AOwner) : TStayOnTopNoTitleBase(AOwner) {
  setObjectName("WaitForm");
  setFixedSize(cWaitFormWidth, cWaitFormHeight);
  FPnlWaitMsg = new QLabel(this);
  FPnlWaitMsg->setObjectName("PnlWaitMsg");
  FPnlWaitMsg->setGeometry(0, 0, cWaitFormWidth, cWaitFormHeight);
  FPnlWaitMsg->setFrameStyle(QFrame::Panel | QFrame::Raised);
  FPnlWaitMsg->setLineWidth(2);
  FPnlWaitMsg->setAlignment(Qt::AlignCenter);
  FPnlWaitMsg->setWordWrap(true);
  FPnlWaitMsg->setAutoFillBackground(true);
  if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
    const QRect Area = Screen->availableGeometry();
    // A free area of 1920 by 1040 starting at 0, 0 puts the form at 833, 480, halves rounded down.
    move(Area.left() + (Area.width() - cWaitFormWidth) / 2,
         Area.top() + (Area.height() - cWaitFormHeight) / 2);
  }
}

void InstallWaitForms() {
  KVFormsUtil::SetWaitFormEntry(
      [](const Platform::UnicodeString& ACaption,
         KVFormsUtil::TFormRef* AOwner) -> std::unique_ptr<KVFormsUtil::TWaitFormRef> {
        auto* Form = new TWaitForm(TQtFormsHost::WidgetOf(AOwner));
        Form->PnlWaitMsg()->setText(QString::fromStdU16String(ACaption));
        // show() does not wait for painting; the text appears when the program next handles its
        // events.
        Form->show();
        return std::make_unique<TWaitFormHold>(Form);
      });
}

}  // namespace BusinessWidgets
