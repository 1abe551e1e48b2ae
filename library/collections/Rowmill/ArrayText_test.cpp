/*
 * Checks the joined text, the CSV line format and the case-free lookups. The two table-driven
 * tests run each case twice, first with byte strings and then with the same items widened to
 * UTF-16, so both overloads answer to one expected line. Separate tests cover bytes above ASCII
 * and characters above 255, which the tables leave out.
 */
#include "Rowmill/ArrayText.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Rowmill/RowmillTestSupport.h"

namespace Rowmill {
namespace {

using RowmillTesting::Bytes;

TEST(ArrayAsSeperatedString, TrimmedItemsKeepTheirPlaces) {
  struct TCase {
    // The list does not own its items; brace initialisation inside Cases keeps them alive as long
    // as Cases itself.
    std::initializer_list<const char*> Items;
    bool EmptyWhenBlank;
    const char* Joined;
  };
  // EmptyWhenBlank matters only when all items are blank: "" and " " give ";" or nothing depending
  // on the flag, but "" and "y" keep their separator even with it set.
  const TCase Cases[] = {
      {{" a", "", "b "}, false, "a;;b"}, {{"", " "}, false, ";"}, {{"", " "}, true, ""},
      {{"  x\t"}, false, "x"},           {{}, false, ""},         {{"", "y"}, true, ";y"},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(ArrayAsSeperatedString(Bytes(Case.Items), ';', Case.EmptyWhenBlank).ToStdString(),
              Case.Joined);
    std::vector<std::u16string> Texts;
    // Goes through AnsiString because a char literal does not convert to UTF-16 text directly.
    for (const char* Item : Case.Items) Texts.emplace_back(AnsiString(Item));
    const std::string Expected(Case.Joined);
    // Widening one char at a time is enough, since the expected texts are plain ASCII.
    EXPECT_EQ(ArrayAsSeperatedString(TArrayOfUnicodeStrings(Texts), u';', Case.EmptyWhenBlank),
              std::u16string(Expected.begin(), Expected.end()));
  }
}

TEST(ArrayAsSeperatedString, KeepsEveryByteAndTextCharacter) {
  EXPECT_EQ(ArrayAsSeperatedString(TArrayOfAnsiStrings{AnsiString{0xE9}, AnsiString{0xFF}},
                                   Bytewell::AnsiChar(0xA7), false),
            (AnsiString{0xE9, 0xA7, 0xFF}));
  EXPECT_EQ(ArrayAsSeperatedString(TArrayOfUnicodeStrings{u"\u20ac", u"x"}, u'\u2022', false),
            u"\u20ac\u2022x");
}

// The line format, byte for byte.
TEST(ArrayAsCSVLine, QuotedFieldsJoinedByQuoteCommaQuoteAndEndedByCrLf) {
  struct TCase {
    std::initializer_list<const char*> Items;
    bool SkipBlank;
    // Spelled as bytes so that quotes, commas and the line end are compared exactly, without
    // escape sequences to misread.
    std::vector<unsigned char> Line;
  };
  // One empty field gives two quotes, whereas no field at all gives the bare line end, so the two
  // stay distinguishable.
  const TCase Cases[] = {
      {{"a", "b"}, false, {0x22, 'a', 0x22, 0x2C, 0x22, 'b', 0x22, 0x0D, 0x0A}},
      {{""}, false, {0x22, 0x22, 0x0D, 0x0A}},
      {{" ", "x"}, true, {0x22, 'x', 0x22, 0x0D, 0x0A}},
      {{" ", "x"}, false, {0x22, ' ', 0x22, 0x2C, 0x22, 'x', 0x22, 0x0D, 0x0A}},
      {{}, false, {0x0D, 0x0A}},
      {{"", "  "}, true, {0x0D, 0x0A}},
      // Surrounding blanks kept, a quote inside a field written unescaped.
      {{" a ", "say \"hi\""},
       false,
       {0x22, ' ', 'a', ' ', 0x22, 0x2C, 0x22, 's', 'a', 'y', ' ', 0x22, 'h', 'i', 0x22, 0x22, 0x0D,
        0x0A}},
      {{"x", "", "y"}, true, {0x22, 'x', 0x22, 0x2C, 0x22, 'y', 0x22, 0x0D, 0x0A}},
  };
  for (const TCase& Case : Cases) {
    const std::string Expected(Case.Line.begin(), Case.Line.end());
    EXPECT_EQ(ArrayAsCSVLine(Bytes(Case.Items), Case.SkipBlank).ToStdString(), Expected);
    std::vector<std::u16string> Texts;
    for (const char* Item : Case.Items) Texts.emplace_back(AnsiString(Item));
    EXPECT_EQ(ArrayAsCSVLine(TArrayOfUnicodeStrings(Texts), Case.SkipBlank),
              std::u16string(Expected.begin(), Expected.end()));
  }
}

TEST(ArrayAsCSVLine, BytesAboveAsciiAndTextAbove255PassUnchanged) {
  // The zero byte is ordinary data and must not end the field early.
  EXPECT_EQ(ArrayAsCSVLine(TArrayOfAnsiStrings{AnsiString{0xE9, 0x00}}, false),
            (AnsiString{0x22, 0xE9, 0x00, 0x22, 0x0D, 0x0A}));
  EXPECT_EQ(ArrayAsCSVLine(TArrayOfUnicodeStrings{u"\u20ac"}, false), u"\"\u20ac\"\r\n");
}

TEST(ConfirmValueArrayIndexSet, IgnoresAsciiCaseAndSurroundingBlanks) {
  EXPECT_TRUE(ConfirmValueArrayIndexSet("abc ", " ABC"));
  EXPECT_TRUE(ConfirmValueArrayIndexSet("", "  "));
  // Only outer blanks are dropped; the one between the letters counts.
  EXPECT_FALSE(ConfirmValueArrayIndexSet("a b", "ab"));
  EXPECT_FALSE(ConfirmValueArrayIndexSet(AnsiString{0xE9}, AnsiString{0xC9}));
}

TEST(SetIndexFromArray, FirstCaseFreeMatchAsOneByte) {
  const TArrayOfAnsiStrings Items = Bytes({"A", " B ", "b", "  "});
  // " B " at index 1 matches after trimming and comes before the exact "b" at index 2.
  EXPECT_EQ(SetIndexFromArray("b", Items), 1);
  EXPECT_EQ(SetIndexFromArray("z", Items), 255);
  // An empty Value is refused even though the blank item at index 3 has the same key; the three
  // blanks in the next check do find it.
  EXPECT_EQ(SetIndexFromArray("", Items), 255);
  EXPECT_EQ(SetIndexFromArray("   ", Items), 3);
  EXPECT_EQ(SetIndexFromArray("a", TArrayOfAnsiStrings()), 255);
}

TEST(SetIndexFromArray, IndexesPast254ComeBackAsTheirLowByte) {
  std::vector<AnsiString> Items(300, AnsiString("x"));
  Items[256] = "hit";
  // The only match is at 256, which is 0x100, and its low byte is 0.
  EXPECT_EQ(SetIndexFromArray("HIT", TArrayOfAnsiStrings(Items)), 0);
}

}  // namespace
}  // namespace Rowmill
