#pragma once
// The progress of long work as a modal progress dialog: while it shows, the user can do
// nothing else in the program. A Cancel button, the "stop" answer, is offered only to work that
// asks whether to stop: it appears at the first StopAsked. Work that never asks shows no
// Cancel, and the dialog then cannot be closed or escaped either: nothing is offered that the
// work would not honour.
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
  explicit QtProgress(QWidget* Parent);
  ~QtProgress() override;

  void Start(const Platform::UnicodeString& Text, std::int64_t Total) override;
  void Position(std::int64_t Value) override;
  bool StopAsked() override;
  void Finish() override;
  // The dialog while work runs, else nullptr.
  QProgressDialog* Dialog() const;

 private:
  QPointer<QWidget> FParent;
  class TDialog;
  std::unique_ptr<TDialog> FDialog;
  std::int64_t FTotal = 0;
};

}  // namespace UiWidgets
