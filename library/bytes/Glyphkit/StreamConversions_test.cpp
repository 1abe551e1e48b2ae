/*
 * Checks the two stream readers against a memory stream: how they convert, how far they move the
 * position, and what they return when the stream holds less than was asked. Calls within a test
 * build on each other, since each read starts where the last one stopped.
 */
#include "Glyphkit/StreamConversions.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/TMemoryStream.h"

namespace Glyphkit {
namespace {

// Rewinds after writing, because the readers start at the current position.
void Fill(Platform::TMemoryStream& Stream, const std::string& Bytes) {
  Stream.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  Stream.SetPosition(0);
}

TEST(StreamConversions, ExpandsTheBytesReadAndStopsWhereTheStreamEnds) {
  Platform::TMemoryStream Stream;
  // The literal is split because "c" and "d" are hexadecimal digits and would otherwise join the
  // \xE9 escape.
  Fill(Stream,
       "ab\xE9"
       "cd");
  EXPECT_EQ(ReadAnsiFrmStrmAndExpandToUniCode(&Stream, 3), u"ab\x00E9");
  EXPECT_EQ(Stream.Position(), 3);
  EXPECT_EQ(ReadAnsiFrmStrmAndExpandToUniCode(&Stream, 10), u"cd");  // sized by what was read
  EXPECT_EQ(ReadAnsiFrmStrmAndExpandToUniCode(&Stream, 10), u"");
}

TEST(StreamConversions, NothingIsReadForNoCountOrNoStream) {
  Platform::TMemoryStream Stream;
  Fill(Stream, "abc");
  EXPECT_EQ(ReadAnsiFrmStrmAndExpandToUniCode(&Stream, 0), u"");
  EXPECT_EQ(ReadAnsiFrmStrmAndExpandToUniCode(&Stream, -4), u"");
  EXPECT_TRUE(ReadUnicodeFrmStrmAndCompressToAnsi(&Stream, 0).IsEmpty());
  EXPECT_EQ(Stream.Position(), 0);
  EXPECT_EQ(ReadAnsiFrmStrmAndExpandToUniCode(nullptr, 5), u"");
  EXPECT_TRUE(ReadUnicodeFrmStrmAndCompressToAnsi(nullptr, 5).IsEmpty());
}

TEST(StreamConversions, CompressesCodeUnitsLowByteFirst) {
  Platform::TMemoryStream Stream;
  // The length 8 is given because the first zero byte would otherwise end the text.
  Fill(Stream, std::string("a\0\xE9\0\xAC\x20z\0", 8));
  EXPECT_EQ(ReadUnicodeFrmStrmAndCompressToAnsi(&Stream, 2).ToStdString(), "a\xE9");
  EXPECT_TRUE(ReadUnicodeFrmStrmAndCompressToAnsi(&Stream, 1).IsEmpty());  // the euro sign
  EXPECT_EQ(ReadUnicodeFrmStrmAndCompressToAnsi(&Stream, 5).ToStdString(), "z");
}

TEST(StreamConversions, AWildStoredLengthReadsOnlyWhatIsThere) {
  Platform::TMemoryStream Stream;
  Fill(Stream, std::string("x\0y", 3));
  // The count doubles to 4294967294 bytes, yet three arrive: "x" and its zero make one code unit,
  // and the odd "y" is dropped.
  EXPECT_EQ(ReadUnicodeFrmStrmAndCompressToAnsi(&Stream, 0x7FFFFFFF).ToStdString(), "x");
  Stream.SetPosition(0);
  EXPECT_EQ(ReadAnsiFrmStrmAndExpandToUniCode(&Stream, 0x7FFFFFFF), std::u16string(u"x\0y", 3));
}

}  // namespace
}  // namespace Glyphkit
