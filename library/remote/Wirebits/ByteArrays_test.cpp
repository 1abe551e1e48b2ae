/*
 * Checks that the conversions between byte arrays, byte strings and UTF-16 text keep each byte and
 * its place, zero bytes and values above 0x7F included. The first two tests make the round trip
 * from opposite ends, one starting from strings and one from an array; the third pins the byte
 * layout of text, which is converted one way only.
 */
#include "Wirebits/ByteArrays.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace Wirebits {
namespace {

// The view carries its own length, so zero bytes in a case are kept instead of ending the string.
AnsiString RawBytes(std::string_view Bytes) { return AnsiString(Bytes); }

TEST(ByteArrays, ByteStringsSurviveTheRoundTripThroughAnArray) {
  std::string EveryByte;
  for (int B = 0; B < 256; ++B) EveryByte.push_back(static_cast<char>(B));
  const AnsiString Cases[] = {
      AnsiString(),
      RawBytes(std::string_view("\0", 1)),
      RawBytes(std::string_view("\0\0\0", 3)),
      AnsiString("plain text"),
      RawBytes(std::string_view("a\0b\xFF\x80", 5)),
      RawBytes(EveryByte),
  };
  for (const AnsiString& S : Cases) {
    const TBytes Bytes = ToBytesKV(S);
    ASSERT_EQ(Bytes.size(), static_cast<std::size_t>(S.Length()));
    for (int I = 0; I < S.Length(); ++I)
      EXPECT_EQ(Bytes[static_cast<std::size_t>(I)], static_cast<Bytewell::Byte>(S.View()[I]));
    EXPECT_EQ(BytesToAnsiStringKV(Bytes), S);
  }
}

TEST(ByteArrays, ArraysOfEveryByteValueBecomeByteStringsUnchanged) {
  TBytes Bytes;
  for (int B = 255; B >= 0; --B) Bytes.push_back(static_cast<Bytewell::Byte>(B));
  const AnsiString S = BytesToAnsiStringKV(Bytes);
  ASSERT_EQ(S.Length(), 256);
  EXPECT_EQ(ToBytesKV(S), Bytes);
  EXPECT_TRUE(BytesToAnsiStringKV(TBytes()).IsEmpty());
}

TEST(ByteArrays, TextGivesItsUtf16LittleEndianBytes) {
  struct Case {
    UnicodeString Text;
    TBytes Expected;
  };
  // U+1F600 needs two code units, D83D and DE00, hence the four bytes 3D D8 00 DE.
  const Case Cases[] = {
      {u"", {}},
      {u"A", {0x41, 0x00}},
      {u"Gr\u00FC\u00DF \u20AC",
       {0x47, 0x00, 0x72, 0x00, 0xFC, 0x00, 0xDF, 0x00, 0x20, 0x00, 0xAC, 0x20}},
      {u"\U0001F600", {0x3D, 0xD8, 0x00, 0xDE}},
      {UnicodeString(u"a\0b", 3), {0x61, 0x00, 0x00, 0x00, 0x62, 0x00}},
  };
  for (const Case& C : Cases) EXPECT_EQ(ToBytesKV(C.Text), C.Expected);
}

}  // namespace
}  // namespace Wirebits
