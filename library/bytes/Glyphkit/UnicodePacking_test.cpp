#include "Glyphkit/UnicodePacking.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/TStringList.h"

namespace Glyphkit {
namespace {

// Packed form byte for byte: low byte first, two bytes per code unit.
TEST(UnicodePacking, PacksTwoBytesPerCodeUnitLowByteFirst) {
  EXPECT_EQ(UnicodeAsAnsi(u"A\x20AC").ToStdString(), std::string("A\0\xAC\x20", 4));
  EXPECT_EQ(UnicodeAsAnsi(u"\xD83D\xDE00").ToStdString(), std::string("\x3D\xD8\x00\xDE", 4));
  EXPECT_TRUE(UnicodeAsAnsi(u"").IsEmpty());
  EXPECT_EQ(AnsiAsUnicode(AnsiString{65, 0, 172, 32}), u"A\x20AC");
  EXPECT_EQ(AnsiAsUnicode(AnsiString{65, 0, 66}), u"AB");  // odd last byte: high byte 0
  EXPECT_EQ(AnsiAsUnicode(AnsiString{0xFF}), u"\x00FF");
  EXPECT_EQ(AnsiAsUnicode(AnsiString()), u"");
}

TEST(UnicodePacking, AnyTextRoundTrips) {
  std::u16string Text;
  for (int C = 0; C < 0x10000; C += 97) Text.push_back(static_cast<char16_t>(C));
  Text += u'\xFFFF';
  Text.push_back(u'\0');
  EXPECT_EQ(AnsiAsUnicode(UnicodeAsAnsi(Text)), Text);
}

TEST(UnicodePacking, RecoversPackedListItemsWithTheirObjects) {
  Platform::TStringList Source;
  Platform::TStringList Dest;
  Platform::TObject Marker;
  // "A\0B\0" as one code unit per byte: the packed form of "AB".
  Source.AddObject(std::u16string(u"A\0B\0", 4), &Marker);
  Source.AddObject(u"C", nullptr);
  Source.AddObject(u"\x20AC", nullptr);  // cannot be narrowed: nothing to unpack
  RecoverAnsiAsUnicodeListToUnicodeList(Source, Dest);
  ASSERT_EQ(Dest.Count(), 3);
  EXPECT_EQ(Dest.Strings(0), u"AB");
  EXPECT_EQ(Dest.Objects(0), &Marker);
  EXPECT_EQ(Dest.Strings(1), u"C");
  EXPECT_EQ(Dest.Strings(2), u"");
}

}  // namespace
}  // namespace Glyphkit
