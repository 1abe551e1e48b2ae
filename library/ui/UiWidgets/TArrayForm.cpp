/*
 * Builds a grid window from an integer array, sizes it to its contents and copies the grid out as
 * text. CreatewithData fills the GridModel behind AdvStringGrid1, measures the view and only then
 * shows the window. The copy button later reads that same model, so the clipboard gets the grid as
 * it stands at the click.
 */
#include "UiWidgets/TArrayForm.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "Rowmill/ArrayBuilding.h"
#include "UiSeam/KvArrayToTMSGridUtils.h"
#include "UiSeam/UiServices.h"
#include "UiWidgets/GridView.h"
#include "UiWidgets/Guarded.h"
#include "UiWidgets/QtText.h"

namespace UiWidgets {

TArrayForm::TArrayForm(QWidget* AOwner)
    : QWidget(AOwner, Qt::Window),
      BtnCopyAll(new QPushButton(QStringLiteral("BtnCopyAll"))),
      AdvStringGrid1(new GridView) {
  BtnCopyAll->setObjectName(QStringLiteral("BtnCopyAll"));
  AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
  auto* PnlTop = new QWidget;
  auto* TopRow = new QHBoxLayout(PnlTop);
  TopRow->setContentsMargins(6, 6, 6, 6);
  TopRow->addWidget(BtnCopyAll);
  TopRow->addStretch();
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(PnlTop);
  Layout->addWidget(AdvStringGrid1, 1);
  ConnectGuarded(BtnCopyAll, &QPushButton::clicked, this, [this] { BtnCopyAllClick(); });
}

TArrayForm* TArrayForm::CreatewithData(QWidget* AOwner, const Platform::UnicodeString& ACaption,
                                       const Rowmill::TTwoDArrayofInteger& AData,
                                       const Bytewell::AnsiString& AHeaderString, char AHeaderSep) {
  auto* Form = new TArrayForm(AOwner);
  Form->setWindowTitle(ToQString(ACaption));
  UiSeam::GridModel& Grid = Form->AdvStringGrid1->Grid();
  {
    // The block ends the update before the view is measured below.
    UiSeam::TGridUpdate Update(Grid);
    UiSeam::ArrayToTMSGrid(&Grid, Rowmill::StringArrayOfValue(AData));
    // The header goes in before the columns are sized, so a caption wider than its numbers still
    // fits.
    UiSeam::InsertHeaderRow(&Grid, AHeaderString, AHeaderSep, true);
    Grid.AutoSizeColumns();
  }
  // As large as the grid needs, within the screen.
  GridView* View = Form->AdvStringGrid1;
  const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
  const int Width = View->ContentsWidth() + View->verticalScrollBar()->sizeHint().width();
  // The layout's height hint counts the grid at its own default hint. That share is taken out and
  // replaced by the header, the rows at their default height and 8 spare pixels.
  const int Height = Form->layout()->sizeHint().height() - View->sizeHint().height() +
                     View->horizontalHeader()->sizeHint().height() +
                     Grid.RowCount() * View->verticalHeader()->defaultSectionSize() + 8;
  // With an available screen area of 1920 by 1080 the window is kept between 240 and 1728 wide and
  // between 120 and 972 high; a larger grid scrolls.
  Form->resize(std::clamp(Width, 240, Screen.width() * 9 / 10),
               std::clamp(Height, 120, Screen.height() * 9 / 10));
  Form->show();
  return Form;
}

void TArrayForm::BtnCopyAllClick() {
  // With no clipboard service installed the click does nothing.
  if (UiSeam::Clipboard* Clip = UiSeam::Ui().Clip.get())
    Clip->SetText(UiSeam::GridAsText(AdvStringGrid1->Grid()));
}

}  // namespace UiWidgets
