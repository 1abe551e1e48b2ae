#pragma once
// The progress of long work as a modal progress dialog: while it shows, the user can do
// nothing else in the program but press its Cancel button, which is the "stop" answer.
// Positions are scaled to the dialog's range, so totals of any size work.
// Owns its dialog from Start to Finish. GUI thread only.

#include <QPointer>
#include <QProgressDialog>
#include <memory>

#include "UiSeam/Progress.h"

class QWidget;

namespace UiWidgets {

class QtProgress : public UiSeam::Progress {
 public:
  explicit QtProgress(QWidget* Parent) : FParent(Parent) {}
  ~QtProgress() override;

  void Start(const Platform::UnicodeString& Text, std::int64_t Total) override;
  void Position(std::int64_t Value) override;
  bool StopAsked() override;
  void Finish() override;
  // The dialog while work runs, else nullptr.
  QProgressDialog* Dialog() const { return FDialog.get(); }

 private:
  QPointer<QWidget> FParent;
  std::unique_ptr<QProgressDialog> FDialog;
  std::int64_t FTotal = 0;
};

}  // namespace UiWidgets
