/*
 * Runs the line taker over one table of cases with wide and byte cursors, then checks blank-line
 * removal and the blank-line test. The cases compare the cursor's place after each call as well as
 * the line, so taking too much or too little of a line end fails even when the text is right.
 */
#include "Textloom/Lines.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Textloom/TwinCursorTesting.h"

namespace Textloom {
namespace {

using Testing::RunAnsi;
using Testing::RunWide;
using Testing::TStep;
using Steps = std::vector<TStep>;

struct TLineCase {
  std::string Text;
  TSysCharSet Extra;
  TSysCharSet Skip;
  // Calls made one after another on the same cursor; "\n" has one more than its text needs, to
  // show that a nil cursor keeps giving empty lines.
  int Calls;
  // For each call, the line and the cursor's offset afterwards, -1 for nil. "one\r\n\r\ntwo" gives
  // 7 when line ends are skipped: three letters and four line-end characters.
  Steps Expected;
};

TEST(TakeOneLine, BothFormsConsumeTheLineEndAndWhatTheSkipSetTakes) {
  const TSysCharSet LineEnds{10, 13};
  const TLineCase Cases[] = {
      {"one\r\n\r\ntwo", {}, LineEnds, 2, {{"one", 7}, {"two", -1}}},
      {"one\r\n\r\ntwo", {}, {}, 5, {{"one", 4}, {"", 5}, {"", 6}, {"", 7}, {"two", -1}}},
      {"abc\r\n", {}, LineEnds, 1, {{"abc", -1}}},
      {"abc\r\n", {}, {}, 2, {{"abc", 4}, {"", -1}}},
      {"a;b", {';'}, {}, 2, {{"a", 2}, {"b", -1}}},
      {"a\n  b", {}, {' '}, 2, {{"a", 4}, {"b", -1}}},
      {"\n", {}, {}, 2, {{"", -1}, {"", -1}}},
  };
  for (const TLineCase& Case : Cases) {
    // The cursor is passed by reference, so each call goes on where the last one stopped.
    EXPECT_EQ(RunWide(Case.Text, Case.Calls,
                      [&](PWideChar& P) { return TakeOneLine(P, Case.Extra, Case.Skip); }),
              Case.Expected)
        << Case.Text;
    EXPECT_EQ(RunAnsi(Case.Text, Case.Calls,
                      [&](PAnsiChar& P) { return TakeOneLine(P, Case.Extra, Case.Skip); }),
              Case.Expected)
        << Case.Text;
  }
}

TEST(TakeOneLine, EmptyOrNilTextGivesAnEmptyLineAndANilCursor) {
  const UnicodeString Empty;
  // Starts at a terminator, not at nil: the first call covers the empty text, the second the nil
  // cursor.
  PWideChar Wide = Empty.c_str();
  EXPECT_EQ(TakeOneLine(Wide, {}, {}), u"");
  EXPECT_EQ(Wide, nullptr);
  EXPECT_EQ(TakeOneLine(Wide, {}, {}), u"");
  PAnsiChar Bytes;
  EXPECT_EQ(TakeOneLine(Bytes, {}, {}), AnsiString());
  EXPECT_TRUE(Bytes.IsNil());
}

TEST(RemoveBlankLines, DropsBlankLinesAndJoinsTheRestWithCrLf) {
  struct TCase {
    std::string Text;
    std::string Expected;
  };
  const TCase Cases[] = {
      {"  \nx\r\n\t\r\ny", "x\r\ny"},
      {"  x  \n\n\ny\n", "  x  \r\ny"},
      {"", ""},
      {" \t\r\n", ""},
      {"a\rb", "a\r\nb"},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(RemoveBlankLines(Testing::Wide(Case.Text)), Testing::Wide(Case.Expected))
        << Case.Text;
    EXPECT_EQ(RemoveBlankLines(AnsiString(Case.Text)), AnsiString(Case.Expected)) << Case.Text;
  }
  // The text ends at its first zero character, as it does for a cursor.
  EXPECT_EQ(RemoveBlankLines(UnicodeString(u"a\0b", 3)), u"a");
  // The explicit length keeps the zero and the "b" in the input.
  EXPECT_EQ(RemoveBlankLines(AnsiString(std::string_view("a\0b", 3))), AnsiString("a"));
}

TEST(BlankLine, BlankBytesAreControlsSpaceAndTheRange127To160) {
  EXPECT_TRUE(BlankLine(AnsiString()));
  EXPECT_TRUE(BlankLine(AnsiString{32, 9, 160, 127, 0}));
  // 161 is the first code past the upper blank range, whose ends 127 and 160 are tested above.
  EXPECT_FALSE(BlankLine(AnsiString{32, 161}));
  EXPECT_FALSE(BlankLine(" a"));
}

}  // namespace
}  // namespace Textloom
