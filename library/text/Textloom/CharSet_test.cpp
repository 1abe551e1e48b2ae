/*
 * Checks the set's byte layout, its upper limit of 255, its range and operators, and its
 * conversion to and from the byte layer's set. The expected bytes are written out by hand, so a
 * change of bit order fails here.
 */
#include "Textloom/CharSet.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(CharSet, HoldsValueVAtBitVMod8OfByteVDiv8) {
  const TSysCharSet Set{0, 9, 40, 255};
  TSysCharSet::TBytes Expected{};
  Expected[0] = 0x01;   // 0
  Expected[1] = 0x02;   // 9
  // 40 is 5 * 8 + 0, which means byte 5, bit 0.
  Expected[5] = 0x01;   // 40
  Expected[31] = 0x80;  // 255
  EXPECT_EQ(Set.Bytes(), Expected);
  EXPECT_EQ(TSysCharSet::FromBytes(Expected), Set);
}

TEST(CharSet, CodesAbove255AreNeverMembers) {
  TSysCharSet Set = TSysCharSet::Range(0, 255);
  EXPECT_TRUE(Set.Contains(255));
  EXPECT_FALSE(Set.Contains(256));
  EXPECT_FALSE(Set.Contains(u'\u0128'));  // low byte 0x28 '(' would be a member
  // Include ignores this code; 0x128 >> 3 is 37, beyond the 32 bytes.
  Set.Include(0x128);
  EXPECT_EQ(Set, TSysCharSet::Range(0, 255));
}

TEST(CharSet, RangeAndSetOperators) {
  const TSysCharSet Digits = TSysCharSet::Range('0', '9');
  EXPECT_TRUE(Digits.Contains('0'));
  EXPECT_TRUE(Digits.Contains('9'));
  EXPECT_FALSE(Digits.Contains('/'));
  EXPECT_FALSE(Digits.Contains(':'));
  // The loop starts at 57, already past 48, so nothing is included.
  EXPECT_TRUE(TSysCharSet::Range('9', '0').IsEmpty());
  const TSysCharSet Both = Digits + TSysCharSet{','};
  EXPECT_TRUE(Both.Contains(','));
  EXPECT_EQ(Both - Digits, TSysCharSet{','});
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((Both * TSysCharSet{',', 'x'}), TSysCharSet{','});
  TSysCharSet Set{'a'};
  Set.Exclude('a');
  EXPECT_TRUE(Set.IsEmpty());
}

TEST(CharSet, ConvertsToAndFromTheByteStringLayersSet) {
  const Bytewell::AnsiCharSet Bytes{'(', 200};
  const TSysCharSet Set = Bytes;
  EXPECT_EQ(Set, (TSysCharSet{'(', 200}));
  const Bytewell::AnsiCharSet Back = Set;
  EXPECT_EQ(Back, Bytes);
  EXPECT_EQ(Set.Bytes(), Bytes.Bits());
}

}  // namespace
}  // namespace Textloom
