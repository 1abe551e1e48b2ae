#pragma once
// TObjAnalyserForm: the object stream analyser ("ObjAnalyserForm"), a window showing one
// stored record as a byte dump, thin over Stowbench/ObjectAnalysis.h. Above the grid: the
// record's class, version, number, location and allocation, its prime-index record, and four
// search helpers (a marker word, a class number, the null object flag, a decimal value) that
// write the hex form of what they name into the search field below the grid; "Find Next" (or
// Enter in the field) selects the next cell holding it.
//
// The grid's columns and rows can be moved, its cells show several lines, and the copy
// shortcut puts the selected cells on the clipboard (tab-separated lines). Its columns fill its
// width, as the window first shows and whenever it changes size.
//
// Each ShowObjectData makes a new modeless window that frees itself when closed. GUI thread
// only.

#include <QWidget>
#include <optional>
#include <vector>

#include "Stowbench/ObjectAnalysis.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace UiWidgets {
class GridView;
}

namespace StowbenchWindow {

class TObjAnalyserForm : public QWidget {
  Q_OBJECT

 public:
  // Makes and shows a window for Object; RegisterList names the classes by number (or none).
  static TObjAnalyserForm* ShowObjectData(
      const Stowbench::TObjectAtLocation& Object,
      const std::optional<std::vector<Bytewell::AnsiString>>& RegisterList);

  void BtnGetNullObjClick();
  void CmbxObjectRegNosClick();
  void CMXObjectTypesClick();
  void EdtFindByDecimalIndexChange();
  // Selects the next cell holding the search field's text.
  void FindNext();
  // Puts the selected cells on the clipboard.
  void CopySelection();

  QLabel* LblObjectType;
  QLabel* LblVersion;
  QLabel* LblIndexLocationAllocation;
  QLabel* LblIndexRecordInfo;
  QLabel* LBLFindObjectRegMarker;
  QLabel* LBLFindObjectByType;
  QLabel* LBLFindByDecimalIndex;
  QComboBox* CmbxObjectRegNos;
  QComboBox* CMXObjectTypes;
  QPushButton* BtnGetNullObj;
  QLineEdit* EdtFindByDecimalIndex;
  UiWidgets::GridView* AdvStringGrid1;
  // The search footer.
  QLineEdit* EdtSearch;
  QPushButton* BtnFindNext;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  TObjAnalyserForm();
  void SetSearch(const Platform::UnicodeString& Text);
  void LoadMarkerList();
};

}  // namespace StowbenchWindow
