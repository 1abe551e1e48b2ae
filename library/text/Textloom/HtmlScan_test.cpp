/*
 * Checks the scanner on short literal texts, comparing both the returned bytes and the offset
 * where the cursor ends. Successive calls on one TScan continue from where the previous call left
 * the cursor, so the order of the expectations within a test matters.
 */
#include "Textloom/HtmlScan.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace Textloom {
namespace {

// A cursor at the start of a text, and where it stands afterwards (-1: nil).
struct TScan {
  // Text must stay declared before P: members are initialised in declaration order, and P is built
  // from this member, whose start At measures from.
  AnsiString Text;
  PAnsiChar P;
  explicit TScan(const std::string& Bytes) : Text(std::string_view(Bytes)), P(Text) {}
  std::int64_t At() const { return P.IsNil() ? -1 : P.Address() - Text.Pointer(); }
};

TEST(HtmlScan, NextTagStopsOnItsClosingBracket) {
  TScan S("ab<p>cd");
  EXPECT_EQ(HTMLExtractNextTab(S.P), AnsiString("<p>"));
  // Offset 4 is the '>' itself; the next call starts on it and finds no '<' in the rest.
  EXPECT_EQ(S.At(), 4);
  EXPECT_EQ(HTMLExtractNextTab(S.P), AnsiString());
  EXPECT_EQ(S.At(), -1);

  TScan None("ab");
  EXPECT_EQ(HTMLExtractNextTab(None.P), AnsiString());
  EXPECT_EQ(None.At(), -1);

  PAnsiChar Nil;
  EXPECT_EQ(HTMLExtractNextTab(Nil), AnsiString());
  EXPECT_TRUE(Nil.IsNil());
}

TEST(HtmlScan, NestedBracketsInsideATagBelongToIt) {
  TScan S("x<a title=\"<b>\" href=y>z<i>");
  EXPECT_EQ(HTMLExtractNextTab(S.P), AnsiString("<a title=\"<b>\" href=y>"));
  // The '>' at 13 is passed over because the '<' at 11 stands before it; the next '>', at 22,
  // comes ahead of the '<' at 24.
  EXPECT_EQ(S.At(), 22);
  EXPECT_EQ(HTMLExtractNextTab(S.P), AnsiString("<i>"));
}

TEST(HtmlScan, UnclosedTagsFindNothing) {
  // "<<>": the inner '<' opens a nested pair that never closes.
  for (const char* Text : {"<", "a<b", "<a <b>", "<<>", ">>", "<a<b<c>"}) {
    // In "<a<b<c>" the only '>' is used up by an inner '<', so none is left to close the outer
    // tag.
    TScan S(Text);
    EXPECT_EQ(HTMLExtractNextTab(S.P), AnsiString()) << Text;
    EXPECT_EQ(S.At(), -1) << Text;
  }
}

TEST(HtmlScan, LongTagsAreCutButTheCursorReachesTheirEnd) {
  // One '<', 299 letters and one '>' make 301 bytes, the longest tag returned whole; one letter
  // more loses its last three bytes, the '>' among them.
  const std::string Tag301 = "<" + std::string(299, 'a') + ">";
  const std::string Tag302 = "<" + std::string(300, 'a') + ">";
  TScan Whole(Tag301 + "x");
  EXPECT_EQ(HTMLExtractNextTab(Whole.P).ToStdString(), Tag301);
  EXPECT_EQ(Whole.At(), 300);
  TScan Cut(Tag302 + "x");
  EXPECT_EQ(HTMLExtractNextTab(Cut.P).ToStdString(), Tag302.substr(0, 299));
  EXPECT_EQ(Cut.At(), 301);

  const std::string End201 = "</" + std::string(198, 'a') + ">";
  const std::string End202 = "</" + std::string(199, 'a') + ">";
  TScan EndWhole(End201);
  EXPECT_EQ(HTMLExtractNextEndTab(EndWhole.P).Length(), 201);
  TScan EndCut(End202);
  EXPECT_EQ(HTMLExtractNextEndTab(EndCut.P).ToStdString(), "</" + std::string(197, 'A'));
  EXPECT_EQ(EndCut.At(), 201);
}

TEST(HtmlScan, NextEndTagIsUpperCased) {
  TScan S("x<td>y</td>");
  EXPECT_EQ(HTMLExtractNextEndTab(S.P), AnsiString("</TD>"));
  EXPECT_EQ(S.At(), 10);
  TScan None("a<b>c</");
  EXPECT_EQ(HTMLExtractNextEndTab(None.P), AnsiString());
  EXPECT_EQ(None.At(), -1);
}

TEST(HtmlScan, TagByNameSkipsLongerNames) {
  TScan S("<bra><b>x<BR/>y<br class=x>");
  // "<bra>" fails because 'a' continues the name, "<b>" because its '>' stands where 'r' is
  // needed; the '/' in "<BR/>" ends the name.
  EXPECT_EQ(HTMLExtractNextTagByType(S.P, "br"), AnsiString("<BR/>"));
  EXPECT_EQ(S.At(), 13);
  EXPECT_EQ(HTMLExtractNextTagByType(S.P, "br"), AnsiString("<br class=x>"));
  EXPECT_EQ(HTMLExtractNextTagByType(S.P, "br"), AnsiString());
  EXPECT_EQ(S.At(), -1);
  // The name is taken as given: upper case never matches the lower-cased tag.
  TScan Upper("<BR>");
  EXPECT_EQ(HTMLExtractNextTagByType(Upper.P, "BR"), AnsiString());
  // A name longer than the tag does not run on into the text after it.
  TScan Short("<b>r");
  EXPECT_EQ(HTMLExtractNextTagByType(Short.P, "b>r"), AnsiString());
}

TEST(HtmlScan, TextBeforeNextTagByName) {
  TScan S("one<br>two<BR>");
  EXPECT_EQ(HTMLExtractToNextTagByType(S.P, "br"), AnsiString("one"));
  // This routine steps past the '>' at 6; stopping on it would put that '>' at the front of the
  // next text.
  EXPECT_EQ(S.At(), 7);
  EXPECT_EQ(HTMLExtractToNextTagByType(S.P, "br"), AnsiString("two"));
  EXPECT_EQ(S.At(), -1);  // the tag ended the text

  TScan AtStart("<br>x");
  EXPECT_EQ(HTMLExtractToNextTagByType(AtStart.P, "br"), AnsiString());
  EXPECT_EQ(AtStart.At(), 4);

  // No such tag: the rest, cut before a "<b" that stands after the second byte.
  TScan Rest("three<b>bold</b>");
  EXPECT_EQ(HTMLExtractToNextTagByType(Rest.P, "br"), AnsiString("three"));
  EXPECT_EQ(Rest.At(), -1);
  TScan Early("a<b>x");
  // Only one byte stands before this "<b", and the cut needs at least two, so the rest comes back
  // whole.
  EXPECT_EQ(HTMLExtractToNextTagByType(Early.P, "br"), AnsiString("a<b>x"));
  TScan Upper("abc<B>x");
  EXPECT_EQ(HTMLExtractToNextTagByType(Upper.P, "br"), AnsiString("abc"));
}

TEST(HtmlScan, TextBeforeALongTagUsesItsRealStart) {
  const std::string LongBreak = "<br " + std::string(400, 'c') + ">";
  TScan S("ab" + LongBreak + "cd");
  EXPECT_EQ(HTMLExtractToNextTagByType(S.P, "br"), AnsiString("ab"));
  // The tag is 405 bytes long, so the cursor lands at 407, on the 'c' of "cd".
  EXPECT_EQ(S.At(), 2 + static_cast<std::int64_t>(LongBreak.size()));
}

TEST(HtmlScan, ContentsCountNestedElements) {
  TScan S("<ul><li>a<ul><li>b</ul></ul>x");
  AnsiString StartTag;
  // The first "</ul>" ends at 22, but the nested "<ul>" closing at 12 comes before it and moves
  // the match on to the end tag from 23 to 27.
  EXPECT_EQ(HTMLExtractTagContents(S.P, StartTag, "ul"), AnsiString("<li>a<ul><li>b</ul>"));
  EXPECT_EQ(StartTag, AnsiString("<ul>"));
  EXPECT_EQ(S.At(), 27);
}

TEST(HtmlScan, ContentsKeepTheStartTagAsWritten) {
  TScan S("x<TD Class=a>cell</td>y");
  AnsiString StartTag;
  // The routine lower-cases the name itself, so "TD" works here although HTMLExtractNextTagByType
  // would not match it.
  EXPECT_EQ(HTMLExtractTagContents(S.P, StartTag, "TD"), AnsiString("cell"));
  EXPECT_EQ(StartTag, AnsiString("<TD Class=a>"));
  EXPECT_EQ(S.At(), 21);
}

TEST(HtmlScan, ContentsOfAnElementWithoutEndTag) {
  TScan S("a<br>b");
  AnsiString StartTag = "old";
  EXPECT_EQ(HTMLExtractTagContents(S.P, StartTag, "br"), AnsiString());
  EXPECT_EQ(StartTag, AnsiString("<br>"));
  EXPECT_EQ(S.At(), 4);
}

TEST(HtmlScan, ContentsWithMissingEndTagOrElement) {
  AnsiString StartTag;
  TScan Open("<p>never closed");
  EXPECT_EQ(HTMLExtractTagContents(Open.P, StartTag, "p"), AnsiString());
  // StartTag is filled before the end tag is looked for, so it survives the failure.
  EXPECT_EQ(StartTag, AnsiString("<p>"));
  EXPECT_EQ(Open.At(), -1);

  TScan NestedOpen("<ul>a<ul>b</ul>");
  EXPECT_EQ(HTMLExtractTagContents(NestedOpen.P, StartTag, "ul"), AnsiString());
  EXPECT_EQ(NestedOpen.At(), -1);

  TScan Absent("<p>x</p>");
  EXPECT_EQ(HTMLExtractTagContents(Absent.P, StartTag, "ul"), AnsiString());
  // StartTag is cleared on entry, so the "<ul>" of the previous call does not linger.
  EXPECT_EQ(StartTag, AnsiString());
  EXPECT_EQ(Absent.At(), -1);

  TScan Empty("<p></p>");
  EXPECT_EQ(HTMLExtractTagContents(Empty.P, StartTag, "p"), AnsiString());
  // Only the cursor, at 6 instead of nil, tells an empty element from a missing end tag.
  EXPECT_EQ(Empty.At(), 6);

  PAnsiChar OnTerminator = PAnsiChar::AtAddress("");
  EXPECT_EQ(HTMLExtractTagContents(OnTerminator, StartTag, "p"), AnsiString());
  EXPECT_TRUE(OnTerminator.IsNil());
}

TEST(HtmlScan, ContentsBeforeALongEndTagAreExact) {
  const std::string LongEnd = "</p " + std::string(300, 'z') + ">";
  TScan S("<p>text" + LongEnd + "after");
  AnsiString StartTag;
  EXPECT_EQ(HTMLExtractTagContents(S.P, StartTag, "p"), AnsiString("text"));
  EXPECT_EQ(S.At(), 7 + static_cast<std::int64_t>(LongEnd.size()) - 1);
}

TEST(HtmlScan, OptionalContentsEndAtTheFirstEndTagOrNextStart) {
  AnsiString StartTag;
  AnsiString Contents;
  TScan Closed("<li>one</li><li>two");
  HTMLExtractTagWithOptionalContents(Closed.P, StartTag, Contents, "li");
  EXPECT_EQ(StartTag, AnsiString("<li>"));
  EXPECT_EQ(Contents, AnsiString("one"));
  EXPECT_EQ(Closed.At(), 11);
  // The second item has no end tag at all.
  HTMLExtractTagWithOptionalContents(Closed.P, StartTag, Contents, "li");
  EXPECT_EQ(StartTag, AnsiString("<li>"));
  EXPECT_EQ(Contents, AnsiString());
  // The cursor stays on the start tag's '>', so "two" can still be read by the caller.
  EXPECT_EQ(Closed.At(), 15);

  TScan Unclosed("<P>one<P>two</P>");
  HTMLExtractTagWithOptionalContents(Unclosed.P, StartTag, Contents, "p");
  EXPECT_EQ(StartTag, AnsiString("<P>"));
  // The end tag search stops at the second "<P>", whose '>' is at 8, so the "</P>" at 12 is not
  // taken for the first paragraph.
  EXPECT_EQ(Contents, AnsiString());
  EXPECT_EQ(Unclosed.At(), 2);
  HTMLExtractTagWithOptionalContents(Unclosed.P, StartTag, Contents, "p");
  EXPECT_EQ(Contents, AnsiString("two"));
  EXPECT_EQ(Unclosed.At(), 15);

  TScan None("text");
  HTMLExtractTagWithOptionalContents(None.P, StartTag, Contents, "p");
  EXPECT_EQ(StartTag, AnsiString());
  EXPECT_EQ(None.At(), -1);
}

TEST(HtmlScan, EndTagRequired) {
  for (const char* Name : {"BR", "br", "hr", "Hr", "Img", "IMG", "LINK", "link"}) {
    EXPECT_FALSE(EndTagRequired(Name)) << Name;
  }
  // Whole names are compared, so neither a prefix such as "lin" nor a longer name such as "links"
  // counts as "link".
  for (const char* Name : {"p", "b", "", "links", "h", "im", "lin", "ul", "bra"}) {
    EXPECT_TRUE(EndTagRequired(Name)) << Name;
  }
}

}  // namespace
}  // namespace Textloom
