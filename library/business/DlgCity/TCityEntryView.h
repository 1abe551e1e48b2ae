#pragma once
// What the city entry dialog's logic (TDlgCityEntry) needs of its window beyond every edit
// dialog's: the four entry edits, the list of the table's entries, the three buttons whose
// state follows the replace mode, the caption and the instruction label. The widget unit
// implements it over a Qt dialog; tests use a fake window whose "user" is a script.
//
// The window calls the dialog's handlers (BtnInsertClick, BtnExtractClick, BtnNewClick,
// BtnDeleteClick, LbxCurrentNamesDblClick) when the user clicks, each under UiSeam::runGuarded,
// and nothing else of it beyond TEditDialogView's calls.
//
// Ownership: the dialog owns its window. GUI thread only. Throws what the window throws.

#include <vector>

#include "KVGeneralBaseForm/TEditDialogView.h"
#include "Platform/PlatformText.h"

namespace DlgCity {

using Platform::UnicodeString;

// The four edits, in the order of an entry's parts.
enum class TCityField { City, ZipCode, State, Country };

class TCityEntryView : public KVGeneralBaseForm::TEditDialogView {
 public:
  virtual UnicodeString FieldText(TCityField Field) const = 0;
  virtual void SetFieldText(TCityField Field, const UnicodeString& Text) = 0;

  // LbxCurrentNames: its items, the selected one (-1: none) and whether the user may use it.
  virtual void SetNames(const std::vector<UnicodeString>& Names) = 0;
  virtual int NameIndex() const = 0;
  virtual void SetNameIndex(int Index) = 0;
  virtual void SetNamesEnabled(bool Enabled) = 0;

  // BtnExtract's caption ("Extract" or "Replace"), BtnInsert, BtnNew and BtnDelete.
  virtual void SetExtractCaption(const UnicodeString& Caption) = 0;
  virtual void SetExtractEnabled(bool Enabled) = 0;
  virtual void SetInsertEnabled(bool Enabled) = 0;
  virtual void SetNewEnabled(bool Enabled) = 0;
  virtual void SetDeleteState(bool Visible, bool Enabled) = 0;

  virtual void SetCaption(const UnicodeString& Caption) = 0;
  // LblInstructions: shown with the text.
  virtual void ShowInstructions(const UnicodeString& Text) = 0;
};

}  // namespace DlgCity
