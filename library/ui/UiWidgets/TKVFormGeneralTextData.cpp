/*
 * Shows a block of text under an optional panel of six labels, either modeless or as a modal
 * question. SetData fills the window and fits the panel to the labels in use. The buttons look at
 * FInExecute: in a modal run they end it with an answer, otherwise they close the window, and
 * closeEvent then applies CloseAction. Execute takes over the freeing from Qt's delete-on-close
 * attribute for as long as it runs.
 */
#include "UiWidgets/TKVFormGeneralTextData.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "UiSeam/TextViewLabels.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/FixedFont.h"
#include "UiWidgets/Guarded.h"
#include "UiWidgets/QtText.h"

namespace UiWidgets {

namespace {

// The label grid of the top panel: rows 17 pixels apart from 4 down, columns at 8 and 300.
constexpr int LabelRowHeight = 17;
// Two pixels less than the row distance, so neighbouring rows do not touch.
constexpr int LabelHeight = 15;
constexpr int FirstLabelTop = 4;
constexpr int LeftColumn = 8;
// The labels are 280 wide, so the left column ends at 288, clear of this one.
constexpr int RightColumn = 300;

// Row 0 starts at 4 and row 3 at 4 + 3 * 17 = 55.
int RowTop(int Row) { return FirstLabelTop + Row * LabelRowHeight; }

}  // namespace

TKVFormGeneralTextData::TKVFormGeneralTextData(QWidget* AOwner)
    : QDialog(AOwner),
      PnlTop(new QWidget),
      MmoData(new QPlainTextEdit),
      BtnOK(new QPushButton(QStringLiteral("OK"))),
      BtnCancel(new QPushButton(QStringLiteral("Cancel"))) {
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  PnlTop->setObjectName(QStringLiteral("PnlTop"));
  MmoData->setObjectName(QStringLiteral("MmoData"));
  // Label1..Label4 on the left, rows 0..3; Label5 and Label6 on the right, rows 2 and 3.
  const int Columns[6] = {LeftColumn, LeftColumn, LeftColumn, LeftColumn, RightColumn, RightColumn};
  const int Rows[6] = {0, 1, 2, 3, 2, 3};
  for (int I = 0; I < 6; ++I) {
    // The labels are placed by hand, without a layout, so the panel cannot work out its own
    // height; SetData has to set it.
    Labels[I] = new QLabel(PnlTop);
    Labels[I]->setObjectName(QStringLiteral("Label%1").arg(I + 1));
    Labels[I]->setGeometry(Columns[I], RowTop(Rows[I]), 280, LabelHeight);
  }
  MmoData->setFont(FixedFont());
  MmoData->setLineWrapMode(QPlainTextEdit::NoWrap);
  MmoData->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MmoData->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  auto* PnlBottom = new QWidget;
  auto* Buttons = new QHBoxLayout(PnlBottom);
  Buttons->addStretch();
  Buttons->addWidget(BtnOK);
  Buttons->addWidget(BtnCancel);
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(PnlTop);
  Layout->addWidget(MmoData, 1);
  Layout->addWidget(PnlBottom);
  PnlTop->hide();
  resize(640, 480);
  setAttribute(Qt::WA_DeleteOnClose);  // CloseAction starts as caFree; closeEvent follows it

  ConnectGuarded(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  ConnectGuarded(BtnCancel, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TKVFormGeneralTextData::SetData(
    const Platform::UnicodeString& ATitle, const Platform::UnicodeString& ALabel1,
    const Platform::UnicodeString& ALabel2, const Platform::UnicodeString& ALabel3,
    const Platform::UnicodeString& ALabel4, const Platform::UnicodeString& ALabel5,
    const Platform::UnicodeString& ALabel6, const Platform::UnicodeString& AData) {
  MmoData->setPlainText(ToQString(AData));
  setWindowTitle(ToQString(ATitle));
  const std::array<Platform::UnicodeString, 6> Texts{ALabel1, ALabel2, ALabel3,
                                                     ALabel4, ALabel5, ALabel6};
  for (int I = 0; I < 6; ++I) Labels[I]->setText(ToQString(Texts[I]));
  // With the constructor's positions this passes 21, 38, 55 and a height of 15. If the label
  // places change, the panel height follows, because the values are read from the widgets.
  const UiSeam::TTextViewLabelGeometry Geometry{Labels[1]->y(), Labels[2]->y(), Labels[5]->y(),
                                                Labels[5]->height()};
  // No height comes back when all six texts are empty, and the panel then gives its room to the
  // text.
  if (const std::optional<int> Height = UiSeam::TextViewPanelHeight(Texts, Geometry)) {
    PnlTop->setFixedHeight(*Height);
    PnlTop->show();
  } else {
    PnlTop->hide();
  }
}

bool TKVFormGeneralTextData::Execute() {
  // exec() would delete a window marked to free itself before Execute returns; it is freed
  // later instead, as a posted deletion.
  setAttribute(Qt::WA_DeleteOnClose, false);
  // Set around exec() only: it tells the buttons to answer instead of close, and FormClose not to
  // switch deletion on.
  FInExecute = true;
  const int Result = exec();
  FInExecute = false;
  // The deletion waits for the event loop, so the members stay readable after the return. A window
  // on the stack must therefore have another close action than caFree before it is run or closed.
  if (CloseAction == caFree) deleteLater();
  return Result == QDialog::Accepted;
}

void TKVFormGeneralTextData::BtnOKClick() {
  if (FInExecute)
    accept();
  else
    close();
}

void TKVFormGeneralTextData::CancelBtnClick() {
  if (FInExecute)
    reject();
  else
    close();
}

void TKVFormGeneralTextData::closeEvent(QCloseEvent* Event) {
  // An exception must not pass through Qt's event delivery, so it is caught on this side.
  UiSeam::runGuarded([&] { FormClose(Event); });
}

void TKVFormGeneralTextData::FormClose(QCloseEvent* Event) {
  switch (CloseAction) {
    // An ignored close event makes Qt leave the window open.
    case caNone:
      Event->ignore();
      return;
    case caMinimize:
      Event->ignore();
      showMinimized();
      return;
    case caHide:
      // The attribute may still be on from the constructor; left on, the close would delete the
      // window instead of hiding it.
      setAttribute(Qt::WA_DeleteOnClose, false);
      break;
    case caFree:
      // During Execute the attribute stays off, since Execute still uses the object after exec()
      // and posts the deletion itself.
      setAttribute(Qt::WA_DeleteOnClose, !FInExecute);
      break;
  }
  // Reached for caHide and caFree only. In a modal run the base class rejects the dialog here, so
  // closing the window makes Execute return False.
  QDialog::closeEvent(Event);
}

}  // namespace UiWidgets
