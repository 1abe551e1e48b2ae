#pragma once
// TDlgtVerifiyData: the one-field data-entry dialog ("Object by Id", "Object by Location").
// It stays on top, centred on the screen. Closing it with OK checks the entry (trimmed, held
// to the length limits and read as the data type, see UiSeam/VerifyData.h): a failure is
// shown to the user through the message seam and the dialog stays open; a valid entry becomes
// DataTxt. Closing it any other way empties DataTxt.
// GUI thread only.

#include <QDialog>

#include "Platform/PlatformText.h"
#include "UiSeam/VerifyData.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace UiWidgets {

class TDlgtVerifiyData : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgtVerifiyData(QWidget* AOwner = nullptr);

  // The entry starts as AOldData; an empty ACaption or ADataLbl keeps "Data Entry" or "Data".
  void SetData(UiSeam::TDataDlgVerifyTypes AType, const Platform::UnicodeString& AOldData,
               const Platform::UnicodeString& ACaption, const Platform::UnicodeString& ADataLbl);
  // Modal; True for OK (with a valid entry).
  bool Execute();
  const Platform::UnicodeString& DataTxt() const { return FData; }
  // 0 sets no limit.
  void SetMinLength(int Value) { fMinLength = Value; }
  void SetMaxLength(int Value) { fMaxLength = Value; }

  // Checks the entry and writes the checked form back into the edit; False with FErrorMsg
  // set when it is not valid.
  bool VerifyData();

  // Every way of closing ends here: the close query decides whether the dialog closes.
  void done(int Result) override;

  QLabel* LblDataEntryField;
  QLineEdit* EdtData;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  // Raises Platform::Exception with FErrorMsg when an OK close has an invalid entry.
  void FormCloseQuery(int Result);

  int fMinLength = 0;
  int fMaxLength = 0;
  Platform::UnicodeString FData;
  UiSeam::TDataDlgVerifyTypes FType = UiSeam::dtText;
  Platform::UnicodeString FErrorMsg;
};

}  // namespace UiWidgets
