/*
 * Checks how lists, break-separated pieces and headers are cut out of HTML, with the results
 * copied into plain strings for comparison. The cases mark where the three routines differ on
 * empty content: it is kept between breaks, ends a list of items, and is skipped among headers.
 */
#include "Textloom/HtmlArrays.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Textloom {
namespace {

std::vector<std::string> Items(const TArrayOfAnsiStrings& Array) {
  std::vector<std::string> Result;
  for (const AnsiString& Item : Array) Result.push_back(Item.ToStdString());
  return Result;
}

using Strings = std::vector<std::string>;

TEST(HtmlArrays, BreakSeparatedPieces) {
  EXPECT_EQ(Items(HTMLBrArray("one<br>two<br>three")), (Strings{"one", "two", "three"}));
  // The blanks at both ends of the list text are trimmed off first, so the text ends with the
  // second break and no third piece follows.
  EXPECT_EQ(Items(HTMLBrArray("<p>x</p><ul> a<br>b<BR/> </ul>")), (Strings{"a", "b"}));
  EXPECT_EQ(Items(HTMLBrArray("<ol>1<br>2</ol>")), (Strings{"1", "2"}));
  EXPECT_EQ(Items(HTMLBrArray("  -- single --  ")), (Strings{"single"}));
  EXPECT_EQ(Items(HTMLBrArray("a<br><br>b")), (Strings{"a", "", "b"}));
  EXPECT_TRUE(HTMLBrArray("").IsEmpty());
  EXPECT_TRUE(HTMLBrArray("---").IsEmpty());
}

TEST(HtmlArrays, ListItems) {
  EXPECT_EQ(Items(HTMLListItemArray("<ul><li>one</li><li>two</li></ul>")), (Strings{"one", "two"}));
  EXPECT_EQ(Items(HTMLListItemArray("<OL><LI>x</LI></OL>")), (Strings{"x"}));
  // The first empty item ends the list.
  EXPECT_EQ(Items(HTMLListItemArray("<li>a</li><li></li><li>c</li>")), (Strings{"a"}));
  EXPECT_TRUE(HTMLListItemArray("no items").IsEmpty());
  EXPECT_TRUE(HTMLListItemArray("").IsEmpty());
  EXPECT_TRUE(HTMLListItemArray("<li>never closed").IsEmpty());
}

TEST(HtmlArrays, HeadersOfALevel) {
  const AnsiString Html = "<h2>A&#38;B</h2><p>x</p><h2></h2><H2 id=c>C</H2>";
  EXPECT_EQ(Items(HtmlExtractHeaders(Html, '2', false)), (Strings{"A&B", "C"}));
  EXPECT_TRUE(HtmlExtractHeaders(Html, '1', false).IsEmpty());
  EXPECT_TRUE(HtmlExtractHeaders("", '2', false).IsEmpty());
  EXPECT_TRUE(HtmlExtractHeaders("<h2>open", '2', false).IsEmpty());
}

TEST(HtmlArrays, CleanHeaders) {
  const AnsiString Html = "<h1> \tTwo<br>lines    here\t</h1>";
  EXPECT_EQ(Items(HtmlExtractHeaders(Html, '1', false)), (Strings{" \tTwo\r\nlines    here\t"}));
  // CR LF gives one blank, since only the first control byte after a kept one leaves a blank.
  // Pairs of blanks then merge in a single pass: four become two, not one.
  EXPECT_EQ(Items(HtmlExtractHeaders(Html, '1', true)), (Strings{"Two lines  here"}));
}

TEST(HtmlArrays, HeaderWithAnOversizedReferenceRaises) {
  EXPECT_THROW(HtmlExtractHeaders("<h1>&#9999999999;</h1>", '1', false), Platform::EConvertError);
}

}  // namespace
}  // namespace Textloom
