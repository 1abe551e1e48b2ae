#pragma once
// How the timed message window sizes itself: the window width from the message's length in
// bytes, and, once the memo has wrapped the text, how many blank lines go on top and where the
// memo and the Ok button end up. Pure functions over numbers, so the window's arithmetic is
// tested without a display; the window (BusinessWidgets) only measures and applies.

namespace KVDlgMessageDlg {

// The memo's height as designed; it stays when the text wraps into 1 to 4 lines.
inline constexpr int cDesignedMemoHeight = 58;
// The height the window gives one memo line when the text needs 5 lines or more (or none).
inline constexpr int cMemoLineHeight = 14;
// Short messages are padded with blank lines at the top up to this many lines, so that the
// text sits just above the Ok button.
inline constexpr int cPaddedLineCount = 4;
// The Ok button sits this far below the memo.
inline constexpr int cButtonGap = 10;
// The client area is the memo, the button and this much room.
inline constexpr int cClientExtra = 20;

// The window width for a message of Length bytes: below 40: 200; 40 to 49: 300; 50 to 69:
// 400; 70 and more: 600 pixels.
int MessageWidthFor(int Length);

struct TMessageLayout {
  int BlankLinesAtTop = 0;  // inserted before the text
  int MemoHeight = 0;
  int ButtonTop = 0;
  int ButtonLeft = 0;
  int ClientHeight = 0;
};

// The layout once the memo shows LineCount wrapped lines, in a client ClientWidth wide, with an
// Ok button of ButtonWidth × ButtonHeight. 1 to 3 lines get blank lines up to 4; 4 stay as they
// are; 0 or 5 and more set the memo to LineCount × 14 pixels.
TMessageLayout LayoutMessage(int LineCount, int ClientWidth, int ButtonWidth, int ButtonHeight);

}  // namespace KVDlgMessageDlg
