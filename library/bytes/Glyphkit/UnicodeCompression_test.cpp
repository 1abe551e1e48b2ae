/*
 * Checks narrowing, widening, relabelling and the mixed UTF-8 form by comparing exact bytes. Texts
 * with zero characters get an explicit length, so that the zero does not end them early.
 */
#include "Glyphkit/UnicodeCompression.h"

#include <string>

#include <gtest/gtest.h>

namespace Glyphkit {
namespace {

std::string Bytes(const AnsiString& S) { return S.ToStdString(); }

TEST(UnicodeCompression, NarrowsOnlyTextThatBytesCanHold) {
  EXPECT_EQ(Bytes(CompressedUnicode(u"abc")), "abc");
  EXPECT_EQ(Bytes(CompressedUnicode(u"")), "");
  EXPECT_EQ(Bytes(CompressedUnicode(u"\x00E9\x00FF")), "\xE9\xFF");
  EXPECT_EQ(Bytes(CompressedUnicode(std::u16string(u"a\0b", 3))), std::string("a\0b", 3));
  // The unit that does not fit stands last, first and in the middle, so a check of one end alone
  // would not pass.
  for (const std::u16string& Wide : {std::u16string(u"ab\x0100"),
                                     std::u16string(u"\x0100"
                                                    u"ab"),
                                     std::u16string(u"a\x20AC"
                                                    u"b")}) {
    EXPECT_TRUE(CompressedUnicode(Wide).IsEmpty());
  }
}

TEST(UnicodeCompression, WidensEveryByteToItsOwnCodeUnitAndRoundTrips) {
  EXPECT_EQ(DeCompressUnicode(AnsiString{0, 233}), std::u16string(u"\0\x00E9", 2));
  EXPECT_EQ(DeCompressUnicode(AnsiString()), u"");
  // Every byte value once, including 0 and those above 127, which a signed conversion would widen
  // wrongly.
  std::u16string Every;
  for (int C = 0; C < 256; ++C) Every.push_back(static_cast<char16_t>(C));
  const AnsiString Narrow = CompressedUnicode(Every);
  ASSERT_EQ(Narrow.GetLength(), 256);
  EXPECT_EQ(DeCompressUnicode(Narrow), Every);
}

TEST(UnicodeCompression, RelabellingGivesTheSameBytesInABufferOfTheirOwn) {
  const AnsiString Source = "h\xE9llo";
  for (AnsiString (*Relabel)(const AnsiString&) : {&AnsiFrmUtf8, &Utf8FrmAnsi}) {
    AnsiString Result = Relabel(Source);
    EXPECT_EQ(Result, Source);
    // Writing to the result shows whether it has its own buffer: with a shared one, Source would
    // now begin with "J".
    Result.SetData(0, 'J');
    EXPECT_EQ(Bytes(Source), "h\xE9llo");
  }
  EXPECT_TRUE(AnsiFrmUtf8(AnsiString()).IsEmpty());
}

TEST(UnicodeCompression, Utf8FrmUnicodedPaddingEncodesOnlyWideText) {
  EXPECT_EQ(Bytes(Utf8FrmUnicodedPadding(u"")), "");
  EXPECT_EQ(Bytes(Utf8FrmUnicodedPadding(u"\x00E9")), "\xE9");  // one byte, not UTF-8
  EXPECT_EQ(Bytes(Utf8FrmUnicodedPadding(u"\x20AC")), "\xE2\x82\xAC");
  // U+00E9 takes two bytes here, unlike alone above, because the euro sign sends the whole text
  // through UTF-8.
  EXPECT_EQ(Bytes(Utf8FrmUnicodedPadding(u"\x00E9\x20AC")), "\xC3\xA9\xE2\x82\xAC");
  // The surrogate pair is one character, U+1F600, and so gives one sequence of four bytes.
  EXPECT_EQ(Bytes(Utf8FrmUnicodedPadding(u"\xD83D\xDE00")), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Bytes(Utf8FrmUnicodedPadding(u"\xD83D")), "\xEF\xBF\xBD");  // unpaired surrogate
}

}  // namespace
}  // namespace Glyphkit
