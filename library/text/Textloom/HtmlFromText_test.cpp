/*
 * Checks which characters the three writers keep as bytes and which become decimal references,
 * mostly at the edges of each kept set.
 */
#include "Textloom/HtmlFromText.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(HtmlFromText, SpecialCharactersAndLineEnds) {
  // A line-end character completes the break begun by the one before it, so LF CR LF counts as a
  // pair and a single: two breaks.
  const struct {
    UnicodeString Text;
    const char* Html;
  } Cases[] = {
      {u"a&b\r\nc", "a&#38;b<BR>c"},
      {u"a\n\nb", "a<BR>b"},
      {u"a\r\n\r\nb", "a<BR><BR>b"},
      {u"a\n\r\nb", "a<BR><BR>b"},
      {u"\n\n\n", "<BR><BR>"},
      {u"Az 09.", "Az 09."},
      {u"<\"'>", "&#60;&#34;&#39;&#62;"},
      {u"\u00E9\u20AC", "&#233;&#8364;"},
      {UnicodeString(1, u'\0'), "&#0;"},
      {u"", ""},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(GenerateSpecialHTMLChars(Case.Text), AnsiString(Case.Html)) << Case.Html;
  }
}

TEST(HtmlFromText, WideCharactersBecomeReferences) {
  EXPECT_EQ(HtmlFrmWideChar(UnicodeString{u'a', 255, 8364}), AnsiString("a&#255;&#8364;"));
  EXPECT_EQ(HtmlFrmWideChar(UnicodeString{u'&', 254}), (AnsiString{'&', 254}));
  EXPECT_EQ(HtmlFrmWideChar(u"\U0001F600"), AnsiString("&#55357;&#56832;"));
}

TEST(HtmlFromText, HtmlCharsKeepsItsSafeSet) {
  EXPECT_EQ(HtmlChars(u"a<b>&"), AnsiString("a<b>&#38;"));
  EXPECT_EQ(HtmlChars(u" !'?AZ[\\]^_az"), AnsiString(" !'?AZ[\\]^_az"));
  // '@' (64) and '`' (96) are the single codes between the kept ranges 39 to 63, 65 to 95 and 97
  // to 122.
  EXPECT_EQ(HtmlChars(u"\"#$%@`{}~\x7F\t"),
            AnsiString("&#34;&#35;&#36;&#37;&#64;&#96;&#123;&#125;&#126;&#127;&#9;"));
  EXPECT_EQ(HtmlChars(u"\u00E9"), AnsiString("&#233;"));
}

}  // namespace
}  // namespace Textloom
