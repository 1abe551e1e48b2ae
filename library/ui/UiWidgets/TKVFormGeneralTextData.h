#pragma once
// TKVFormGeneralTextData: a window with a title, up to six label lines and a text (the object
// text view). Label1 to Label4 stand one under the other on the left, Label5 and Label6 on
// the right beside Label3 and Label4; the label panel is only as high as the lowest label in
// use, and hidden when none is.
//
// Shown modeless, the window frees itself when closed (CloseAction caFree, the default), and
// its OK and Cancel buttons close it. Shown with Execute, the buttons end the modal run
// instead, with OK as the True answer; a window whose close action is caFree is then freed
// once control is back in the event loop, so the caller may still read it right after.
// GUI thread only.

#include <QDialog>
#include <array>

#include "Platform/PlatformText.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace UiWidgets {

enum TCloseAction { caNone, caHide, caFree, caMinimize };

class TKVFormGeneralTextData : public QDialog {
  Q_OBJECT

 public:
  explicit TKVFormGeneralTextData(QWidget* AOwner = nullptr);

  void SetData(const Platform::UnicodeString& ATitle, const Platform::UnicodeString& ALabel1,
               const Platform::UnicodeString& ALabel2, const Platform::UnicodeString& ALabel3,
               const Platform::UnicodeString& ALabel4, const Platform::UnicodeString& ALabel5,
               const Platform::UnicodeString& ALabel6, const Platform::UnicodeString& AData);
  // Modal; True for OK.
  bool Execute();

  void BtnOKClick();
  void CancelBtnClick();

  // What closing the window does: caFree frees it, caHide hides it, caNone keeps it open,
  // caMinimize minimizes it.
  TCloseAction CloseAction = caFree;

  QWidget* PnlTop;
  std::array<QLabel*, 6> Labels;  // Label1 .. Label6
  QPlainTextEdit* MmoData;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  void FormClose(QCloseEvent* Event);

  bool FInExecute = false;
};

}  // namespace UiWidgets
