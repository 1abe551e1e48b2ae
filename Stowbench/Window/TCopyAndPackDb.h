#pragma once
// TCopyAndPackDb: the pack dialog ("CopyAndPackDb"), thin over Stowbench::TPackDatabase. It
// shows the database, the backup folder and what Confirm will do; "Confirm Pack" runs the pack
// behind a modal progress display (without Cancel: a pack runs to its end or puts the database
// back) and stays disabled while it runs, so that no second pack starts inside the first. A
// pack without errors closes the dialog with OK. A failure, or a pack that completed with
// errors, keeps the dialog open with the text in red and LblOutcome saying whether the pack
// happened; either way Confirm goes and "Cancel" becomes "Close" (the files that failed a pack
// would fail it again: the pack dialog opens anew once they are mended).
//
// Does not own the pack's logic, which must outlive it. GUI thread only.

#include <QDialog>

#include "Stowbench/TPackDatabase.h"

class QLabel;
class QPushButton;

namespace StowbenchWindow {

class TCopyAndPackDb : public QDialog {
  Q_OBJECT

 public:
  TCopyAndPackDb(QWidget* AOwner, Stowbench::TPackDatabase& Pack);

  // Modal; True when a pack completed (also one that completed with errors).
  bool Execute();
  void BtnConfirmClick();

  QLabel* LblDbToAction;
  QLabel* LblBackDirectory;
  QLabel* LblConfirm;
  QLabel* LblError;
  QLabel* LblOutcome;
  QPushButton* BtnConfirm;
  QPushButton* BtnCancel;

 private:
  Stowbench::TPackDatabase& FPack;
};

}  // namespace StowbenchWindow
