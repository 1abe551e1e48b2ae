/*
 * Builds a window around the dump grid of one record and keeps its search controls working
 * together. ShowObjectData is the way in: it constructs the window, copies the analysed texts into
 * labels and lists, shows it, and then fills the grid. The helper controls don't search; they
 * replace the text of EdtSearch, which is the one search state, and FindNext reads it along with
 * the grid's current cell. FindNext and the resize handling work on the grid's own model, whose
 * rows include the header rows, while selection and copying use view indexes, which don't.
 */
#include "Stowbench/Window/TObjAnalyserForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

#include "UiSeam/UiServices.h"
#include "UiWidgets/FixedFont.h"
#include "UiWidgets/GridView.h"
#include "UiWidgets/Guarded.h"
#include "UiWidgets/QtText.h"

namespace StowbenchWindow {
namespace {

using UiWidgets::ConnectGuarded;
using UiWidgets::ToQString;

// The label has no parent yet; it gets one when the layout it is added to is installed on the
// window. The object name lets it be looked up with findChild.
QLabel* NamedLabel(const char* Name, const QString& Text) {
  auto* Label = new QLabel(Text);
  Label->setObjectName(QString::fromLatin1(Name));
  return Label;
}

}  // namespace

TObjAnalyserForm::TObjAnalyserForm() {
  setObjectName(QStringLiteral("ObjAnalyserForm"));
  setWindowTitle(QStringLiteral("ObjAnalyserForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* Layout = new QVBoxLayout(this);

  auto* Top = new QGridLayout;
  LblObjectType = NamedLabel("LblObjectType", QString());
  LblVersion = NamedLabel("LblVersion", QString());
  LblIndexLocationAllocation = NamedLabel("LblIndexLocationAllocation", QString());
  LblIndexRecordInfo = NamedLabel("LblIndexRecordInfo", QString());
  LBLFindObjectRegMarker = NamedLabel("LBLFindObjectRegMarker", "LBLFindObjectRegMarker");
  LBLFindObjectByType = NamedLabel("LBLFindObjectByType", "LBLFindObjectByType");
  LBLFindByDecimalIndex = NamedLabel("LBLFindByDecimalIndex", "LBLFindByDecimalIndex");
  CmbxObjectRegNos = new QComboBox;
  CmbxObjectRegNos->setObjectName(QStringLiteral("CmbxObjectRegNos"));
  CMXObjectTypes = new QComboBox;
  CMXObjectTypes->setObjectName(QStringLiteral("CMXObjectTypes"));
  BtnGetNullObj = new QPushButton(QStringLiteral("Null Object"));
  BtnGetNullObj->setObjectName(QStringLiteral("BtnGetNullObj"));
  EdtFindByDecimalIndex = new QLineEdit;
  EdtFindByDecimalIndex->setObjectName(QStringLiteral("EdtFindByDecimalIndex"));
  Top->addWidget(LblObjectType, 0, 0);
  Top->addWidget(LblVersion, 1, 0);
  Top->addWidget(LblIndexLocationAllocation, 2, 0);
  Top->addWidget(LblIndexRecordInfo, 3, 0);
  Top->addWidget(LBLFindObjectRegMarker, 0, 1);
  Top->addWidget(CmbxObjectRegNos, 0, 2);
  Top->addWidget(LBLFindObjectByType, 1, 1);
  Top->addWidget(CMXObjectTypes, 1, 2);
  Top->addWidget(BtnGetNullObj, 2, 2);
  Top->addWidget(LBLFindByDecimalIndex, 3, 1);
  Top->addWidget(EdtFindByDecimalIndex, 3, 2);
  // Spare width goes to the record's labels in column 0, so the helpers stay at their natural
  // width on the right.
  Top->setColumnStretch(0, 1);
  Layout->addLayout(Top);

  AdvStringGrid1 = new UiWidgets::GridView;
  AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
  AdvStringGrid1->setFont(UiWidgets::FixedFont());
  AdvStringGrid1->setWordWrap(true);
  AdvStringGrid1->horizontalHeader()->setSectionsMovable(true);
  AdvStringGrid1->verticalHeader()->setSectionsMovable(true);
  // Row heights follow the wrapped cell contents, so they are not adjustable by hand.
  AdvStringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Always there, so that the columns fitted beside it never need a horizontal one.
  AdvStringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Layout->addWidget(AdvStringGrid1, 1);

  auto* Footer = new QHBoxLayout;
  EdtSearch = new QLineEdit;
  EdtSearch->setObjectName(QStringLiteral("EdtSearch"));
  BtnFindNext = new QPushButton(QStringLiteral("Find Next"));
  BtnFindNext->setObjectName(QStringLiteral("BtnFindNext"));
  Footer->addWidget(new QLabel(QStringLiteral("Search")));
  Footer->addWidget(EdtSearch, 1);
  Footer->addWidget(BtnFindNext);
  Layout->addLayout(Footer);
  resize(992, 600);

  auto* Copy = new QShortcut(QKeySequence::Copy, AdvStringGrid1);
  ConnectGuarded(Copy, &QShortcut::activated, this, [this] { CopySelection(); });
  ConnectGuarded(BtnGetNullObj, &QPushButton::clicked, this, [this] { BtnGetNullObjClick(); });
  // QComboBox::activated fires on a user's choice only, even of the entry already current. Filling
  // the lists or resetting them to -1 from code therefore leaves the search field alone.
  ConnectGuarded(CmbxObjectRegNos, &QComboBox::activated, this,
                 [this] { CmbxObjectRegNosClick(); });
  ConnectGuarded(CMXObjectTypes, &QComboBox::activated, this, [this] { CMXObjectTypesClick(); });
  ConnectGuarded(EdtFindByDecimalIndex, &QLineEdit::textChanged, this,
                 [this] { EdtFindByDecimalIndexChange(); });
  ConnectGuarded(BtnFindNext, &QPushButton::clicked, this, [this] { FindNext(); });
  ConnectGuarded(EdtSearch, &QLineEdit::returnPressed, this, [this] { FindNext(); });
}

TObjAnalyserForm* TObjAnalyserForm::ShowObjectData(
    const Stowbench::TObjectAtLocation& Object,
    const std::optional<std::vector<Bytewell::AnsiString>>& RegisterList) {
  // Owned by nobody: the window frees itself when closed.
  auto* Form = new TObjAnalyserForm;
  // The analysis supplies only the labels and class names; the dump below is filled from
  // Object.Data itself.
  const Stowbench::TObjectAnalysis View = Stowbench::AnalyseObject(Object, RegisterList);
  Form->LblObjectType->setText(ToQString(View.LblObjectType));
  Form->LblVersion->setText(ToQString(View.LblVersion));
  Form->LblIndexLocationAllocation->setText(ToQString(View.LblIndexLocationAllocation));
  Form->LblIndexRecordInfo->setText(ToQString(View.LblIndexRecordInfo));
  // Entries keep the order of View.ObjectTypes, because CMXObjectTypesClick passes on the bare
  // position; sorting the list would search for a different class.
  for (const Platform::UnicodeString& Name : View.ObjectTypes)
    Form->CMXObjectTypes->addItem(ToQString(Name));
  // Adding to an empty combo box makes its first entry current; -1 clears that, so no class looks
  // chosen.
  Form->CMXObjectTypes->setCurrentIndex(-1);
  Form->LoadMarkerList();
  // Shown first, so that the grid has the width its columns are fitted to.
  Form->show();
  Stowbench::FillDumpGrid(Form->AdvStringGrid1->Grid(), Object.Data);
  return Form;
}

// The first resize arrives during show(), before ShowObjectData has filled the grid, hence the row
// count test: columns are fitted only once there is more than one row.
void TObjAnalyserForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // The layout has given the grid its new width by now.
  if (AdvStringGrid1->Grid().RowCount() > 1) Stowbench::FitDumpGrid(AdvStringGrid1->Grid());
}

// The position of an entry must equal its position in StreamMarkers(), since MarkerSearch is
// called with the list index and not with the value stored beside the text.
void TObjAnalyserForm::LoadMarkerList() {
  CmbxObjectRegNos->clear();
  for (const Stowbench::TStreamMarker& Marker : Stowbench::StreamMarkers())
    CmbxObjectRegNos->addItem(ToQString(Marker.Text), QVariant::fromValue<uint>(Marker.Value));
  CmbxObjectRegNos->setCurrentIndex(-1);
}

// Replaces whatever was typed or set before. Setting text does not emit returnPressed, so the
// selection stays put until FindNext runs.
void TObjAnalyserForm::SetSearch(const Platform::UnicodeString& Text) {
  EdtSearch->setText(ToQString(Text));
}

void TObjAnalyserForm::BtnGetNullObjClick() { SetSearch(Stowbench::NullObjectSearch()); }

void TObjAnalyserForm::CmbxObjectRegNosClick() {
  if (CmbxObjectRegNos->currentIndex() >= 0)
    SetSearch(Stowbench::MarkerSearch(CmbxObjectRegNos->currentIndex()));
}

void TObjAnalyserForm::CMXObjectTypesClick() {
  if (CMXObjectTypes->currentIndex() >= 0)
    SetSearch(Stowbench::ObjectTypeSearch(CMXObjectTypes->currentIndex()));
}

// Runs on every change of the text, including clearing it, so the search field follows each
// keystroke.
void TObjAnalyserForm::EdtFindByDecimalIndexChange() {
  SetSearch(Stowbench::DecimalSearch(UiWidgets::FromQString(EdtFindByDecimalIndex->text())));
}

void TObjAnalyserForm::FindNext() {
  const UiSeam::GridModel& Grid = AdvStringGrid1->Grid();
  // The view's rows are the grid's rows below its header row.
  const QModelIndex Current = AdvStringGrid1->currentIndex();
  // Without a current cell the search starts at column -1 of the first data row, just before its
  // first cell, so that cell can be found too.
  const int Col = Current.isValid() ? Current.column() : -1;
  const int Row = Current.isValid() ? Current.row() + Grid.FixedRows() : Grid.FixedRows();
  const auto Found =
      Stowbench::FindNextCell(Grid, UiWidgets::FromQString(EdtSearch->text()), Col, Row);
  // A hit in the header rows has no view index, so it leaves the selection as it was. Found holds
  // column first, then row: with one fixed row, a hit of (2, 5) becomes view row 4, column 2.
  if (!Found || Found->second < Grid.FixedRows()) return;
  AdvStringGrid1->setCurrentIndex(
      AdvStringGrid1->model()->index(Found->second - Grid.FixedRows(), Found->first));
}

// Works in model order, so columns or rows the user has moved are still copied in their original
// order. An empty selection puts an empty text on the clipboard.
void TObjAnalyserForm::CopySelection() {
  QModelIndexList Cells = AdvStringGrid1->selectionModel()->selectedIndexes();
  // selectedIndexes() promises no order; QModelIndex sorts by row, then column, which the
  // separator choice below relies on.
  std::sort(Cells.begin(), Cells.end());
  QString Text;
  int Row = Cells.isEmpty() ? 0 : Cells.first().row();
  for (int I = 0; I < Cells.size(); ++I) {
    // The separator goes before each cell but the first, so none trails. Cells (2,0), (2,1) and
    // (3,0) give a tab, then a line break; unselected cells in between add nothing.
    if (I > 0) Text += Cells[I].row() != Row ? QLatin1Char('\n') : QLatin1Char('\t');
    Row = Cells[I].row();
    Text += Cells[I].data().toString();
  }
  UiSeam::Ui().Clip->SetText(UiWidgets::FromQString(Text));
}

}  // namespace StowbenchWindow
