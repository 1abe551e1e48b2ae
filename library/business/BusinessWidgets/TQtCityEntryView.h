#pragma once
// TQtCityEntryView: the Qt window of the city entry dialog (DlgCity's TDlgCityEntry): the four
// entry edits, the list of the table's entries, Extract/Replace, Insert, New and Delete, the
// instruction label (hidden until a caller gives instructions), OK and Cancel. Every click
// and the list's double click call the dialog's handler; a failure goes to the dialog's
// WindowEventFailed (forms log, then shown), never across the event loop.
//
// Ownership: the dialog's logic owns it; it owns its Qt window. GUI thread only.

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "BusinessWidgets/TQtDialogWindowOf.h"
#include "DlgCity/TCityEntryView.h"
#include "DlgCity/TDlgCityEntry.h"

namespace BusinessWidgets {

class TQtCityEntryView : public TQtDialogWindowOf<DlgCity::TCityEntryView> {
 public:
  TQtCityEntryView(DlgCity::TDlgCityEntry& ADialog, QWidget* AParent);

  Platform::UnicodeString FieldText(DlgCity::TCityField Field) const override;
  void SetFieldText(DlgCity::TCityField Field, const Platform::UnicodeString& Text) override;
  void SetNames(const std::vector<Platform::UnicodeString>& Names) override;
  int NameIndex() const override;
  void SetNameIndex(int Index) override;
  void SetNamesEnabled(bool Enabled) override;
  void SetExtractCaption(const Platform::UnicodeString& Caption) override;
  void SetExtractEnabled(bool Enabled) override;
  void SetInsertEnabled(bool Enabled) override;
  void SetNewEnabled(bool Enabled) override;
  void SetDeleteState(bool Visible, bool Enabled) override;
  void SetCaption(const Platform::UnicodeString& Caption) override;
  void ShowInstructions(const Platform::UnicodeString& Text) override;

  QLineEdit* EdtCity;
  QLineEdit* EdtZipCode;
  QLineEdit* EdtState;
  QLineEdit* EdtCountry;
  QListWidget* LbxCurrentNames;
  QPushButton* BtnExtract;
  QPushButton* BtnInsert;
  QPushButton* BtnNew;
  QPushButton* BtnDelete;
  QLabel* LblInstructions;
  QDialogButtonBox* Buttons;

 private:
  QLineEdit* Edit(DlgCity::TCityField Field) const;
};

// Registers the city dialog with this window as its view.
void RegisterQtCityEntryDialog();

}  // namespace BusinessWidgets
