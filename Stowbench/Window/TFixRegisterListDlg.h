#pragma once
// TFixRegisterListDlg: the register-list repair dialog ("Fix Register List Dialog"), thin over
// Stowbench::TRegisterListRepair. Left, the list as read (read-only); right, the list to edit.
// BtnLockFile takes the register lock and reads the list; BtnSaveFile writes the edited list
// after a confirmation and ends the lock; BtnUnlockFile ends it without writing. The first
// showing without a list closes the dialog with Cancel.
//
// Does not own the repair's logic, which must outlive it. GUI thread only.

#include <QDialog>

#include "Stowbench/TRegisterListRepair.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

namespace StowbenchWindow {

class TFixRegisterListDlg : public QDialog {
  Q_OBJECT

 public:
  TFixRegisterListDlg(QWidget* AOwner, Stowbench::TRegisterListRepair& Repair);

  // Modal; True for OK.
  bool Execute();

  QLabel* LblPleaseNote;
  QLabel* LblWarning;
  QPushButton* BtnLockFile;
  QPushButton* BtnUnlockFile;
  QPushButton* BtnSaveFile;
  QLabel* LblRegisterData;
  QLabel* LblEdit;
  QPlainTextEdit* MmoRegisterData;
  QSplitter* Splitter1;
  QPlainTextEdit* MmoEdit;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  // Shows the logic's buttons, and its memos' lines when Memos is set.
  void Refresh(bool Memos);

  Stowbench::TRegisterListRepair& FRepair;
};

}  // namespace StowbenchWindow
