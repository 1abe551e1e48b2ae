/*
 * Pins the exact bytes that separator replacement, bit naming and field joining give, above all
 * for empty, overlapping and surplus input.
 */
#include "Textloom/FieldJoin.h"

#include <vector>

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(ReplaceSeps, ReplacesEachOldSeparatorInTurn) {
  EXPECT_EQ(ReplaceSeps("a;b|c;d", ",", {";", "|"}), AnsiString("a,b,c,d"));
  // A later separator sees what earlier replacements made.
  EXPECT_EQ(ReplaceSeps("a;b", "--", {";", "-"}), AnsiString("a----b"));
  // The second pass replaces '-' by itself, which has to end after one sweep and leave "a-b" as it
  // is.
  EXPECT_EQ(ReplaceSeps("a;b", "-", {";", "-"}), AnsiString("a-b"));
  // Left to right, not overlapping, case-sensitive; empty separators skipped.
  EXPECT_EQ(ReplaceSeps("aaa", "b", {"aa"}), AnsiString("ba"));
  EXPECT_EQ(ReplaceSeps("xAx", "-", {"a", ""}), AnsiString("xAx"));
  EXPECT_EQ(ReplaceSeps("", "-", {";"}), AnsiString());
  // A vector takes the span overload; the braced lists above take the initializer_list one.
  const std::vector<AnsiString> Old{";"};
  EXPECT_EQ(ReplaceSeps("a;;b", "", Old), AnsiString("ab"));
}

TEST(LongWordSetAsString, NamesTheSetBits) {
  // 5 is binary 101, so bits 0 and 2 pick "A" and "C".
  EXPECT_EQ(LongWordSetAsString(5, ",", {"A", "B", "C"}), AnsiString("A,C"));
  EXPECT_EQ(LongWordSetAsString(0, ",", {"A", "B"}), AnsiString());
  EXPECT_EQ(LongWordSetAsString(0xFFFFFFFF, " | ", {"A", "B"}), AnsiString("A | B"));
  std::vector<AnsiString> Names(40, "x");
  Names[31] = "last";
  Names[32] = "never";
  EXPECT_EQ(LongWordSetAsString(0x80000000u, ",", Names), AnsiString("last"));
  // Names 0 to 31 count: 31 times "x" and the four letters of "last" make 35.
  EXPECT_EQ(LongWordSetAsString(0xFFFFFFFFu, "", Names).Length(), 31 + 4);
}

TEST(ArrayOfFieldToText, JoinsWithTheQuoteStyle) {
  const Rowmill::TArrayOfAnsiStrings Fields{"a", "b"};
  EXPECT_EQ(ArrayOfFieldToText(Fields, ';', 0), AnsiString("a;b"));
  EXPECT_EQ(ArrayOfFieldToText(Fields, ';', 1), AnsiString("'a';'b'"));
  EXPECT_EQ(ArrayOfFieldToText(Fields, ';', 2), AnsiString("\"a\";\"b\""));
  // Neither field appears in style 7, but the separator between them does.
  EXPECT_EQ(ArrayOfFieldToText(Fields, ';', 7), AnsiString(";"));
  EXPECT_EQ(ArrayOfFieldToText(Rowmill::TArrayOfAnsiStrings(), ';', 1), AnsiString());
  EXPECT_EQ(ArrayOfFieldToText(Rowmill::TArrayOfAnsiStrings{"it's", ""}, ',', 1),
            AnsiString("'it's',''"));
}

}  // namespace
}  // namespace Textloom
