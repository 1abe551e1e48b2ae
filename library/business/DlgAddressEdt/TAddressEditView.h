#pragma once
// What the address dialog's logic (TDlgEditAddress) needs of its window beyond every edit
// dialog's: its controls by name, the similar-address grid, the residents list, the match
// panel's flash, the notes memo's measures, the menu bar, the caption, and closing. The widget
// unit implements it over a Qt dialog; tests use a fake window whose "user" is a script.
//
// The window calls the dialog's handlers when the user acts (the change and exit handlers of
// the edits and combos, the button clicks, the grid's and list's clicks, the menu items and
// the flash timer), each under UiSeam::runGuarded, and nothing else of it beyond
// TEditDialogView's calls.
//
// Ownership: the dialog owns its window. GUI thread only. Throws what the window throws.

#include <utility>
#include <vector>

#include "KVGeneralBaseForm/TEditDialogView.h"
#include "Platform/PlatformText.h"

namespace KVSpelling {
class TAddictSpell;
}
namespace UiSeam {
class GridModel;
}

namespace DlgAddressEdt {

using Platform::UnicodeString;

class TDialogMenu;

// The dialog's controls, named as the form names them.
enum class TAddressControl {
  PnlEdit,
  EdtUnitStreetNo,
  EdtStreetName,
  CmbxStreetAve,
  CmbxAveStMod,
  CmbxSuburbPostCode,
  EdtAddressLocationName,
  CmbxAddressAlt1,
  CmbxAddressAlt2,
  LblAddressAlt1,
  LblAddressAlt2,
  LblAltValue1Readonly,
  LblAltValue2Readonly,
  LblAddress,
  LblOwnerName,
  LbxResidents,
  MMoNotes,
  AdvGrdSimilarAddress,
  PnlAddressFlash,
  BtnShowAddressLists,
  BtnThisStreet,
  BtnThisAddress,
  BtnNoFixedAddressCancel,
  BtnEraseAddress,
  OKBtn,
  CancelBtn,
};

// What SizeNotesMemo measures of the window, in pixels.
struct TNotesMeasures {
  int FontHeight = 13;
  int MemoTop = 0;
  int BottomPanelHeight = 0;
  // The window's height less its client height.
  int FrameHeight = 0;
};

class TAddressEditView : public KVGeneralBaseForm::TEditDialogView {
 public:
  // The adapter of an edit, combo box, memo, list box or label; nullptr for the other kinds.
  virtual KVGeneralBaseForm::TComboControl* Control(TAddressControl Which) = 0;
  // Any control, buttons, panels and the grid included.
  virtual bool Shown(TAddressControl Which) const = 0;
  virtual void SetShown(TAddressControl Which, bool Visible) = 0;
  // A button's or label's caption.
  virtual void SetCaption(TAddressControl Which, const UnicodeString& Caption) = 0;
  virtual UnicodeString Caption(TAddressControl Which) const = 0;
  virtual int ControlWidth(TAddressControl Which) const = 0;
  virtual void SetControlWidth(TAddressControl Which, int Width) = 0;

  // An edit's or combo box's caret (0-based, in UTF-16 units).
  virtual int CaretPosition(TAddressControl Which) const = 0;
  // An edit's or combo box's text with Length characters selected from Start (the caret at
  // Start + Length); firing its change handler as any text change does.
  virtual void SetEditText(TAddressControl Which, const UnicodeString& Text, int Start,
                           int Length) = 0;

  virtual void SetFormCaption(const UnicodeString& Caption) = 0;

  // The similar-address grid: its model (cells, widths, selection), the row to select and
  // scroll into view, and bringing it in front of the controls it overlaps.
  virtual UiSeam::GridModel& SimilarGrid() = 0;
  virtual void SelectGridRow(int Row) = 0;
  virtual void BringGridToFront() = 0;

  // The residents list: its items (name and person number) and the selected one (-1: none).
  virtual void SetResidents(const std::vector<std::pair<UnicodeString, int>>& Residents) = 0;
  virtual int ResidentIndex() const = 0;

  // The match panel's colour: lime, or the edit panel's colour; its flash timer (1000 ms,
  // calling the dialog's FlashTimer).
  virtual void SetFlashLime(bool Lime) = 0;
  virtual void SetFlashTimer(bool Running) = 0;

  // The notes memo: read-only in the button face colour, live spelling with a controller (not
  // owned), its measures and its height.
  virtual void SetNotesReadOnly(bool ReadOnly) = 0;
  virtual void StartNotesSpelling(KVSpelling::TAddictSpell* Controller) = 0;
  virtual TNotesMeasures NotesMeasures() const = 0;
  virtual void SetNotesHeight(int Height) = 0;

  // The menu bar is rebuilt from Menu (which outlives the window).
  virtual void SetMenu(const TDialogMenu& Menu) = 0;

  // Asks the window to close with a modal result (through the close query).
  virtual void CloseWith(int ModalResult) = 0;
};

}  // namespace DlgAddressEdt
