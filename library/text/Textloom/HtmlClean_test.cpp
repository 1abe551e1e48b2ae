#include "Textloom/HtmlClean.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Textloom/TwinCursorTesting.h"

namespace Textloom {
namespace {

using Testing::Bytes;

TEST(HtmlClean, BreakTagsBecomeLineEnds) {
  const struct {
    const char* Html;
    const char* Text;
  } Cases[] = {
      {"a<br>b", "a\r\nb"},
      {"a<br><br>b", "a\r\n\r\nb"},
      {"a<br>", "a\r\n"},
      {"<BR/>a<br class=x>b", "\r\na\r\nb"},
      {"a<bra>b<b>c", "a<bra>b<b>c"},
      {"", ""},
      {"a<br", "a<br"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(ReplaceBreakWithCR(Case.Html), AnsiString(Case.Text)) << Case.Html;
  }
}

TEST(HtmlClean, DecimalReferencesBecomeBytes) {
  const struct {
    const char* Html;
    std::string Text;
  } Cases[] = {
      {"&#65;&#66", "AB"},
      {"a&#;b", "ab"},
      {"x&#0;y", "x"},
      {"a&#256;b&#65;", "a?bA"},  // a byte cannot hold it, and the text goes on
      {"x&#512y&#2147483392;z", "x?y?z"},
      {"&#x41;", "x41;"},
      {"&amp;&#38;", "&amp;&"},
      {"&#233;t&#233;", "\xE9t\xE9"},
      {"&#321;", "A"},  // the low 8 bits of the code
      {"a<br>&#66;", "a\r\nB"},
      {"&#", ""},
      {"&", "&"},
      {"&#0000000000065;", "A"},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(ReplaceSpecialHTMLChars(Case.Html), Bytes(Case.Text)) << Case.Html;
  }
}

TEST(HtmlClean, ReferenceBeyondThirtyTwoBitsRaisesTheConversionError) {
  EXPECT_THROW(ReplaceSpecialHTMLChars("&#99999999999;"), Platform::EConvertError);
  EXPECT_EQ(ReplaceSpecialHTMLChars("&#2147483647;"), Bytes("\xFF"));
}

TEST(HtmlClean, ControlBytes) {
  EXPECT_EQ(ReplaceControlWithSpace(Bytes("\ta\r\nb\r")), AnsiString("a b "));
  EXPECT_EQ(ReplaceControlWithSpace(Bytes("\x01\x02")), AnsiString());
  EXPECT_EQ(ReplaceControlWithSpace(Bytes(std::string("a\0b", 3))), AnsiString("a b"));
  EXPECT_EQ(RemoveControlChar(Bytes(std::string("\ta\0b\x1F c\x7F", 8))), Bytes("ab c\x7F"));
  EXPECT_EQ(RemoveControlChar(AnsiString()), AnsiString());
}

// Each line taken, with the cursor's offset afterwards (-1: nil).
std::string CleanLines(const std::string& Html) {
  const AnsiString Text = Bytes(Html);
  PAnsiChar P(Text);
  std::string Result;
  for (int Guard = 0; Guard < 100 && !P.IsNil(); ++Guard) {
    const UnicodeString Line = TakeOneCleanLine(P);
    Result += "[" + std::string(Line.begin(), Line.end()) + "]" +
              std::to_string(P.IsNil() ? -1 : P.Address() - Text.Pointer());
  }
  return Result;
}

TEST(HtmlClean, CleanLinesEndAtLineEndsOrBreaks) {
  EXPECT_EQ(CleanLines("a<b>c</b>d<br>next"), "[acd]14[next]-1");
  EXPECT_EQ(CleanLines("one\r\n\r\ntwo<br>"), "[one]7[two]-1");
  EXPECT_EQ(CleanLines("a\nb<br>c"), "[a]2[b]7[c]-1");
  EXPECT_EQ(CleanLines("x>y<i>z"), "[x>y<i>z]-1");
  EXPECT_EQ(CleanLines("a<unclosed"), "[a<unclosed]-1");
  EXPECT_EQ(CleanLines(""), "");
  // A line end inside a tag ends the line there; the tag's rest starts the next line.
  EXPECT_EQ(CleanLines("a<br\n>b"), "[a<br]5[>b]-1");
  EXPECT_EQ(CleanLines("a<i\r\n><br>b"), "[a<i]5[>]10[b]-1");
  // A break just before the last line end leaves that line end as an empty line.
  EXPECT_EQ(CleanLines("a<br>\r\n"), "[a]5[]-1");
  // What follows a removed tag is kept to 255 bytes.
  EXPECT_EQ(CleanLines("<i>" + std::string(300, 'x')), "[" + std::string(255, 'x') + "]-1");
}

TEST(HtmlClean, MenuCaptionLosesItsAccelerators) {
  EXPECT_EQ(TrimMenuItemCaption("&File && Exit"), AnsiString("File  Exit"));
  EXPECT_EQ(TrimMenuItemCaption("&"), AnsiString());
}

}  // namespace
}  // namespace Textloom
