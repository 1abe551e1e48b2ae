#include "DlgAddressEdt/NotesMemoSize.h"

#include <algorithm>
#include <cstdlib>

namespace DlgAddressEdt {

namespace {

// The lowest the memo's bottom (with its margin) may reach.
constexpr int MemoBottomLimit = 530;

}  // namespace

TNotesMemoSize NotesMemoSize(int ALineCount, int AFontHeight, int AMemoTop, int ABottomPanelHeight,
                             int AFrameHeight) {
  int Height = 30;
  if (ALineCount >= 2 && ALineCount <= 7) {
    Height = 104;
  } else if (ALineCount > 7) {
    Height = (ALineCount + 1) * std::abs(AFontHeight);
  }
  int Limit = AMemoTop + Height + 5;
  if (Limit > MemoBottomLimit) {
    Limit = MemoBottomLimit;
    Height = MemoBottomLimit - 5 - AMemoTop;
  }
  int FormHeight = Limit + ABottomPanelHeight;
  // The bottom panel's top is the client height less the panel: FormHeight - AFrameHeight -
  // ABottomPanelHeight, that is Limit - AFrameHeight. Each step of 10 pixels moves it down by
  // as much; as many steps as bring it to Limit, at most MaxNotesGrowthSteps.
  const int Short = std::max(0, AFrameHeight);
  const int Steps = std::min(MaxNotesGrowthSteps, (Short + 9) / 10);
  FormHeight += 10 * Steps;
  return {Height, FormHeight};
}

}  // namespace DlgAddressEdt
