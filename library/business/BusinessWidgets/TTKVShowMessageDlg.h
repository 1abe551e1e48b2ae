#pragma once
// TTKVShowMessageDlg: a small window that shows a message for some seconds without blocking
// the program, above all other windows, and then closes and frees itself; shown for 0 seconds
// or fewer it stays until its Ok button is pressed. Only CreateMessage makes one: the plain
// constructor raises "Illegal :: TTKVShowMessageDlg.Create".
//
// Layout (see KVDlgMessageDlg/MessageLayout.h): the width follows the message's byte length;
// once the memo has wrapped the text, short texts are padded with blank lines at the top up
// to 4 lines, longer ones get 14 pixels a line; the Ok button sits 10 pixels below the memo,
// centred; the window is centred on the screen.
//
// Ownership: the window owns its timer and deletes itself when closed (WA_DeleteOnClose).
// GUI thread only.

#include <QDialog>
#include <QStringList>

#include "Bytewell/AnsiString.h"
#include "KVDlgMessageDlg/TMessageCountdown.h"

class QPushButton;
class QTextEdit;
class QTimer;

namespace BusinessWidgets {

using Bytewell::AnsiString;

class TTKVShowMessageDlg : public QDialog {
  Q_OBJECT

 public:
  // Always raises: a message window is made only through CreateMessage.
  explicit TTKVShowMessageDlg(QWidget* AOwner = nullptr);

  // Makes and shows the window. The texts are UTF-8 bytes.
  static TTKVShowMessageDlg* CreateMessage(const AnsiString& ACaption, const AnsiString& AMessage,
                                           int AShowForSeconds);

  // The memo's lines as shown, blank padding included.
  QStringList MemoLines() const;
  int SecondsLeft() const { return FCountdown.SecondsLeft(); }
  QTextEdit* Memo() const { return FMemo; }
  QPushButton* OkButton() const { return FBtnOk; }
  QTimer* ReloadTimer() const { return FReloadTimer; }

 public slots:
  // One second of the count-down; closes the window when it runs out.
  void ReloadTimerTick();
  void BtnOkClick();

 private:
  struct TMakeTag {};
  TTKVShowMessageDlg(TMakeTag, const QString& Caption, const QString& Message, int MessageLength,
                     int ShowForSeconds);
  int WrappedLineCount() const;

  QTextEdit* FMemo = nullptr;
  QPushButton* FBtnOk = nullptr;
  QTimer* FReloadTimer = nullptr;
  KVDlgMessageDlg::TMessageCountdown FCountdown{0};
};

// Makes ShowTimedMessage open TTKVShowMessageDlg windows.
void InstallTimedMessageWindows();

}  // namespace BusinessWidgets
