#pragma once
// The height of the address dialog's notes memo and of the dialog around it, from the number
// of lines the notes hold: 30 pixels for none or one line, 104 for two to seven, otherwise one
// line more than the notes at the memo font's height, the memo's bottom (with a 5-pixel
// margin) kept at or above 530. The dialog is made tall enough that its bottom panel (aligned
// to the bottom of the client area) starts at or below the memo's bottom, growing in steps of
// 10 pixels; the steps are counted, never looped for, and are at most 100, so a window that
// does not move its panel as it grows cannot keep the dialog growing.
// Pure arithmetic; throws nothing.

namespace DlgAddressEdt {

struct TNotesMemoSize {
  int MemoHeight;
  int FormHeight;
};

// ALineCount: the memo's lines. AFontHeight: the memo font's height (its sign is ignored).
// AMemoTop: the memo's top in the client area. ABottomPanelHeight: the height of the bottom
// panel. AFrameHeight: the dialog's height less its client height (caption and borders).
TNotesMemoSize NotesMemoSize(int ALineCount, int AFontHeight, int AMemoTop, int ABottomPanelHeight,
                             int AFrameHeight);

// The most growth steps of 10 pixels the dialog takes.
inline constexpr int MaxNotesGrowthSteps = 100;

}  // namespace DlgAddressEdt
