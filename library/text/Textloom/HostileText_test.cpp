// Text from web pages, forms and command lines is outside input: every routine that reads it
// must end, read nothing outside its text and raise nothing but its defined errors, whatever
// it is given. These cases feed them generated fragments of the constructs they look for,
// cut and mixed at random (with a fixed seed, so a failure repeats).

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Textloom/CaseFreeSearch.h"
#include "Textloom/CommandLineSwitches.h"
#include "Textloom/EmailAddresses.h"
#include "Textloom/HtmlArrays.h"
#include "Textloom/HtmlClean.h"
#include "Textloom/HtmlFromText.h"
#include "Textloom/HtmlScan.h"
#include "Textloom/HttpValuePairs.h"
#include "Textloom/PercentEscapes.h"
#include "Textloom/TagParameters.h"

namespace Textloom {
namespace {

const std::vector<std::string> Fragments = {
    "<",     ">",
    "</",    "/>",
    "br",    "BR",
    "li",    "ul",
    "ol",    "h2",
    "p",     "&#",
    "&#38;", "&#61;",
    "&",     "=",
    "%",     "%26",
    "%23",   "%3B",
    "%2",    "x",
    "X",     "1",
    "9",     "99999",
    ";",     " ",
    "\r",    "\n",
    "'",     "\"",
    "/",     "a",
    "@",     ".",
    "+",     std::string(1, '\0'),
    "\xFF",  "name",
    "<b",
};

class THostileText : public ::testing::Test {
 protected:
  // Texts of 0 to 40 fragments.
  std::vector<AnsiString> Texts(int Count) {
    std::mt19937 Random(20240611);
    std::uniform_int_distribution<int> Length(0, 40);
    std::uniform_int_distribution<std::size_t> Pick(0, Fragments.size() - 1);
    std::vector<AnsiString> Result;
    for (int I = 0; I < Count; ++I) {
      std::string Text;
      const int Parts = Length(Random);
      for (int Part = 0; Part < Parts; ++Part) Text += Fragments[Pick(Random)];
      Result.emplace_back(std::string_view(Text));
    }
    return Result;
  }
};

// Calls Step on a cursor over Text until the cursor is nil or stands on the terminator,
// failing when a call leaves the cursor where it was (which would loop for ever).
template <class TStep>
void WalkToTheEnd(const AnsiString& Text, TStep Step) {
  PAnsiChar P(Text);
  for (int Calls = 0; !P.IsNil() && P[0] != 0; ++Calls) {
    ASSERT_LE(Calls, Text.Length() + 1) << "no progress in " << Text.ToStdString();
    Step(P);
  }
}

TEST_F(THostileText, TagScannerEndsOnAnyText) {
  AnsiString StartTag;
  AnsiString Contents;
  for (const AnsiString& Text : Texts(3000)) {
    WalkToTheEnd(Text, [](PAnsiChar& P) { HTMLExtractNextTab(P); });
    WalkToTheEnd(Text, [](PAnsiChar& P) { HTMLExtractNextEndTab(P); });
    WalkToTheEnd(Text, [](PAnsiChar& P) { HTMLExtractNextTagByType(P, "br"); });
    WalkToTheEnd(Text, [](PAnsiChar& P) { HTMLExtractToNextTagByType(P, "br"); });
    WalkToTheEnd(Text, [&](PAnsiChar& P) { HTMLExtractTagContents(P, StartTag, "ul"); });
    WalkToTheEnd(Text, [&](PAnsiChar& P) { HTMLExtractTagContents(P, StartTag, ""); });
    WalkToTheEnd(Text, [&](PAnsiChar& P) {
      HTMLExtractTagWithOptionalContents(P, StartTag, Contents, "li");
    });
    WalkToTheEnd(Text, [](PAnsiChar& P) { TakeOneCleanLine(P); });
  }
}

TEST_F(THostileText, HtmlTextRoutinesEndOnAnyText) {
  for (const AnsiString& Text : Texts(3000)) {
    HTMLBrArray(Text);
    HTMLListItemArray(Text);
    ReplaceBreakWithCR(Text);
    ReplaceControlWithSpace(Text);
    RemoveControlChar(Text);
    TrimMenuItemCaption(Text);
    GenerateSpecialHTMLChars(Text.ASString());
    HtmlChars(Text.ASString());
    try {
      ReplaceSpecialHTMLChars(Text);
      HtmlExtractHeaders(Text, '2', true);
    } catch (const Platform::EConvertError&) {
      // A reference too long for 32 bits: the one defined failure.
    }
  }
}

TEST_F(THostileText, FormAndCommandLineReadersEndOnAnyText) {
  for (const AnsiString& Text : Texts(3000)) {
    RecoverPostValue(Text);
    WalkToTheEnd(Text, [](PAnsiChar& P) { ExtractIncNextPercentHex(P); });
    RecoverHTTPTextValuePair("name", Text);
    RecoverTagParameter(Text, "name");
    RecoverCommandLineValuePair('a', Text);
    ValidEmailAddress(Text.ASString());
    PosFrmHere(u"a", Text.ASString(), 3, true);
  }
}

}  // namespace
}  // namespace Textloom
