/*
 * Picks a window width from the message length, then stacks memo, gap and button from the top, so
 * the memo's height decides everything below it.
 */
#include "KVDlgMessageDlg/MessageLayout.h"

namespace KVDlgMessageDlg {

int MessageWidthFor(int Length) {
  if (Length < 40) return 200;
  if (Length < 50) return 300;
  if (Length < 70) return 400;
  return 600;
}

TMessageLayout LayoutMessage(int LineCount, int ClientWidth, int ButtonWidth, int ButtonHeight) {
  TMessageLayout Layout;
  Layout.MemoHeight = cDesignedMemoHeight;
  if (LineCount >= 1 && LineCount < cPaddedLineCount) {
    Layout.BlankLinesAtTop = cPaddedLineCount - LineCount;
  } else if (LineCount != cPaddedLineCount) {
    Layout.MemoHeight = LineCount * cMemoLineHeight;
  }
  Layout.ButtonTop = Layout.MemoHeight + cButtonGap;
  Layout.ButtonLeft = (ClientWidth - ButtonWidth) / 2;
  Layout.ClientHeight = Layout.MemoHeight + ButtonHeight + cClientExtra;
  return Layout;
}

}  // namespace KVDlgMessageDlg
