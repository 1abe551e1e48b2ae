#pragma once
// TQtAddressEditView: the Qt window of the address dialog (DlgAddressEdt's TDlgEditAddress):
// the owner and address labels, the edit panel (street number, name, type and qualifier,
// suburb, location, the two alternative values) with the residents list beside it, the
// read-only alternative values, the notes memo (spelt as typed), the match panel with its
// three buttons over the similar-address grid, and the bottom panel ("No Fixed Address", "Erase
// This Address", OK, Cancel), under a menu bar the dialog's menu fills. The match panel flashes
// with a 1000 ms timer.
//
// Every handler runs under UiSeam::runGuarded, and a failure goes to the dialog's
// WindowEventFailed (forms log, then shown), never across the event loop.
//
// Widths: the location edit is collapsed by a width below 5 pixels; any wider width hands it
// back to the layout. Collapsed it still shows as a small edit inviting a click ("Click to
// add"), and its width reads back as the width it was given.
//
// The similar-address grid shows captions above its columns (street, type, suburb, number,
// location, residents, the two alternative values' labels, notes) and leaves out the columns
// with nothing in them.
//
// Ownership: the dialog's logic owns it; it owns its Qt window. GUI thread only.

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <map>
#include <memory>

#include "BusinessWidgets/TQtDialogWindowOf.h"
#include "DlgAddressEdt/TAddressEditView.h"
#include "DlgAddressEdt/TDlgEditAddress.h"
#include "UiWidgets/GridView.h"

namespace BusinessWidgets {

class TSpellHighlighter;

class TQtAddressEditView : public TQtDialogWindowOf<DlgAddressEdt::TAddressEditView> {
 public:
  TQtAddressEditView(DlgAddressEdt::TDlgEditAddress& ADialog, QWidget* AParent);
  ~TQtAddressEditView() override;

  KVGeneralBaseForm::TComboControl* Control(DlgAddressEdt::TAddressControl Which) override;
  bool Shown(DlgAddressEdt::TAddressControl Which) const override;
  void SetShown(DlgAddressEdt::TAddressControl Which, bool Visible) override;
  void SetCaption(DlgAddressEdt::TAddressControl Which,
                  const Platform::UnicodeString& Caption) override;
  Platform::UnicodeString Caption(DlgAddressEdt::TAddressControl Which) const override;
  int ControlWidth(DlgAddressEdt::TAddressControl Which) const override;
  void SetControlWidth(DlgAddressEdt::TAddressControl Which, int Width) override;
  int CaretPosition(DlgAddressEdt::TAddressControl Which) const override;
  void SetEditText(DlgAddressEdt::TAddressControl Which, const Platform::UnicodeString& Text,
                   int Start, int Length) override;
  void SetFormCaption(const Platform::UnicodeString& Caption) override;
  UiSeam::GridModel& SimilarGrid() override;
  void SelectGridRow(int Row) override;
  void BringGridToFront() override;
  void SetResidents(const std::vector<std::pair<Platform::UnicodeString, int>>& Residents) override;
  int ResidentIndex() const override;
  void SetFlashLime(bool Lime) override;
  void SetFlashTimer(bool Running) override;
  void SetNotesReadOnly(bool ReadOnly) override;
  void StartNotesSpelling(KVSpelling::TAddictSpell* Controller) override;
  DlgAddressEdt::TNotesMeasures NotesMeasures() const override;
  void SetNotesHeight(int Height) override;
  void SetMenu(const DlgAddressEdt::TDialogMenu& Menu) override;
  void CloseWith(int ModalResult) override;

  QWidget* Widget(DlgAddressEdt::TAddressControl Which) const;
  // The widget shown or hidden for Which.
  QWidget* Shows(DlgAddressEdt::TAddressControl Which) const;

  QFrame* PnlEdit;
  QLineEdit* EdtUnitStreetNo;
  QLineEdit* EdtStreetName;
  QComboBox* CmbxStreetAve;
  QComboBox* CmbxAveStMod;
  QComboBox* CmbxSuburbPostCode;
  QLineEdit* EdtAddressLocationName;
  QLabel* LblAddressLocationName;
  QComboBox* CmbxAddressAlt1;
  QComboBox* CmbxAddressAlt2;
  QLabel* LblAddressAlt1;
  QLabel* LblAddressAlt2;
  QLabel* LblAltValue1Readonly;
  QLabel* LblAltValue2Readonly;
  QLabel* LblAddress;
  QLabel* LblOwnerName;
  QListWidget* LbxResidents;
  QWidget* PnlResidents;
  QPlainTextEdit* MMoNotes;
  UiWidgets::GridView* AdvGrdSimilarAddress;
  QFrame* PnlAddressFlash;
  QPushButton* BtnShowAddressLists;
  QPushButton* BtnThisStreet;
  QPushButton* BtnThisAddress;
  QPushButton* BtnNoFixedAddressCancel;
  QPushButton* BtnEraseAddress;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QWidget* PnlBottom;
  QMenuBar* MainMenu;
  QTimer* MatchingAddressTimer;

 private:
  // The grid's column captions, with the alternative values' labels as they read now.
  void CaptionSimilarGrid();

  DlgAddressEdt::TDlgEditAddress& FDialog;
  // The width the location edit was collapsed to, 0 while it is open.
  int FLocationCollapsedTo = 0;
  std::map<DlgAddressEdt::TAddressControl, QWidget*> FWidgets;
  QObject* FEvents = nullptr;  // owned by the window
  TSpellHighlighter* FSpelling = nullptr;
};

// Registers the address dialog with this window as its view, its notes spelt with the
// process's live spelling controller.
void RegisterQtAddressEditDialog();

}  // namespace BusinessWidgets
