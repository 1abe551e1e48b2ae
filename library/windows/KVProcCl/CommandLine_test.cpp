/*
 * Tests splitting against fixed expectations, then quoting by splitting its result again, so the
 * second test relies on the rules the first one pins down. Two exact command lines are compared as
 * well, because a round trip alone would not notice needless quotes.
 */
#include "KVProcCl/CommandLine.h"

#include <gtest/gtest.h>

namespace KVProcCl {
namespace {

using TArguments = std::vector<UnicodeString>;

TEST(CommandLine, SplitsByTheWindowsQuotingRules) {
  struct TCase {
    UnicodeString Line;
    TArguments Expected;
  };
  for (const TCase& Case : {
           TCase{u"prog a b", {u"prog", u"a", u"b"}},
           TCase{u"  prog\t a   b  ", {u"prog", u"a", u"b"}},
           TCase{u"\"C:\\Program Files\\x.exe\" \"c d\"", {u"C:\\Program Files\\x.exe", u"c d"}},
           // The program name knows no escapes: its backslashes and quotes are plain.
           TCase{u"\"a\\\"b c", {u"a\\b", u"c"}},
           TCase{u"p e\\\"f", {u"p", u"e\"f"}},
           TCase{u"p \"g\"\"h\" \"\"", {u"p", u"g\"h", u""}},
           TCase{u"p a\\\\\\\\\"b c\"", {u"p", u"a\\\\b c"}},
           TCase{u"p a\\\\\\\"b", {u"p", u"a\\\"b"}},
           TCase{u"p C:\\dir\\ tail\\", {u"p", u"C:\\dir\\", u"tail\\"}},
           TCase{u"p \"trail\\\\\"", {u"p", u"trail\\"}},
           TCase{u"p $HOME 'one two' *.txt", {u"p", u"$HOME", u"'one", u"two'", u"*.txt"}},
           TCase{u"p \"unclosed quote", {u"p", u"unclosed quote"}},
           TCase{u"p x\"y z\"w", {u"p", u"xy zw"}},
           TCase{u"", {}},
           TCase{u" \t ", {}},
       }) {
    EXPECT_EQ(SplitCommandLine(Case.Line), Case.Expected);
  }
}

TEST(CommandLine, QuotedArgumentsSplitBackExactly) {
  for (const TArguments& Arguments : {
           // These lists cover what quoting can lose: blanks, an empty argument, quotes,
           // backslashes before a quote or at the end, and characters a shell would interpret.
           TArguments{u"prog"},
           TArguments{u"/opt/my tools/prog", u"a b", u"", u"say \"hi\""},
           TArguments{u"p", u"back\\slash", u"end\\", u"quote\\\"", u"\\\\\"", u"\t"},
           TArguments{u"p", u"$HOME", u"`cmd`", u"a;b|c&d", u"\xE9t\xE9"},
       }) {
    EXPECT_EQ(SplitCommandLine(QuoteCommandLine(Arguments)), Arguments);
  }
  EXPECT_EQ(QuoteCommandLine({u"/opt/my tools/p", u"a", u"b c", u""}),
            u"\"/opt/my tools/p\" a \"b c\" \"\"");
  // In the second argument the backslash before the quote doubles and the quote adds one, giving
  // three. In the third, the backslash before the blank stays single, while the last one doubles
  // because the closing quote follows it.
  EXPECT_EQ(QuoteCommandLine({u"p", u"x\\\"y", u"z\\ w\\"}), u"p \"x\\\\\\\"y\" \"z\\ w\\\\\"");
}

}  // namespace
}  // namespace KVProcCl
