/*
 * Builds the widgets of the city entry dialog and carries calls both ways between them and the
 * dialog's logic. The constructor fills the window that the base class has already made, then ties
 * the button clicks and the list's double click to handlers on the dialog. The logic reads and
 * sets the widgets through the overridden calls, where text passes between UnicodeString and
 * QString. OK and Cancel go to QDialog's accept and reject instead, so they end in the window's
 * done() and its close query. RegisterQtCityEntryDialog hands over the factory that makes the
 * view.
 */
#include "BusinessWidgets/TQtCityEntryView.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <exception>

#include "UiWidgets/Guarded.h"
#include "UiWidgets/QtText.h"

namespace BusinessWidgets {

using DlgCity::TCityField;
using Platform::UnicodeString;
using UiWidgets::FromQString;
using UiWidgets::ToQString;

namespace {

// The edit has no parent yet; the window takes it over once the layout holding it belongs to the
// window.
QLineEdit* NamedEdit(const char* Name) {
  auto* Edit = new QLineEdit;
  Edit->setObjectName(QString::fromLatin1(Name));
  return Edit;
}

QPushButton* NamedButton(const char* Name, const QString& Caption) {
  auto* Button = new QPushButton(Caption);
  Button->setObjectName(QString::fromLatin1(Name));
  // Push buttons in a QDialog are auto-default, so without this Enter could press one of them
  // instead of OK.
  Button->setAutoDefault(false);
  return Button;
}

// Connects a button's click to one of the dialog's handlers.
template <class Body>
void OnClick(QPushButton* Button, DlgCity::TDlgCityEntry& Dialog, Body Run) {
  // The dialog is captured by reference, so it must outlive the button. The catch takes only
  // std::exception and types derived from it.
  UiWidgets::ConnectGuarded(Button, &QPushButton::clicked, Button, [&Dialog, Run] {
    try {
      Run();
    } catch (const std::exception& E) {
      Dialog.WindowEventFailed(E);
    }
  });
}

}  // namespace

TQtCityEntryView::TQtCityEntryView(DlgCity::TDlgCityEntry& ADialog, QWidget* AParent)
    : TQtDialogWindowOf(&ADialog, AParent) {
  QDialog* W = Window();
  W->setObjectName(QStringLiteral("DlgCityEntry"));
  W->setWindowTitle(QStringLiteral("Dialog"));
  EdtCity = NamedEdit("EdtCity");
  EdtZipCode = NamedEdit("EdtZipCode");
  EdtState = NamedEdit("EdtState");
  EdtCountry = NamedEdit("EdtCountry");
  LbxCurrentNames = new QListWidget;
  LbxCurrentNames->setObjectName(QStringLiteral("LbxCurrentNames"));
  BtnExtract = NamedButton("BtnExtract", QStringLiteral("Extract"));
  BtnInsert = NamedButton("BtnInsert", QStringLiteral("Insert"));
  BtnNew = NamedButton("BtnNew", QStringLiteral("New"));
  BtnDelete = NamedButton("BtnDelete", QStringLiteral("Delete"));
  // Delete stays off until the logic calls SetDeleteState.
  BtnDelete->setEnabled(false);
  LblInstructions = new QLabel;
  LblInstructions->setObjectName(QStringLiteral("LblInstructions"));
  LblInstructions->setWordWrap(true);
  LblInstructions->hide();
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  Buttons->button(QDialogButtonBox::Ok)->setDefault(true);

  auto* Fields = new QFormLayout;
  Fields->addRow(QStringLiteral("Town, City or Suburb"), EdtCity);
  Fields->addRow(QStringLiteral("Zip or Postcode"), EdtZipCode);
  Fields->addRow(QStringLiteral("Providence or State"), EdtState);
  Fields->addRow(QStringLiteral("Country"), EdtCountry);
  auto* Actions = new QHBoxLayout;
  for (QPushButton* Button : {BtnExtract, BtnInsert, BtnNew, BtnDelete}) Actions->addWidget(Button);
  // Giving Layout the window W makes W the parent of the widgets added to it, directly or through
  // Fields and Actions, and W then deletes them.
  auto* Layout = new QVBoxLayout(W);
  Layout->addWidget(LblInstructions);
  Layout->addLayout(Fields);
  Layout->addLayout(Actions);
  // The stretch factor of 1 gives the list the spare height when the window grows.
  Layout->addWidget(LbxCurrentNames, 1);
  Layout->addWidget(Buttons);
  W->resize(460, 420);

  QObject::connect(Buttons, &QDialogButtonBox::accepted, W, &QDialog::accept);
  QObject::connect(Buttons, &QDialogButtonBox::rejected, W, &QDialog::reject);
  DlgCity::TDlgCityEntry* D = &ADialog;
  OnClick(BtnExtract, ADialog, [D] { D->BtnExtractClick(); });
  OnClick(BtnInsert, ADialog, [D] { D->BtnInsertClick(); });
  OnClick(BtnNew, ADialog, [D] { D->BtnNewClick(); });
  OnClick(BtnDelete, ADialog, [D] { D->BtnDeleteClick(); });
  UiWidgets::ConnectGuarded(LbxCurrentNames, &QListWidget::itemDoubleClicked, LbxCurrentNames, [D] {
    try {
      D->LbxCurrentNamesDblClick();
    } catch (const std::exception& E) {
      D->WindowEventFailed(E);
    }
  });
}

// Country leaves the switch by break and shares the last return, so a value outside the
// enumeration also gets EdtCountry.
QLineEdit* TQtCityEntryView::Edit(TCityField Field) const {
  switch (Field) {
    case TCityField::City:
      return EdtCity;
    case TCityField::ZipCode:
      return EdtZipCode;
    case TCityField::State:
      return EdtState;
    case TCityField::Country:
      break;
  }
  return EdtCountry;
}

UnicodeString TQtCityEntryView::FieldText(TCityField Field) const {
  return FromQString(Edit(Field)->text());
}

void TQtCityEntryView::SetFieldText(TCityField Field, const UnicodeString& Text) {
  // setText emits textChanged when the text differs, so a change handler set on this edit's
  // control also runs for the logic's own writes.
  Edit(Field)->setText(ToQString(Text));
}

void TQtCityEntryView::SetNames(const std::vector<UnicodeString>& Names) {
  // Clearing also drops the current row, so NameIndex gives -1 until a row is selected again.
  LbxCurrentNames->clear();
  for (const UnicodeString& Name : Names) LbxCurrentNames->addItem(ToQString(Name));
}

int TQtCityEntryView::NameIndex() const {
  QListWidgetItem* Item = LbxCurrentNames->currentItem();
  // A list can have a current row that is not selected, so both are checked. With the second of
  // three names selected the result is 1; with none selected it is -1.
  return Item != nullptr && Item->isSelected() ? LbxCurrentNames->row(Item) : -1;
}

void TQtCityEntryView::SetNameIndex(int Index) {
  LbxCurrentNames->setCurrentRow(Index);
  if (Index < 0) LbxCurrentNames->clearSelection();
}

void TQtCityEntryView::SetNamesEnabled(bool Enabled) { LbxCurrentNames->setEnabled(Enabled); }

void TQtCityEntryView::SetExtractCaption(const UnicodeString& Caption) {
  BtnExtract->setText(ToQString(Caption));
}

void TQtCityEntryView::SetExtractEnabled(bool Enabled) { BtnExtract->setEnabled(Enabled); }
void TQtCityEntryView::SetInsertEnabled(bool Enabled) { BtnInsert->setEnabled(Enabled); }
void TQtCityEntryView::SetNewEnabled(bool Enabled) { BtnNew->setEnabled(Enabled); }

// The two flags are independent: a hidden button keeps the enabled state given here for when it is
// shown.
void TQtCityEntryView::SetDeleteState(bool Visible, bool Enabled) {
  BtnDelete->setVisible(Visible);
  BtnDelete->setEnabled(Enabled);
}

void TQtCityEntryView::SetCaption(const UnicodeString& Caption) {
  Window()->setWindowTitle(ToQString(Caption));
}

// Nothing in this class hides the label again, so once shown it stays, even with an empty text.
void TQtCityEntryView::ShowInstructions(const UnicodeString& Text) {
  LblInstructions->setText(ToQString(Text));
  LblInstructions->show();
}

void RegisterQtCityEntryDialog() {
  // The factory gives the new view to its caller as a unique_ptr. The owner form's window becomes
  // the Qt parent, or there is none when ParentWindowOf finds no window.
  DlgCity::RegisterCityEntryDialog(
      [](DlgCity::TDlgCityEntry& Dialog, KvDbGeneralBaseObjs::TKvBaseForm* AOwnerForm) {
        return std::make_unique<TQtCityEntryView>(Dialog, ParentWindowOf(AOwnerForm));
      });
}

}  // namespace BusinessWidgets
