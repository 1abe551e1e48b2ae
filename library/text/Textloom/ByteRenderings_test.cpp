/*
 * Checks the three byte renderings against fixed tables, each row pairing input bytes with the
 * exact text expected. The rows sit on the edges of the rules: codes around 32 and 127 with and
 * without the top bit, no bytes at all, and an odd last byte.
 */
#include "Textloom/ByteRenderings.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

struct TRenderCase {
  AnsiString Bytes;
  AnsiString Expected;
};

TEST(ByteRenderings, ReadableTextEscapesAllButPrintableBytes) {
  for (const TRenderCase& Case : {
           // The top bit is taken off first: 193 is "A" with it, 200 is "H" with it.
           TRenderCase{{65, 193, 10, 0, 200}, "AA!(^J)[00]H!"},
           TRenderCase{{0x8A, 0xFF, 0x80}, "[8A][FF][80]"},
           TRenderCase{{1, 31, 127, 32, 126}, "(^A)(^_)[7F] ~"},
           TRenderCase{{0xA0, 0xFE}, " !~!"},
           TRenderCase{{}, ""},
       }) {
    EXPECT_EQ(BytesAsReadableText(Case.Bytes), Case.Expected);
  }
}

TEST(ByteRenderings, DottedHexWritesEveryByte) {
  for (const TRenderCase& Case : {
           TRenderCase{{0x41, 0xC1, 0x0A, 0x00}, "41.C1.0A.00."},
           TRenderCase{{0xFF}, "FF."},
           TRenderCase{{}, ""},
       }) {
    EXPECT_EQ(BytesAsDottedHex(Case.Bytes), Case.Expected);
  }
}

TEST(ByteRenderings, ColonHexReadsLittleEndianWords) {
  for (const TRenderCase& Case : {
           // The first byte of a pair is the low one: 0x61 and 0x62 make 0x6261, and the lone 0x63
           // gets a high byte of 0.
           TRenderCase{"abc", "6261:0063:"},
           TRenderCase{"ab", "6261:"},
           TRenderCase{{0x34, 0x12, 0xFF, 0xFE}, "1234:FEFF:"},
           TRenderCase{{0x00}, "0000:"},
           TRenderCase{{}, ""},
       }) {
    EXPECT_EQ(WordsAsColonHex(Case.Bytes), Case.Expected);
  }
}

}  // namespace
}  // namespace Textloom
