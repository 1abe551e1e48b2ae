/*
 * Builds a two-pane list dialog and keeps its widgets in step with the repair logic, which holds
 * the list and decides which buttons show. The first showing activates the logic and fills the
 * panes; after that each file button calls the logic and then Refresh, which reads the state back.
 * Text travels the other way only on a save, when the right pane's text is split into lines and
 * handed over.
 */
#include "Stowbench/Window/TFixRegisterListDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <utility>

#include "UiWidgets/FixedFont.h"
#include "UiWidgets/Guarded.h"
#include "UiWidgets/QtText.h"

namespace StowbenchWindow {
namespace {

// Line feeds go between lines, not after the last: three lines give two breaks, and an empty list
// gives empty text.
QString JoinedLines(const Stowbench::TLines& Lines) {
  QStringList Parts;
  for (const Platform::UnicodeString& Line : Lines) Parts << UiWidgets::ToQString(Line);
  return Parts.join(QLatin1Char('\n'));
}

// The button has no parent here; it gets one when its layout is added to the dialog's.
QPushButton* NamedButton(const char* Name) {
  auto* Button = new QPushButton(QString::fromLatin1(Name));
  Button->setObjectName(QString::fromLatin1(Name));
  return Button;
}

}  // namespace

TFixRegisterListDlg::TFixRegisterListDlg(QWidget* AOwner, Stowbench::TRegisterListRepair& Repair)
    : QDialog(AOwner), FRepair(Repair) {
  setObjectName(QStringLiteral("FixRegisterListDlg"));
  setWindowTitle(QStringLiteral("Fix Register List Dialog"));
  auto* Layout = new QVBoxLayout(this);

  auto* Top = new QHBoxLayout;
  LblPleaseNote = new QLabel(QStringLiteral("Please note :"));
  LblPleaseNote->setObjectName(QStringLiteral("LblPleaseNote"));
  LblPleaseNote->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
  LblWarning = new QLabel(QStringLiteral(
      "Change to these valiues should only be done with a though knowledge of the database "
      "structure and after backing up all information. Even then it is only a last resort."));
  LblWarning->setObjectName(QStringLiteral("LblWarning"));
  LblWarning->setWordWrap(true);
  BtnLockFile = NamedButton("BtnLockFile");
  BtnUnlockFile = NamedButton("BtnUnlockFile");
  BtnSaveFile = NamedButton("BtnSaveFile");
  // Hidden until Refresh asks the logic whether they apply.
  BtnUnlockFile->hide();
  BtnSaveFile->hide();
  Top->addWidget(LblPleaseNote, 0, Qt::AlignTop);
  Top->addWidget(LblWarning, 1);
  for (QPushButton* Button : {BtnLockFile, BtnUnlockFile, BtnSaveFile}) Top->addWidget(Button);
  Layout->addLayout(Top);

  Splitter1 = new QSplitter(Qt::Horizontal);
  Splitter1->setObjectName(QStringLiteral("Splitter1"));
  MmoRegisterData = new QPlainTextEdit;
  MmoRegisterData->setObjectName(QStringLiteral("MmoRegisterData"));
  MmoRegisterData->setReadOnly(true);
  MmoEdit = new QPlainTextEdit;
  MmoEdit->setObjectName(QStringLiteral("MmoEdit"));
  LblRegisterData = new QLabel(QStringLiteral("The register list as stored"));
  LblRegisterData->setObjectName(QStringLiteral("LblRegisterData"));
  LblEdit =
      new QLabel(QStringLiteral("The list to save (BtnLockFile to edit, BtnSaveFile to store)"));
  LblEdit->setObjectName(QStringLiteral("LblEdit"));
  // The pairs copy the pointers, so both labels and both memos must be created before this loop.
  for (const auto& [Label, Memo] :
       {std::pair{LblRegisterData, MmoRegisterData}, std::pair{LblEdit, MmoEdit}}) {
    // Without wrapping, one row on screen is one line of the list.
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setFont(UiWidgets::FixedFont());
    auto* Pane = new QWidget;
    auto* PaneLayout = new QVBoxLayout(Pane);
    PaneLayout->setContentsMargins(0, 0, 0, 0);
    PaneLayout->setSpacing(2);
    PaneLayout->addWidget(Label);
    PaneLayout->addWidget(Memo, 1);
    Splitter1->addWidget(Pane);
  }
  Layout->addWidget(Splitter1, 1);

  auto* Bottom = new QHBoxLayout;
  BtnOK = new QPushButton(QStringLiteral("OK"));
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  BtnOK->setDefault(true);
  BtnCancel = new QPushButton(QStringLiteral("Cancel"));
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  Bottom->addStretch();
  Bottom->addWidget(BtnOK);
  Bottom->addWidget(BtnCancel);
  Layout->addLayout(Bottom);
  resize(640, 420);

  UiWidgets::ConnectGuarded(BtnLockFile, &QPushButton::clicked, this, [this] {
    FRepair.BtnLockFileClick();
    // Refills both panes, so text typed before the click is replaced by the logic's list.
    Refresh(true);
  });
  UiWidgets::ConnectGuarded(BtnSaveFile, &QPushButton::clicked, this, [this] {
    FRepair.BtnSaveFileClick(
        Stowbench::TRegisterListRepair::LinesOf(UiWidgets::FromQString(MmoEdit->toPlainText())));
    // Only the buttons are updated: the typed text stays in the pane whatever came of the save.
    Refresh(false);
  });
  UiWidgets::ConnectGuarded(BtnUnlockFile, &QPushButton::clicked, this, [this] {
    FRepair.BtnUnlockFileClick();
    // Edits that were not saved give way here to the logic's own lines.
    Refresh(true);
  });
  // OK and Cancel only end the dialog; neither passes the edited text to the logic.
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The result tells how the dialog was closed, not whether a list was written.
bool TFixRegisterListDlg::Execute() { return exec() == QDialog::Accepted; }

void TFixRegisterListDlg::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // A spontaneous show comes from the window system, such as a restore after minimising;
  // activating again then would refill the panes over the user's edits.
  if (Event->spontaneous()) return;
  if (!FRepair.FormActivate()) {
    // Closed once the showing is over: a dialog cannot end inside its own show.
    QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    return;
  }
  Refresh(true);
}

// setPlainText replaces the whole text and clears its undo history, so pass true only where losing
// the edits is meant.
void TFixRegisterListDlg::Refresh(bool Memos) {
  if (Memos) {
    MmoRegisterData->setPlainText(JoinedLines(FRepair.RegisterData()));
    MmoEdit->setPlainText(JoinedLines(FRepair.EditData()));
  }
  BtnUnlockFile->setVisible(FRepair.UnlockVisible());
  BtnSaveFile->setVisible(FRepair.SaveVisible());
}

}  // namespace StowbenchWindow
