/*
 * Checks that masking and unmasking digits undo each other, report whether any byte changed, and
 * act on shared bytes.
 */
#include "Textloom/DigitMask.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(MaskNumbers, MasksDigitsAndUnMaskNumbersRestoresThem) {
  AnsiString Text = "A1";
  EXPECT_TRUE(MaskNumbers(Text));
  EXPECT_EQ(Text, (AnsiString{65, 17}));
  EXPECT_TRUE(UnMaskNumbers(Text));
  EXPECT_EQ(Text, AnsiString("A1"));

  AnsiString All = "0123456789";
  EXPECT_TRUE(MaskNumbers(All));
  EXPECT_EQ(All, (AnsiString{16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
  EXPECT_TRUE(UnMaskNumbers(All));
  EXPECT_EQ(All, AnsiString("0123456789"));
}

TEST(MaskNumbers, NothingToChangeGivesFalse) {
  AnsiString Text = "abc";
  EXPECT_FALSE(MaskNumbers(Text));
  EXPECT_FALSE(UnMaskNumbers(Text));
  // These bytes lie just outside 16..25 and 48..57, so an off-by-one in either range would show.
  AnsiString Edges{15, 26, 47, 58};
  EXPECT_FALSE(MaskNumbers(Edges));
  EXPECT_FALSE(UnMaskNumbers(Edges));
  AnsiString Empty;
  EXPECT_FALSE(MaskNumbers(Empty));
}

TEST(MaskNumbers, CopiesSharingTheBytesSeeTheChange) {
  AnsiString Text = "x9";
  const AnsiString Copy = Text;
  // Without UniqueString first, the '9' (57) becomes 25 in Copy as well.
  MaskNumbers(Text);
  EXPECT_EQ(Copy, (AnsiString{'x', 25}));
}

}  // namespace
}  // namespace Textloom
