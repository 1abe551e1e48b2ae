/*
 * Exercises the bracket routines mostly through tables of small texts, each row giving an input
 * and the exact result expected. Expected exceptions go through one helper that turns a raised
 * message into a string, so text and outcome are compared together. The extraction tests also
 * follow the cursor, which the call moves or sets to nil. Other cases pin down where scanning
 * stops at a zero byte and that replacing a bracket leaves shared copies unchanged.
 */
#include "Textloom/Brackets.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Textloom {
namespace {

// Runs Call and hands back the message of the Platform::Exception it raises; a call that returns
// normally yields a fixed text, so the comparison fails visibly. Exceptions of unrelated types
// pass through.
std::string MessageOf(const std::function<void()>& Call) {
  try {
    Call();
  } catch (const Platform::Exception& E) {
    return E.Message();
  }
  return "(nothing raised)";
}

TEST(MatchingCloseBracket, PairsTheFourKindsAndRefusesAnythingElse) {
  EXPECT_EQ(MatchingCloseBracket('('), ')');
  EXPECT_EQ(MatchingCloseBracket('<'), '>');
  EXPECT_EQ(MatchingCloseBracket('['), ']');
  EXPECT_EQ(MatchingCloseBracket('{'), '}');
  EXPECT_EQ(MessageOf([] { MatchingCloseBracket(')'); }), "No MatchingCloseBracket for )");
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int Byte = 0; Byte < 256; ++Byte) {
    EXPECT_EQ(OpenBracketAnsi.Contains(static_cast<Bytewell::Byte>(Byte)),
              OpenBracket.Contains(static_cast<std::uint32_t>(Byte)));
    EXPECT_EQ(CloseBracketAnsi.Contains(static_cast<Bytewell::Byte>(Byte)),
              CloseBracket.Contains(static_cast<std::uint32_t>(Byte)));
  }
}

struct TExtractCase {
  const char* Text;
  const char* Contents;
  std::int64_t Offset;  // where the cursor is left, -1 for nil
};

TEST(ExtractNextBracket, TakesTheContentsAndLeavesTheCursorAfterThePart) {
  for (const TExtractCase& Case : {
           // The inner pair at 4 and 6 only changes the depth, so the bracket at 8 closes the part
           // and the cursor stops at 9.
           TExtractCase{"ab(c(d)e)f", "c(d)e", 9},
           TExtractCase{"x[a(b]y", "a(b", 6},
           TExtractCase{"no brackets", "", -1},
           TExtractCase{"()x", "", 2},
           TExtractCase{"(a)", "a", 3},  // on the terminator, not nil
           TExtractCase{"a)b(c)", "c", 6},
           TExtractCase{"{<}>", "<", 3},
       }) {
    const AnsiString Text = Case.Text;
    const PAnsiChar Start(Text);
    // The call moves P itself, so a second cursor keeps the origin from which the offset is
    // measured.
    PAnsiChar P = Start;
    EXPECT_EQ(ExtractNextBracket(P, false), AnsiString(Case.Contents)) << Case.Text;
    EXPECT_EQ(P.IsNil() ? -1 : P - Start, Case.Offset) << Case.Text;
  }
  PAnsiChar Nil;
  EXPECT_EQ(ExtractNextBracket(Nil, false), AnsiString());
}

TEST(ExtractNextBracket, AnUnclosedPartRaisesUnlessMismatchesAreIgnored) {
  // The string is a temporary, so from here on the cursor alone keeps the bytes; the message must
  // be built before the cursor becomes nil.
  PAnsiChar P(AnsiString("x(abc"));
  EXPECT_EQ(MessageOf([&] { ExtractNextBracket(P, false); }), "Mismatched Brackets in >>(abc");
  EXPECT_TRUE(P.IsNil());
  P = PAnsiChar(AnsiString("x(a(b)c"));
  EXPECT_EQ(ExtractNextBracket(P, true), AnsiString("a(b)c"));
  EXPECT_TRUE(P.IsNil());
}

TEST(ExtractNextBracket, TextEndsAtTheFirstZeroByte) {
  // The explicit length 4 puts a closing bracket behind the zero byte, where the scan does not
  // reach it, so the part counts as unclosed.
  const AnsiString Text(std::string_view("(a\0)", 4));
  PAnsiChar P(Text);
  EXPECT_EQ(ExtractNextBracket(P, true), AnsiString("a"));
  EXPECT_TRUE(P.IsNil());
}

TEST(RemoveBracketedText, RemovesEachPartAndJoinsTheRestWithOneBlank) {
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  for (const TCase& Case : {
           TCase{"a (b) c (d) e", "a c e"},
           TCase{"a(b)c", "a c"},
           TCase{"a () b", "a b"},
           TCase{"(x)", ""},
           TCase{"(x) (y) z", "z"},
           TCase{"a (b (c) d) e", "a e"},
           TCase{"plain", "plain"},
           TCase{"", ""},
       }) {
    EXPECT_EQ(RemoveBracketedText(Case.Text, false), AnsiString(Case.Expected)) << Case.Text;
  }
}

TEST(RemoveBracketedText, AnUnclosedPartRunsToTheEndOrRaises) {
  EXPECT_EQ(RemoveBracketedText("ab (cd", true), AnsiString("ab"));
  EXPECT_EQ(RemoveBracketedText("a (b) c [d", true), AnsiString("a c"));
  EXPECT_EQ(MessageOf([] { RemoveBracketedText("ab (cd", false); }),
            "Mismatched Brackets in >>(cd");
}

TEST(RemoveBracketedText, KeepsTheBytesAfterAZeroByte) {
  // The search for brackets stops at the byte 0; the bytes after it are still text.
  const std::string_view NoPart("ab\0(c)", 6);
  EXPECT_EQ(RemoveBracketedText(AnsiString(NoPart), false), AnsiString(NoPart));
  // Only the text around the part is trimmed and joined: 11 bytes lose "(b)" and one blank,
  // leaving 7, with "(d)" intact after the zero.
  EXPECT_EQ(RemoveBracketedText(AnsiString(std::string_view("a (b) c\0(d)", 11)), false),
            AnsiString(std::string_view("a c\0(d)", 7)));
}

TEST(RemoveMismatchedBracket, ReplacesTheFirstUnclosedOpeningBracket) {
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  for (const TCase& Case : {
           TCase{"a (b", "a -b"}, TCase{"(x) [y", "(x) -y"}, TCase{"(x)", "(x)"}, TCase{"", ""},
           TCase{"a) b", "a) b"},  // a closing bracket alone stays
           TCase{"(a [b) c", "(a [b) c"}, TCase{"(a (b) c", "-a (b) c"}, TCase{"() [y", "() -y"},
           TCase{"() (a) [b", "() (a) [b"},  // passing stops at the empty pair
       }) {
    // In "(a (b) c" the inner pair uses up the only closing bracket, so the outer one at 0 is
    // replaced.
    EXPECT_EQ(RemoveMismatchedBracket(Case.Text, '-'), AnsiString(Case.Expected)) << Case.Text;
  }
}

TEST(RemoveMismatchedBracket, LeavesCopiesOfTheTextAlone) {
  const AnsiString Text = "a (b";
  const AnsiString Copy = Text;
  EXPECT_EQ(RemoveMismatchedBracket(Text, '-'), AnsiString("a -b"));
  EXPECT_EQ(Copy, AnsiString("a (b"));
}

}  // namespace
}  // namespace Textloom
