/*
 * Checks the two hex digit readers against tables of texts and values, and the hex text of data
 * blocks in both directions. The blocks in the reader's own tests start filled with 9, so that
 * written, cleared and untouched bytes can be told apart. The last test feeds the writer's output
 * back to the reader.
 */
#include "Textloom/HexText.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/PlatformText.h"

namespace Textloom {
namespace {

TEST(ExtractHexByte, ReadsTwoDigitsHighNibbleFirst) {
  struct TCase {
    UnicodeString Text;
    int Expected;
  };
  // U+0134 and U+0135 have the low bytes of '4' and '5': a reader that cut characters to 8 bits
  // would give 69 here, not 0.
  for (const TCase& Case :
       {TCase{u"4F", 79}, TCase{u"4f", 79}, TCase{u"4", 64}, TCase{u"G7", 7}, TCase{u"7G", 112},
        TCase{u"", 0}, TCase{u"FF0", 255}, TCase{u"\u0134\u0135", 0}}) {
    EXPECT_EQ(ExtractHexByte(Case.Text.c_str()), Case.Expected);
  }
  EXPECT_EQ(ExtractHexByte(nullptr), 0);
}

TEST(ExtractHexAsLongWord, ReadsUpToTheFirstCharacterOutsideTheHexSet) {
  struct TCase {
    const char16_t* Text;
    std::uint32_t Expected;
  };
  // A '$' after the first digit neither ends the number nor drops out: it takes a digit's place
  // with value 0, so "1$2" reads as 1, 0, 2.
  for (const TCase& Case :
       {TCase{u"$1F", 31}, TCase{u"  0xff", 0}, TCase{u"1G", 1}, TCase{u"123456789", 0x23456789u},
        TCase{u"", 0}, TCase{u" FFFFFFFF ", 0xFFFFFFFFu}, TCase{u"1$2", 0x0102}, TCase{u"$", 0},
        TCase{u"abc", 0xABC}}) {
    EXPECT_EQ(ExtractHexAsLongWord(Case.Text), Case.Expected);
  }
}

TEST(StringHexToDataBlock, FillsTheBlockAndClearsTheRest) {
  std::array<std::uint8_t, 4> Block{9, 9, 9, 9};
  EXPECT_EQ(StringHexToDataBlock(u"0A0B", Block.data(), 4), 2);
  EXPECT_EQ(Block, (std::array<std::uint8_t, 4>{10, 11, 0, 0}));

  std::array<std::uint8_t, 2> Small{9, 9};
  EXPECT_EQ(StringHexToDataBlock(u"0A0B", Small.data(), 1), -1);
  EXPECT_EQ(Small, (std::array<std::uint8_t, 2>{10, 9}));  // nothing beyond the block

  // An empty text has an even length and is valid: clearing the rest wipes the 10 and 11 left by
  // the first call.
  EXPECT_EQ(StringHexToDataBlock(u"", Block.data(), 4), 0);
  EXPECT_EQ(Block, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(StringHexToDataBlock(u"ff", Block.data(), 0), -1);
}

TEST(StringHexToDataBlock, AnOddTextRaisesAndWritesNothing) {
  std::array<std::uint8_t, 4> Block{9, 9, 9, 9};
  try {
    StringHexToDataBlock(u"0A0", Block.data(), 4);
    FAIL();
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), "Non Hex AnsiString (odd) in StringHexToDataBlock::\"0A0\"");
  }
  // "0A" is a good pair, so a first byte still at 9 shows that the length is checked before any
  // byte is written.
  EXPECT_EQ(Block, (std::array<std::uint8_t, 4>{9, 9, 9, 9}));
}

TEST(DataBlockToStringHex, WritesTwoUpperCaseDigitsPerByte) {
  const std::uint8_t Bytes[] = {0, 171, 255};
  EXPECT_EQ(DataBlockToStringHex(Bytes, 3), AnsiString("00ABFF"));
  EXPECT_EQ(DataBlockToStringHex(Bytes, 0), AnsiString());
  EXPECT_EQ(DataBlockToStringHex(Bytes, -1), AnsiString());
}

TEST(DataBlockToStringHex, EveryByteValueSurvivesTheRoundTrip) {
  std::vector<std::uint8_t> All(256);
  for (int I = 0; I < 256; ++I) All[I] = static_cast<std::uint8_t>(I);
  const AnsiString Hex = DataBlockToStringHex(All.data(), 256);
  ASSERT_EQ(Hex.Length(), 512);
  std::vector<std::uint8_t> Back(256, 0x55);
  EXPECT_EQ(StringHexToDataBlock(Hex.UnCompressedToUnicode(), Back.data(), 256), 256);
  EXPECT_EQ(Back, All);
  // Lower-case digits read the same.
  EXPECT_EQ(
      StringHexToDataBlock(Platform::LowerCase(Hex.UnCompressedToUnicode()), Back.data(), 256),
      256);
  EXPECT_EQ(Back, All);
}

}  // namespace
}  // namespace Textloom
