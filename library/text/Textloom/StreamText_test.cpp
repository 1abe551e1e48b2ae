/*
 * Checks the stream text routines against memory streams, with Fill setting the bytes and Content
 * reading them all back whatever the position. Several tests first move the position somewhere
 * unhelpful, to prove that the routine under test seeks for itself.
 */
#include "Textloom/StreamText.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"

namespace Textloom {
namespace {

using Platform::TMemoryStream;

// Leaves the position behind the last byte written, so a test that reads from the start without a
// seeking routine has to set it back.
void Fill(TMemoryStream& Stream, const std::string& Bytes) {
  Stream.Clear();
  Stream.WriteBuffer(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
}

std::string Content(TMemoryStream& Stream) {
  return std::string(reinterpret_cast<const char*>(Stream.Memory()),
                     static_cast<std::size_t>(Stream.Size()));
}

TEST(StreamAsString, ReadsTheWholeStreamAndLeavesItAtTheEnd) {
  TMemoryStream Stream;
  // The explicit length 5 keeps the zero byte and what follows it; without it the string would end
  // after "ab".
  Fill(Stream, std::string("ab\0cd", 5));
  Stream.SetPosition(3);
  EXPECT_EQ(StreamAsString(Stream).ToStdString(), std::string("ab\0cd", 5));
  EXPECT_EQ(Stream.Position(), 5);

  TMemoryStream Empty;
  EXPECT_TRUE(StreamAsString(Empty).IsEmpty());
}

TEST(StreamAsString, RefusesStreamsAboveTwentyMillionBytes) {
  TMemoryStream Stream;
  Stream.SetSize(StreamAsStringLimit);
  // The limit itself is still allowed; one byte more is refused.
  EXPECT_EQ(StreamAsString(Stream).Length(), StreamAsStringLimit);
  Stream.SetSize(StreamAsStringLimit + 1);
  try {
    StreamAsString(Stream);
    FAIL();
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), "StreamAsString 20 Meg Limit");
  }
  // A short tail of a large stream is fine; a long limit on a large stream is not.
  EXPECT_EQ(StreamAsStringLimitLen(Stream, 4, 0).Length(), 4);
  // Both values must pass the limit to raise: the call above, with MaxLength 4, reads the same
  // stream without complaint.
  EXPECT_THROW(StreamAsStringLimitLen(Stream, StreamAsStringLimit + 1, 0), Platform::Exception);
}

TEST(StreamAsStringLimitLen, GivesTheLastBytesOrTheWholeStream) {
  TMemoryStream Stream;
  Fill(Stream, "0123456789");
  struct TCase {
    int MaxLength;
    std::string Expected;
  };
  // For 10 bytes, 4 seeks to position 6 and gives "6789"; 10 still takes the tail branch, and 11
  // falls through to StreamAsString.
  for (const TCase& Case : {TCase{4, "6789"}, TCase{10, "0123456789"}, TCase{11, "0123456789"},
                            TCase{0, ""}, TCase{-3, ""}}) {
    Stream.SetPosition(2);
    EXPECT_EQ(StreamAsStringLimitLen(Stream, Case.MaxLength, 99).ToStdString(), Case.Expected)
        << Case.MaxLength;
  }
}

TEST(StringAsStrm, OverwritesFromTheStartWithoutTruncating) {
  TMemoryStream Stream;
  Fill(Stream, "xyz");
  StringAsStrm(AnsiString("ab"), &Stream);
  // Two bytes over three leave the old "z" in place.
  EXPECT_EQ(Content(Stream), "abz");
  StringAsStrm(AnsiString("abcd"), &Stream);
  EXPECT_EQ(Content(Stream), "abcd");
  StringAsStrm(AnsiString("q"), nullptr);  // nothing happens
}

TEST(LineStreams, WriteAppendsTheLineFormatAndReadGivesTheLinesBack) {
  TMemoryStream Stream;
  Fill(Stream, "first\n");
  // Were the write to start here instead of at the end, "second" would overwrite "first".
  Stream.SetPosition(0);
  WriteLineToStream(Stream, AnsiString("second"));
  WriteLineToStream(Stream, AnsiString("third\r"));
  WriteLineToStream(Stream, AnsiString(""));
  // "third\r" already ends in a line-end byte and gets no LF CR; the empty line is written as LF
  // CR alone.
  EXPECT_EQ(Content(Stream), "first\nsecond\n\rthird\r\n\r");

  Stream.SetPosition(0);
  EXPECT_EQ(ReadLineFrmStream(Stream).ToStdString(), "first");
  EXPECT_EQ(ReadLineFrmStream(Stream).ToStdString(), "second");
  EXPECT_EQ(ReadLineFrmStream(Stream).ToStdString(), "third");
  // Reading "third" consumed the whole run CR LF CR, the written empty line included, so nothing
  // is left for this call.
  EXPECT_EQ(ReadLineFrmStream(Stream).ToStdString(), "");
  EXPECT_EQ(Stream.Position(), Stream.Size());
}

}  // namespace
}  // namespace Textloom
