/*
 * Checks single digits and whole codes at the edges of what is accepted, with the exact message
 * for a refused character.
 */
#include "Glyphkit/HexChars.h"

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Glyphkit {
namespace {

TEST(HexChars, HexCharGivesDigitValuesAndRefusesOthersByName) {
  EXPECT_EQ(HexChar(u'f'), 15);
  EXPECT_EQ(HexChar(u'F'), 15);
  EXPECT_EQ(HexChar(u'9'), 9);
  EXPECT_EQ(HexChar(u'0'), 0);
  EXPECT_EQ(HexChar(u'a'), 10);
  // These lie just outside the digit ranges: "/" and ":" around 0-9, "@" and "G" around A-F, "`"
  // and "g" around a-f.
  for (char16_t C : {u'g', u'G', u'/', u':', u'@', u'`', u'\x0100'}) {
    SCOPED_TRACE(static_cast<int>(C));
    EXPECT_THROW(HexChar(C), Platform::Exception);
  }
  try {
    HexChar(u'g');
    FAIL();
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), "g is not in Hex");
  }
  try {
    HexChar(u'\x00E9');
    FAIL();
  } catch (const Platform::Exception& E) {
    // The message is UTF-8, so U+00E9 appears as two bytes.
    EXPECT_EQ(E.Message(), "\xC3\xA9 is not in Hex");
  }
}

TEST(HexChars, StrToHexCharReadsOneToFourDigits) {
  EXPECT_EQ(StrToHexChar(u"41"), u'A');
  EXPECT_EQ(StrToHexChar(u"20AC"), u'\x20AC');
  EXPECT_EQ(StrToHexChar(u"ffff"), u'\xFFFF');
  EXPECT_EQ(StrToHexChar(u"0"), u'\0');
  EXPECT_EQ(StrToHexChar(u""), u'?');
  EXPECT_EQ(StrToHexChar(u"12345"), u'?');
  EXPECT_EQ(StrToHexChar(u"4G"), u'?');
  // A leading space is not skipped; it counts as a non-digit.
  EXPECT_EQ(StrToHexChar(u" 41"), u'?');
}

}  // namespace
}  // namespace Glyphkit
