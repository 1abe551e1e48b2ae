/*
 * Checks both routines with small tables of inputs and expected texts, including widths below 1,
 * text of blanks alone and tabs, which must survive as ordinary characters.
 */
#include "Textloom/TextFill.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(SpaceFill, CutsOrFillsToTheWidth) {
  struct TCase {
    const char16_t* Text;
    int Width;
    const char16_t* Expected;
  };
  // In "  ab" the leading blanks go first and the width is filled afterwards, so two blanks return
  // on the right.
  for (const TCase& Case : {TCase{u"  ab", 4, u"ab  "}, TCase{u"abcdef", 3, u"abc"},
                            TCase{u"", 2, u"  "}, TCase{u"ab", 0, u""}, TCase{u"ab", -1, u""},
                            TCase{u"a b", 5, u"a b  "}, TCase{u"\tab", 3, u"\tab"}}) {
    EXPECT_EQ(SpaceFill(Case.Text, Case.Width), Case.Expected);
  }
}

TEST(Compact, DropsBlanksAtTheEndsTheFlagsName) {
  struct TCase {
    bool DropLeading, DropTrailing;
    const char16_t* Expected;
  };
  for (const TCase& Case : {TCase{true, true, u"a  b"}, TCase{false, false, u"  a  b  "},
                            TCase{false, true, u"  a  b"}, TCase{true, false, u"a  b  "}}) {
    EXPECT_EQ(Compact(u"  a  b  ", Case.DropLeading, Case.DropTrailing), Case.Expected);
  }
  EXPECT_EQ(Compact(u"   ", true, true), u"");
  // Dropping trailing blanks alone already empties a text of three blanks.
  EXPECT_EQ(Compact(u"   ", false, true), u"");
  EXPECT_EQ(Compact(u"\ta\t", true, true), u"\ta\t");
}

}  // namespace
}  // namespace Textloom
