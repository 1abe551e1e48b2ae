/*
 * Checks both the returned result and the text left behind, with and without the two flags, and
 * for an empty pattern and an empty text.
 */
#include "Textloom/ContainsReplace.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

using Platform::rfIgnoreCase;
using Platform::rfReplaceAll;

TEST(ContainsReplace, ReplacesWhatIsFoundAndTellsWhetherItWas) {
  struct TCase {
    const char16_t* Text;
    const char16_t* Old;
    TReplaceFlags Flags;
    bool Found;
    const char16_t* Expected;
  };
  for (const TCase& Case : {
           // "Street St" starts with a match once case is ignored, so without rfReplaceAll only
           // that first "St" is replaced; with case it holds no "st" at all.
           TCase{u"a-b-c", u"-", {}, true, u"a+b-c"},
           TCase{u"a-b-c", u"-", {rfReplaceAll}, true, u"a+b+c"},
           TCase{u"Street St", u"st", {}, false, u"Street St"},
           TCase{u"Street St", u"st", {rfIgnoreCase}, true, u"+reet St"},
           TCase{u"Street St", u"st", {rfIgnoreCase, rfReplaceAll}, true, u"+reet +"},
           TCase{u"abc", u"", {rfReplaceAll}, false, u"abc"},
           TCase{u"", u"x", {}, false, u""},
       }) {
    UnicodeString Text = Case.Text;
    EXPECT_EQ(ContainsReplace(Text, Case.Old, u"+", Case.Flags), Case.Found);
    EXPECT_EQ(Text, Case.Expected);
  }
}

}  // namespace
}  // namespace Textloom
