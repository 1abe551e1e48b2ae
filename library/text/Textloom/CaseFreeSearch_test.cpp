/*
 * Pins down the return values of the three functions, which differ for a miss and for empty input:
 * 0 when absent, -1 from PosNoCase for an empty text, false from StrEquNoCase for two empty texts.
 */
#include "Textloom/CaseFreeSearch.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(CaseFreeSearch, PosNoCase) {
  EXPECT_EQ(PosNoCase(u"AB", u"xaby"), 2);
  EXPECT_EQ(PosNoCase(u"z", u"xaby"), 0);
  EXPECT_EQ(PosNoCase(u"", u"xaby"), -1);
  EXPECT_EQ(PosNoCase(u"a", u""), -1);
  // Only the ASCII letters are folded.
  EXPECT_EQ(PosNoCase(u"\u00C9", u"x\u00E9"), 0);
}

TEST(CaseFreeSearch, PosFrmHere) {
  EXPECT_EQ(PosFrmHere(u"a", u"banana", 3, false), 4);
  EXPECT_EQ(PosFrmHere(u"A", u"banana", 3, true), 4);
  EXPECT_EQ(PosFrmHere(u"A", u"banana", 3, false), 0);
  EXPECT_EQ(PosFrmHere(u"a", u"banana", 1, false), 2);
  EXPECT_EQ(PosFrmHere(u"a", u"banana", -5, true), 2);
  // Position 7 lies past the last of the six characters, so nothing is left to search.
  EXPECT_EQ(PosFrmHere(u"a", u"banana", 7, false), 0);
  EXPECT_EQ(PosFrmHere(u"a", u"banana", 6, false), 6);
  EXPECT_EQ(PosFrmHere(u"", u"banana", 1, true), -1);
  // From 2 on, the -1 of the search in the part is turned into 0; from 1 it is passed on as it is.
  EXPECT_EQ(PosFrmHere(u"", u"banana", 2, true), 0);
  EXPECT_EQ(PosFrmHere(u"", u"banana", 1, false), 0);
}

TEST(CaseFreeSearch, StrEquNoCase) {
  EXPECT_TRUE(StrEquNoCase(u"Abc", u"aBC"));
  EXPECT_FALSE(StrEquNoCase(u"", u""));
  EXPECT_FALSE(StrEquNoCase(u"ab", u"abc"));
  EXPECT_FALSE(StrEquNoCase(u"abd", u"abc"));
}

}  // namespace
}  // namespace Textloom
