/*
 * Checks both conversion directions on flat arrays and grids, including text that does not fit
 * into bytes, embedded zeros and empty rows.
 */
#include "Rowmill/ArrayConversion.h"

#include <array>

#include <gtest/gtest.h>

namespace Rowmill {
namespace {

TEST(ArrayConversion, TextToBytesOneBytePerUnitOrEmpty) {
  const TArrayOfAnsiStrings Bytes =
      UCArrayToAnsiArray(TArrayOfUnicodeStrings{u"Gr\u00fc\u00dfe", u"\u20ac5", u""});
  ASSERT_EQ(Bytes.Length(), 3);
  EXPECT_EQ(Bytes[0], (AnsiString{0x47, 0x72, 0xFC, 0xDF, 0x65}));
  EXPECT_TRUE(Bytes[1].IsEmpty());
  EXPECT_TRUE(Bytes[2].IsEmpty());

  const std::array<std::u16string, 2> Open{u"a", u"b"};
  EXPECT_EQ(UCArrayToAnsiArray(std::span(Open).first(1)), (TArrayOfAnsiStrings{AnsiString("a")}));
}

TEST(ArrayConversion, BytesToTextOneUnitPerByte) {
  // The explicit length 2 keeps the leading zero unit, at which a plain literal would end.
  EXPECT_EQ(AnsiArrayToUCArray(TArrayOfAnsiStrings{AnsiString{0xE9}, AnsiString{0x00, 0x41}}),
            (TArrayOfUnicodeStrings{u"\u00e9", std::u16string(u"\0A", 2)}));
  EXPECT_TRUE(AnsiArrayToUCArray(TArrayOfAnsiStrings()).IsEmpty());
}

TEST(ArrayConversion, GridsConvertRowByRowKeepingTheirShape) {
  const TTwoDArrayOfUnicodeString Texts{{u"a", u"\u0100"}, {}, {u"b"}};
  const TTwoDArrayOfAnsiString Bytes = UCArrayToAnsiArray(Texts);
  EXPECT_EQ(Bytes,
            (TTwoDArrayOfAnsiString{{AnsiString("a"), AnsiString()}, {}, {AnsiString("b")}}));
  // The round trip is lossy: U+0100 became an empty byte string and comes back as empty text.
  EXPECT_EQ(AnsiArrayToUCArray(Bytes), (TTwoDArrayOfUnicodeString{{u"a", u""}, {}, {u"b"}}));
}

}  // namespace
}  // namespace Rowmill
