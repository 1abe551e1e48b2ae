// The notes memo's height and the dialog's around it, by the notes' line count.

#include "DlgAddressEdt/NotesMemoSize.h"

#include <gtest/gtest.h>

namespace {

using namespace DlgAddressEdt;

TEST(NotesMemoSize, FollowsTheLineCountUpToTheLimit) {
  // Memo top 300, font height -13 (as fonts give it), bottom panel 40, frame 28.
  struct TCase {
    int Lines;
    int Memo;
    int Form;
  };
  const TCase Cases[] = {
      {0, 30, 300 + 30 + 5 + 40 + 30},    // 30: three steps of 10 cover the frame of 28
      {1, 30, 300 + 30 + 5 + 40 + 30},    //
      {2, 104, 300 + 104 + 5 + 40 + 30},  //
      {7, 104, 300 + 104 + 5 + 40 + 30},  //
      {8, 9 * 13, 300 + 117 + 5 + 40 + 30},
      {60, 225, 530 + 40 + 30},  // 61 lines of 13 pass the limit: the memo ends at 525
  };
  for (const TCase& C : Cases) {
    const TNotesMemoSize Size = NotesMemoSize(C.Lines, -13, 300, 40, 28);
    EXPECT_EQ(Size.MemoHeight, C.Memo) << C.Lines;
    EXPECT_EQ(Size.FormHeight, C.Form) << C.Lines;
  }
}

TEST(NotesMemoSize, GrowsAtMostAHundredSteps) {
  // A frame the panel never catches up with: the growth stops after 100 steps of 10.
  EXPECT_EQ(NotesMemoSize(0, 13, 100, 40, 5000).FormHeight, 100 + 30 + 5 + 40 + 1000);
  // No frame: no growth.
  EXPECT_EQ(NotesMemoSize(0, 13, 100, 40, 0).FormHeight, 100 + 30 + 5 + 40);
}

}  // namespace
