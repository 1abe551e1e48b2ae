#include "Stowbench/Window/TCopyAndPackDb.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "UiWidgets/Guarded.h"
#include "UiWidgets/QtProgress.h"
#include "UiWidgets/QtText.h"

namespace StowbenchWindow {

using UiWidgets::ToQString;

TCopyAndPackDb::TCopyAndPackDb(QWidget* AOwner, Stowbench::TPackDatabase& Pack)
    : QDialog(AOwner), FPack(Pack) {
  setObjectName(QStringLiteral("CopyAndPackDb"));
  setWindowTitle(QStringLiteral("CopyAndPackDb"));
  auto* Layout = new QVBoxLayout(this);
  auto NewLabel = [Layout](const char* Name, const Platform::UnicodeString& Text) {
    auto* Label = new QLabel(ToQString(Text));
    Label->setObjectName(QString::fromLatin1(Name));
    Label->setWordWrap(true);
    Layout->addWidget(Label);
    return Label;
  };
  LblDbToAction = NewLabel("LblDbToAction", Pack.LblDbToAction());
  QFont Bold = LblDbToAction->font();
  Bold.setBold(true);
  LblDbToAction->setFont(Bold);
  LblBackDirectory = NewLabel("LblBackDirectory", Pack.LblBackDirectory());
  LblConfirm = NewLabel("LblConfirm", Pack.LblConfirm());
  LblError = NewLabel("LblError", Pack.LblError());
  LblError->setStyleSheet(QStringLiteral("color: red"));
  LblError->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LblOutcome = NewLabel("LblOutcome", u"");
  LblOutcome->setFont(Bold);
  LblOutcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LblOutcome->hide();
  Layout->addStretch();

  auto* Bottom = new QHBoxLayout;
  BtnConfirm = new QPushButton(QStringLiteral("Confirm Pack"));
  BtnConfirm->setObjectName(QStringLiteral("BtnConfirm"));
  BtnCancel = new QPushButton(QStringLiteral("Cancel"));
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  Bottom->addStretch();
  Bottom->addWidget(BtnConfirm);
  Bottom->addWidget(BtnCancel);
  Layout->addLayout(Bottom);
  resize(560, 220);

  UiWidgets::ConnectGuarded(BtnConfirm, &QPushButton::clicked, this, [this] { BtnConfirmClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TCopyAndPackDb::Execute() { return exec() == QDialog::Accepted || FPack.Packed(); }

void TCopyAndPackDb::BtnConfirmClick() {
  BtnConfirm->setEnabled(false);
  bool Closes = false;
  // The pack reports its file steps and then its way through the data file, each with its own
  // total: a new total starts the display afresh.
  UiWidgets::QtProgress Progress(this);
  std::int64_t Total = -1;
  FPack.SetProgress([&](std::int64_t Position, std::int64_t Of) {
    if (Of != Total) {
      if (Total >= 0) Progress.Finish();
      Progress.Start(u"Packing " + FPack.DataFileName(), Of);
      Total = Of;
    }
    Progress.Position(Position);
  });
  auto Done = [&] {
    FPack.SetProgress({});
    if (Total >= 0) Progress.Finish();
    // The collected errors are CR LF lines; the label breaks lines at LF alone.
    LblError->setText(
        ToQString(FPack.LblError()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Either way the pack has run: what is left is to read its outcome and close. A pack
    // that failed on the files as they are would fail again on them.
    BtnConfirm->setEnabled(false);
    BtnConfirm->hide();
    BtnCancel->setText(QStringLiteral("Close"));
    BtnCancel->setDefault(true);
    LblOutcome->setText(
        FPack.Packed()
            ? QStringLiteral(
                  "The database is packed. Its files as they were before the pack are in ") +
                  ToQString(FPack.BackupDirName())
            : QStringLiteral("The database is not packed. Close this window; Pack Database "
                             "opens it again once what is said above is mended."));
    LblOutcome->show();
    // The error may take several lines: the labels are laid out again at once.
    layout()->activate();
  };
  try {
    Closes = FPack.BtnConfirmClick();
  } catch (...) {
    Done();
    throw;
  }
  Done();
  if (Closes) accept();
}

}  // namespace StowbenchWindow
