/*
 * Checks the sizing arithmetic of the message window and the count-down that closes it, both with
 * plain numbers and no window. The layout cases take line counts below, at and above the padding
 * limit. The count-down cases cover a window that closes by itself and ones that wait for the
 * button.
 */
#include "KVDlgMessageDlg/MessageLayout.h"

#include <gtest/gtest.h>

#include "KVDlgMessageDlg/TMessageCountdown.h"

namespace KVDlgMessageDlg {
namespace {

// The lengths sit on both sides of each step, such as 39 and 40, so a limit moved by one fails
// here.
TEST(MessageLayout, WidthGrowsWithTheMessageLengthInSteps) {
  const struct {
    int Length;
    int Width;
  } Cases[] = {{0, 200},  {35, 200}, {39, 200}, {40, 300}, {49, 300},
               {50, 400}, {69, 400}, {70, 600}, {500, 600}};
  for (const auto& Case : Cases) {
    EXPECT_EQ(MessageWidthFor(Case.Length), Case.Width) << Case.Length << " bytes";
  }
}

TEST(MessageLayout, ShortTextsArePaddedToFourLinesLongOnesSizeTheMemo) {
  // A 200-pixel client with a 75 × 25 Ok button.
  const struct {
    int Lines;
    int Blanks;
    int MemoHeight;
  } Cases[] = {{0, 0, 0}, {1, 3, 58}, {3, 1, 58}, {4, 0, 58}, {5, 0, 70}, {9, 0, 126}};
  for (const auto& Case : Cases) {
    const TMessageLayout Layout = LayoutMessage(Case.Lines, 200, 75, 25);
    EXPECT_EQ(Layout.BlankLinesAtTop, Case.Blanks) << Case.Lines << " lines";
    EXPECT_EQ(Layout.MemoHeight, Case.MemoHeight) << Case.Lines << " lines";
    EXPECT_EQ(Layout.ButtonTop, Case.MemoHeight + 10) << Case.Lines << " lines";
    EXPECT_EQ(Layout.ClientHeight, Case.MemoHeight + 25 + 20) << Case.Lines << " lines";
    // (200 - 75) / 2 is 62.5, which integer division cuts to 62.
    EXPECT_EQ(Layout.ButtonLeft, 62) << Case.Lines << " lines";
  }
}

TEST(MessageCountdown, ClosesOnTheLastTickOrNeverWhenNotCounting) {
  TMessageCountdown ThreeSeconds(3);
  EXPECT_FALSE(ThreeSeconds.Tick());
  EXPECT_FALSE(ThreeSeconds.Tick());
  EXPECT_TRUE(ThreeSeconds.Tick());
  EXPECT_EQ(ThreeSeconds.SecondsLeft(), 0);
  // A window that was asked to close but is still about stays closed: no second close.
  EXPECT_FALSE(ThreeSeconds.Tick());

  // A start of 0 or below must neither report a close nor count further down, so the value is
  // still the starting one after 100 ticks.
  for (int Seconds : {0, -1}) {
    TMessageCountdown UntilOk(Seconds);
    for (int I = 0; I < 100; ++I) ASSERT_FALSE(UntilOk.Tick()) << Seconds;
    EXPECT_EQ(UntilOk.SecondsLeft(), Seconds);
  }
}

}  // namespace
}  // namespace KVDlgMessageDlg
