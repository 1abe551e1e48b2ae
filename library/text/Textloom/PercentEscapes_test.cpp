/*
 * Checks percent decoding at two levels: whole values through RecoverPostValue, and single pieces
 * through ExtractIncNextPercentHex. In the piece tests the calls share one cursor, so each
 * expectation depends on the calls before it, and the cursor's distance from the start of the text
 * shows how much was consumed. The last test feeds values that break off inside an escape or hold
 * a byte 0.
 */
#include "Textloom/PercentEscapes.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Textloom/TwinCursorTesting.h"

namespace Textloom {
namespace {

using Testing::Bytes;

TEST(PercentEscapes, DecodesEscapesAndReferences) {
  // In "%26%26%2338%3B" the second "%26" is used up as the escape after the first, so "%23" stands
  // alone as "#" and no reference forms. 65601 is 65536 + 65, which wraps to "A".
  const struct {
    const char* Encoded;
    UnicodeString Decoded;
  } Cases[] = {
      {"%41%42", u"AB"},
      {"%26%2365%3B", u"A"},
      {"%26%23x41%3B", u"A"},
      {"%26%23X41%3B", u"A"},
      {"%26%2365", u"&#65"},
      {"%26%23x41", u"&#x41"},
      {"%26%23", u"&#"},
      {"%26%23%3B", u"?"},
      {"%26%23x%3B", u"?"},
      {"%26%23x12345%3B", u"?"},  // more than four hex digits
      {"%26%238364%3B", u"\u20AC"},
      {"%26%2365601%3B", UnicodeString(1, static_cast<WideChar>(65601 & 0xFFFF))},
      {"%26%231234567890%3B", u"&#1234567890;"},  // ten digits: only nine are read
      {"100%", u"100?"},
      {"%", u"%"},
      {"%e9", u"?e9"},
      {"%E9", u"\u00E9"},
      {"%4", u"\u0004"},
      {"%414", u"A4"},
      {"a+b%2B", u"a b+"},
      {"%26", u"&"},
      {"%26%41", u"&A"},
      {"%26%", u"&%"},
      {"%26%zz", u"&?zz"},
      {"%26%26%2338%3B", u"&&#38;"},
      {"%00x", UnicodeString(u"\0x", 2)},
      {"plain", u"plain"},
      {"\xE9t\xE9", u"\u00E9t\u00E9"},
      {"", u""},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(RecoverPostValue(Case.Encoded), Case.Decoded) << Case.Encoded;
  }
}

TEST(PercentEscapes, PiecesMoveTheCursorOn) {
  const AnsiString Text = "ab%41cd%26%2366%3B";
  PAnsiChar P(Text);
  EXPECT_EQ(ExtractIncNextPercentHex(P), u"abA");
  // Two plain letters and the three bytes of "%41" make 5.
  EXPECT_EQ(P.Address() - Text.Pointer(), 5);
  EXPECT_EQ(ExtractIncNextPercentHex(P), u"cdB");
  EXPECT_TRUE(P.IsNil());
  EXPECT_EQ(ExtractIncNextPercentHex(P), u"");

  const AnsiString NoEscape = "no escape";
  PAnsiChar Q(NoEscape);
  EXPECT_EQ(ExtractIncNextPercentHex(Q), u"no escape");
  EXPECT_TRUE(Q.IsNil());

  // A cursor on the terminator is not yet nil; the call itself makes it so.
  PAnsiChar OnTerminator = PAnsiChar::AtAddress("");
  EXPECT_EQ(ExtractIncNextPercentHex(OnTerminator), u"");
  EXPECT_TRUE(OnTerminator.IsNil());
}

TEST(PercentEscapes, AmpersandBeforeAnotherEscapeLeavesAMissingDigitForTheNextPiece) {
  const AnsiString Text = "%26%x";
  PAnsiChar P(Text);
  EXPECT_EQ(ExtractIncNextPercentHex(P), u"&");
  // The look past the second "%" found no digit, so the cursor stays on that "%", and the next
  // call turns it into "?".
  EXPECT_EQ(P.Address() - Text.Pointer(), 3);
  EXPECT_EQ(ExtractIncNextPercentHex(P), u"?");
  EXPECT_EQ(ExtractIncNextPercentHex(P), u"x");
  EXPECT_TRUE(P.IsNil());
}

TEST(PercentEscapes, TruncatedEscapesNeverReadPastTheText) {
  // Every prefix of escapes that run into the end of the text.
  const std::string Full = "%26%23x1F600%3B%26%2312%3B%2";
  for (std::size_t Length = 0; Length <= Full.size(); ++Length) {
    const AnsiString Text = Bytes(Full.substr(0, Length));
    EXPECT_NO_THROW(RecoverPostValue(Text)) << Length;
  }
  // The explicit length keeps the byte 0 inside the string; decoding stops there, so "%2" gives
  // code 2 and "%41" is not reached.
  EXPECT_EQ(RecoverPostValue(Bytes(std::string("%2\0%41", 6))), UnicodeString(1, u'\x02'));
}

}  // namespace
}  // namespace Textloom
