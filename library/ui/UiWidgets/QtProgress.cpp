/*
 * Shows the progress of long work on a bar that runs from 0 to 1000 whatever the total. Start
 * builds a new dialog, Position moves its bar, and Finish destroys it. StopAsked reads the user's
 * answer and also makes the Cancel button appear, which unlocks closing and Escape. Outside Start
 * and Finish there is no dialog, so Position does nothing and StopAsked answers false.
 */
#include "UiWidgets/QtProgress.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <algorithm>

#include "UiWidgets/QtText.h"

namespace UiWidgets {

namespace {

// The dialog's range: fine enough for a smooth bar, whatever the total.
constexpr int Steps = 1000;

}  // namespace

// The progress dialog, closed only through its Cancel button while it has one.
class QtProgress::TDialog : public QProgressDialog {
 public:
  TDialog(const QString& Text, QWidget* Parent) : QProgressDialog(Parent) {
    setLabelText(Text);
    // QProgressDialog makes a Cancel button of its own, which has to go until OfferCancel brings
    // one back.
    setCancelButton(nullptr);
  }
  bool Stoppable() const { return FStoppable; }
  void OfferCancel() {
    if (FStoppable) return;
    FStoppable = true;
    setCancelButtonText(QStringLiteral("Cancel"));
  }

 protected:
  void closeEvent(QCloseEvent* Event) override {
    if (FStoppable) {
      QProgressDialog::closeEvent(Event);
    } else {
      Event->ignore();
    }
  }
  void keyPressEvent(QKeyEvent* Event) override {
    // QDialog answers Escape by rejecting, which would hide the dialog while the work still runs.
    if (!FStoppable && Event->key() == Qt::Key_Escape) {
      Event->accept();
      return;
    }
    QProgressDialog::keyPressEvent(Event);
  }

 private:
  bool FStoppable = false;
};

QtProgress::QtProgress(QWidget* Parent) : FParent(Parent) {}

QtProgress::~QtProgress() = default;

QProgressDialog* QtProgress::Dialog() const { return FDialog.get(); }

void QtProgress::Start(const Platform::UnicodeString& Text, std::int64_t Total) {
  // A total of at least 1 keeps the division in Position from dividing by zero.
  FTotal = std::max<std::int64_t>(Total, 1);
  FDialog = std::make_unique<TDialog>(ToQString(Text), FParent.data());
  FDialog->setRange(0, Steps);
  FDialog->setWindowModality(Qt::ApplicationModal);
  // Qt otherwise waits, by default four seconds, before it shows the dialog.
  FDialog->setMinimumDuration(0);
  // With these two on, the dialog would reset and hide itself at 1000, before Finish is called.
  FDialog->setAutoClose(false);
  FDialog->setAutoReset(false);
  FDialog->setValue(0);
}

void QtProgress::Position(std::int64_t Value) {
  if (!FDialog) return;
  const std::int64_t Clamped = std::clamp<std::int64_t>(Value, 0, FTotal);
  // Multiplying before dividing keeps the fraction: 3 of 8 gives 3000 / 8 = 375. On a modal dialog
  // setValue may process events, so other handlers can run inside this call.
  FDialog->setValue(static_cast<int>(Clamped * Steps / FTotal));
}

bool QtProgress::StopAsked() {
  if (!FDialog) return false;
  FDialog->OfferCancel();
  return FDialog->wasCanceled();
}

void QtProgress::Finish() { FDialog.reset(); }

}  // namespace UiWidgets
