#pragma once
// TArrayForm: a window showing a two-dimensional integer array (the allocation table) in a
// grid under a header row, with a button that copies the whole grid to the clipboard.
//
// CreatewithData makes and shows the window modeless. Closing it only hides it: the owner
// frees it (a window made without an owner belongs to the caller). GUI thread only.

#include <QWidget>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"
#include "Rowmill/ArrayTypes.h"

class QPushButton;

namespace UiWidgets {

class GridView;

class TArrayForm : public QWidget {
  Q_OBJECT

 public:
  // The array as decimal texts under a sortable header whose captions are AHeaderString split
  // at AHeaderSep, the columns sized to their contents.
  static TArrayForm* CreatewithData(QWidget* AOwner, const Platform::UnicodeString& ACaption,
                                    const Rowmill::TTwoDArrayofInteger& AData,
                                    const Bytewell::AnsiString& AHeaderString, char AHeaderSep);

  // Puts the whole grid, header included, on the clipboard as tab-separated lines.
  void BtnCopyAllClick();

  QPushButton* BtnCopyAll;
  GridView* AdvStringGrid1;

 private:
  explicit TArrayForm(QWidget* AOwner);
};

}  // namespace UiWidgets
