/*
 * Runs ReplaceSpecialHTMLChars over a table of short texts and their decoded forms, then over
 * references too large for the number they are read into.
 */
#include "Glyphkit/HtmlCharRefs.h"

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Glyphkit {
namespace {

TEST(HtmlCharRefs, DecodesLineBreaksAndNumericReferences) {
  struct TCase {
    std::u16string Text;
    std::u16string Decoded;
  };
  // In "&#-5;" the minus ends the digit run at once, so only "&#" vanishes and the later ";"
  // stays. In "&#x4g" the run ends at "g", which is kept after U+0004.
  const TCase Cases[] = {
      {u"a<br>b", u"a\n\rb"},
      {u"<BR><bR>", u"\n\r\n\r"},
      {u"&#65;&#x42;&#X43", u"ABC"},
      {u"x&#;y", u"xy"},
      {u"x&#x;y", u"xy"},
      {u"&#x12345;", u"?"},
      {u"a&#0;b", u"a"},
      {u"&#x20AC; &#8364;", u"\x20AC \x20AC"},
      {u"&#65601;", u"A"},                 // 65601 = 0x10041: the low 16 bits
      {u"a&#65536;b&#131072c", u"a?b?c"},  // low 16 bits of 0 do not end the text
      {u"&#0065x", u"Ax"},
      {u"&#-5;", u"-5;"},
      {u"&amp;&#", u"&amp;"},
      {u"&&#65;#", u"&A#"},
      {u"&#x4g", u"\x0004g"},
      {u"plain", u"plain"},
      {u"", u""},
      {u"&#2147483647;", u"\xFFFF"},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(ReplaceSpecialHTMLChars(Case.Text), Case.Decoded)
        << std::string(Case.Text.begin(), Case.Text.end());
  }
}

TEST(HtmlCharRefs, HugeReferencesNeitherWrapNorOverrun) {
  // One more than 2147483647, the largest decimal code that converts.
  EXPECT_THROW(ReplaceSpecialHTMLChars(u"&#2147483648;"), Platform::EConvertError);
  EXPECT_THROW(ReplaceSpecialHTMLChars(u"&#" + std::u16string(5000, u'9')),
               Platform::EConvertError);
  // StrToHexChar refuses the run by its length, so no number is formed.
  EXPECT_EQ(ReplaceSpecialHTMLChars(u"&#x" + std::u16string(5000, u'f') + u";z"), u"?z");
  EXPECT_EQ(ReplaceSpecialHTMLChars(u"&#x"), u"");
}

}  // namespace
}  // namespace Glyphkit
