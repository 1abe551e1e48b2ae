/*
 * Runs one table of quoted and unquoted texts through both the UTF-16 and the byte form of
 * RemoveQuotes.
 */
#include "Textloom/Quotes.h"

#include <string>

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(RemoveQuotes, RemovesMatchingEnclosingQuotesInBothForms) {
  struct TCase {
    std::string Text;
    std::string Expected;
  };
  // Only the outer pair goes, so the quote inside "a"b" stays; a lone quote counts as both ends
  // and leaves nothing.
  const TCase Cases[] = {
      {"\"abc\"", "abc"},   {"'abc'", "abc"},     {"\"", ""},     {"'", ""},
      {"''", ""},           {"'abc\"", "'abc\""}, {"abc", "abc"}, {"", ""},
      {"\"a\"b\"", "a\"b"}, {"a'", "a'"},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(RemoveQuotes(UnicodeString(Case.Text.begin(), Case.Text.end())),
              UnicodeString(Case.Expected.begin(), Case.Expected.end()))
        << Case.Text;
    EXPECT_EQ(RemoveQuotes(Bytewell::AnsiString(Case.Text)), Bytewell::AnsiString(Case.Expected))
        << Case.Text;
  }
}

}  // namespace
}  // namespace Textloom
