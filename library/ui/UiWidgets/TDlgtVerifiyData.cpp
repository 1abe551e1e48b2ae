/*
 * Runs a dialog with one text field whose entry must pass a check before OK can close it. SetData
 * loads the field, the type and the captions; the buttons lead through accept or reject to done,
 * which asks FormCloseQuery first. On OK that calls VerifyData and stores the checked text in
 * FData, the value the caller reads once the dialog has closed. Length limits and type persist
 * between runs until set again.
 */
#include "UiWidgets/TDlgtVerifiyData.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "Platform/Exception.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/QtText.h"

namespace UiWidgets {

TDlgtVerifiyData::TDlgtVerifiyData(QWidget* AOwner)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      LblDataEntryField(new QLabel(QStringLiteral("Data"))),
      EdtData(new QLineEdit),
      BtnOK(new QPushButton(QStringLiteral("O&K"))),
      BtnCancel(new QPushButton(QStringLiteral("Cancel"))) {
  setWindowTitle(QStringLiteral("Data Entry"));
  LblDataEntryField->setObjectName(QStringLiteral("LblDataEntryField"));
  EdtData->setObjectName(QStringLiteral("EdtData"));
  LblDataEntryField->setBuddy(EdtData);
  // As the default button it is pressed by Return in the edit.
  BtnOK->setDefault(true);
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch();
  Buttons->addWidget(BtnOK);
  Buttons->addWidget(BtnCancel);
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(LblDataEntryField);
  Layout->addWidget(EdtData);
  Layout->addLayout(Buttons);
  // The window takes the size the layout asks for, so a longer label set later widens it, while
  // the user cannot resize it.
  Layout->setSizeConstraint(QLayout::SetFixedSize);
  EdtData->setMinimumWidth(280);
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgtVerifiyData::SetData(UiSeam::TDataDlgVerifyTypes AType,
                               const Platform::UnicodeString& AOldData,
                               const Platform::UnicodeString& ACaption,
                               const Platform::UnicodeString& ADataLbl) {
  // Only the edit is loaded here. FData keeps the result of the previous close until the next one.
  EdtData->setText(ToQString(AOldData));
  FType = AType;
  LblDataEntryField->setText(ADataLbl.empty() ? QStringLiteral("Data") : ToQString(ADataLbl));
  setWindowTitle(ACaption.empty() ? QStringLiteral("Data Entry") : ToQString(ACaption));
}

bool TDlgtVerifiyData::Execute() { return exec() == QDialog::Accepted; }

bool TDlgtVerifiyData::VerifyData() {
  // The check works on a copy and may change it: " 42 " as an integer comes back as "42". The copy
  // is written back whether or not it passed.
  Platform::UnicodeString Text = FromQString(EdtData->text());
  const bool Valid = UiSeam::VerifyData(Text, FType, fMinLength, fMaxLength, FErrorMsg);
  EdtData->setText(ToQString(Text));
  return Valid;
}

void TDlgtVerifiyData::FormCloseQuery(int Result) {
  // Any result but Accepted skips the check, so the user can always leave an entry that is not
  // valid.
  if (Result != QDialog::Accepted) {
    FData.clear();
    return;
  }
  if (!VerifyData()) throw Platform::Exception(Platform::UnicodeToUtf8(FErrorMsg));
  // Read after VerifyData, so this is the corrected text; when the check throws, FData keeps its
  // earlier value.
  FData = FromQString(EdtData->text());
}

void TDlgtVerifiyData::done(int Result) {
  // The close query raises for an entry that is not valid: the message is shown and the
  // dialog stays open, because QDialog::done is never reached.
  UiSeam::runGuarded([&] {
    FormCloseQuery(Result);
    QDialog::done(Result);
  });
}

void TDlgtVerifiyData::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (QScreen* Screen = QGuiApplication::primaryScreen()) {
    // The frame rectangle includes the title bar and borders, and move places the frame's corner,
    // so the whole window is centred. This happens at each show, so a dialog the user moved starts
    // in the middle again.
    QRect Frame = frameGeometry();
    Frame.moveCenter(Screen->availableGeometry().center());
    move(Frame.topLeft());
  }
}

}  // namespace UiWidgets
