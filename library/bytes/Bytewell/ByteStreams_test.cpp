// Transfers of byte strings and cursors to and from streams and memory, and the byte line
// format, byte for byte.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"

namespace Bytewell {
namespace {

using Platform::TMemoryStream;

// Gives everything in the stream from its start, wherever the position is; Size() is not const,
// hence the cast.
std::string Content(const TMemoryStream& Stream) {
  return std::string(reinterpret_cast<const char*>(Stream.Memory()),
                     static_cast<std::size_t>(const_cast<TMemoryStream&>(Stream).Size()));
}

// Goes back to the start, as a read straight after the write would find nothing.
void Fill(TMemoryStream& Stream, const std::string& Bytes) {
  Stream.Write(Bytes.data(), static_cast<std::int64_t>(Bytes.size()));
  Stream.SetPosition(0);
}

TEST(ByteStreams, LineWriterEndsLinesWithLfThenCr) {
  struct Case {
    std::string Line, Written;
  };
  // 0x8D is 141 and 0x8A is 138, line ends like 13 and 10, so those lines stay as they are. The
  // last case needs explicit lengths because of its zero, which is content and gets 10, 13 behind
  // it.
  for (const Case& C : {Case{"abc", "abc\n\r"}, Case{"abc\r", "abc\r"}, Case{"abc\x8D", "abc\x8D"},
                        Case{"", "\n\r"}, Case{"a\n", "a\n"}, Case{"\x8A", "\x8A"},
                        Case{std::string("a\0", 2), std::string("a\0\n\r", 4)}}) {
    TMemoryStream Stream;
    const int Count = AnsiString(C.Line).WriteLineToStream(Stream);
    EXPECT_EQ(Content(Stream), C.Written);
    EXPECT_EQ(Count, static_cast<int>(C.Written.size()));
  }
}

TEST(ByteStreams, LineWriterWritesAtTheCurrentPosition) {
  TMemoryStream Stream;
  AnsiString("one").WriteLineToStream(Stream);
  AnsiString("two").WriteLineToStream(Stream);
  EXPECT_EQ(Content(Stream), "one\n\rtwo\n\r");
}

TEST(ByteStreams, LineReaderTakesAnyRunOfLineEndsAsOne) {
  TMemoryStream Stream;
  // The line ends fill 3 to 6. The reader must read the t at 7 to see that the run is over, then
  // steps back one byte for the next call.
  Fill(Stream, "one\r\n\r\ntwo");
  AnsiString Line = "stale";
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, "one");
  EXPECT_EQ(Stream.Position(), 7);  // on the t of two
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, "two");
  EXPECT_EQ(Stream.Position(), Stream.Size());
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, "");
}

TEST(ByteStreams, LineReaderOnALeadingLineEndGivesAnEmptyLineFirst) {
  TMemoryStream Stream;
  // The first byte already is a line end: the loop stores nothing, the run is skipped and the x
  // waits for the second call.
  Fill(Stream, "\r\nx");
  AnsiString Line;
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, "");
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, "x");
}

TEST(ByteStreams, LineReaderKeepsALastLineOfOneByte) {
  TMemoryStream Stream;
  Fill(Stream, "one\r\nx");
  AnsiString Line;
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, "one");
  EXPECT_EQ(Stream.Position(), 5);
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, "x");
  EXPECT_EQ(Stream.Position(), 6);
}

TEST(ByteStreams, LineReaderKeepsThe257thByteAtTheEnd) {
  TMemoryStream Stream;
  // The loop reads the b before it finds 256 bytes stored; the b must be given back although the
  // stream is at its end.
  Fill(Stream, std::string(256, 'a') + "b");
  AnsiString Line;
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line.GetLength(), 256);
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, "b");
  EXPECT_EQ(Stream.Position(), Stream.Size());
}

TEST(ByteStreams, LineReaderReturnsLongLinesInPiecesOf256) {
  TMemoryStream Stream;
  Fill(Stream, std::string(256, 'a') + std::string(44, 'b'));
  AnsiString Line;
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, AnsiString(std::string(256, 'a')));
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, AnsiString(std::string(44, 'b')));
  EXPECT_EQ(Stream.Position(), 300);
}

TEST(ByteStreams, LineReaderOnALineOfExactly256Bytes) {
  TMemoryStream Stream;
  // The byte read after the 256th is the 13, so this same call skips the line end, up to 258;
  // otherwise the next call would return an empty line.
  Fill(Stream, std::string(256, 'a') + "\r\nnext\n\r");
  AnsiString Line;
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line.GetLength(), 256);
  EXPECT_EQ(Stream.Position(), 258);
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, "next");
  EXPECT_EQ(Stream.Position(), Stream.Size());
}

TEST(ByteStreams, LineReaderStopsAtHighBitLineEnds) {
  TMemoryStream Stream;
  // The literals are split because c, d, e and f are hex digits and would be taken into the
  // escapes before them.
  Fill(Stream,
       "ab\x8A"
       "cd\x8D"
       "ef");
  AnsiString Line;
  for (const char* Expected : {"ab", "cd", "ef"}) {
    Line.ReadOneLineFrmStrm(Stream);
    EXPECT_EQ(Line, Expected);
  }
}

TEST(ByteStreams, LinesWrittenReadBack) {
  TMemoryStream Stream;
  for (const char* Text : {"first", "", "third"}) AnsiString(Text).WriteLineToStream(Stream);
  Stream.SetPosition(0);
  AnsiString Line;
  Line.ReadOneLineFrmStrm(Stream);
  EXPECT_EQ(Line, "first");
  Line.ReadOneLineFrmStrm(Stream);  // the empty line is swallowed by the run of line ends
  EXPECT_EQ(Line, "third");
  EXPECT_EQ(Stream.Position(), Stream.Size());
}

TEST(ByteStreams, ReadBytesReportsShortReads) {
  TMemoryStream Stream;
  Fill(Stream, "abcdef");
  Stream.SetPosition(2);
  AnsiString S;
  EXPECT_EQ(S.ReadBytesFrmStrm(&Stream, 10), 4);
  EXPECT_EQ(S, "cdef");
  Stream.SetPosition(0);
  // A count of 0 and a null stream both empty the string and leave the position at 0, from where
  // the last read takes "abc".
  EXPECT_EQ(S.ReadBytesFrmStrm(&Stream, 0), 0);
  EXPECT_TRUE(S.IsEmpty());
  S = "x";
  EXPECT_EQ(S.ReadBytesFrmStrm(nullptr, 3), 0);
  EXPECT_TRUE(S.IsEmpty());
  EXPECT_EQ(S.ReadBytesFrmStrm(&Stream, 3), 3);
  EXPECT_EQ(S, "abc");
}

// A count read from a damaged file may be far beyond what the stream holds: the result is what
// is there, byte for byte, also across the pieces in which long reads are taken.
TEST(ByteStreams, ReadBytesTakesWhatTheStreamHoldsWhateverTheCount) {
  // 2621447 bytes: two full pieces of 1048576 and a rest of 524295.
  std::string Bytes((5 << 20) / 2 + 7, '\0');
  // I * 13 alone repeats every 256 bytes and would look the same one piece further on; with I /
  // 4099 added, byte 0 is 0 and byte 1048576 is 255.
  for (std::size_t I = 0; I < Bytes.size(); ++I) Bytes[I] = static_cast<char>(I * 13 + I / 4099);
  TMemoryStream Stream;
  Fill(Stream, Bytes);
  AnsiString S;
  // The first count ends on a short read, the second when the count is met, and the third takes
  // exactly one piece.
  for (int N : {0x7FFFFFFF, static_cast<int>(Bytes.size()), 1 << 20}) {
    SCOPED_TRACE(N);
    Stream.SetPosition(0);
    const std::int64_t Expected = std::min<std::int64_t>(N, Bytes.size());
    EXPECT_EQ(S.ReadBytesFrmStrm(&Stream, N), Expected);
    EXPECT_EQ(S.View(), std::string_view(Bytes).substr(0, static_cast<std::size_t>(Expected)));
    EXPECT_EQ(S.Pointer()[Expected], 0);
    EXPECT_EQ(Stream.Position(), Expected);
  }
}

TEST(ByteStreams, ReadBytesGivesTheStringItsOwnArray) {
  TMemoryStream Stream;
  Fill(Stream, "new");
  AnsiString S = "old";
  const AnsiString Copy = S;
  // The read first sets the length to 0, which parts S from the array that Copy holds, before any
  // byte comes in.
  S.ReadBytesFrmStrm(&Stream, 3);
  EXPECT_EQ(S, "new");
  EXPECT_EQ(Copy, "old");
}

TEST(ByteStreams, WriteBytesTable) {
  const AnsiString S = "abcdef";
  struct Case {
    int Count, Offset, Result;
    const char* Written;
  };
  // A Count below 1 or beyond the rest means up to the end. Offset 6, the length, is allowed and
  // gives 0; 7 and -1 give -1 and write nothing.
  for (const Case& C :
       {Case{3, 2, 3, "cde"}, Case{0, 2, 4, "cdef"}, Case{10, 2, 4, "cdef"},
        Case{-1, 0, 6, "abcdef"}, Case{1, 6, 0, ""}, Case{1, 7, -1, ""}, Case{1, -1, -1, ""}}) {
    TMemoryStream Stream;
    EXPECT_EQ(S.WriteBytesToStrm(Stream, C.Count, C.Offset), C.Result);
    EXPECT_EQ(Content(Stream), C.Written);
    std::vector<char> Memory(8, '#');
    EXPECT_EQ(S.CopyBytesToMemory(Memory.data(), C.Count, C.Offset), C.Result);
    EXPECT_EQ(std::string(Memory.data(), std::string(C.Written).size()), C.Written);
    EXPECT_EQ(Memory[std::string(C.Written).size()], '#');
  }
}

TEST(ByteStreams, CopyBytesFromMemoryHonoursTheLimit) {
  const std::string Big(200001, 'x');
  AnsiString S;
  S.CopyBytesFromMemory(Big.data(), 200000);
  EXPECT_EQ(S.GetLength(), 200000);
  try {
    S.CopyBytesFromMemory(Big.data(), 200001);
    ADD_FAILURE();
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), "CopyMemory Length exceeeded 200001");
  }
  S = "abc";
  try {
    S.CopyBytesFromMemory(Big.data(), -2);
    ADD_FAILURE();
  } catch (const Platform::Exception& E) {
    // -2 taken as an unsigned 32-bit number is 4294967296 - 2, far above the limit.
    EXPECT_EQ(E.Message(), "CopyMemory Length exceeeded 4294967294");
  }
  // The string is emptied even though the call raised, unlike UnicodeAsAnsi, which leaves it as it
  // was.
  EXPECT_TRUE(S.IsEmpty());
  S.CopyBytesFromMemory(Big.data(), 0);
  EXPECT_TRUE(S.IsEmpty());
}

TEST(ByteStreams, CursorWritesFromItsPosition) {
  // The AnsiString is gone after this line; the cursor keeps the buffer itself.
  const PAnsiChar P = AnsiString("abc");
  TMemoryStream Stream;
  EXPECT_EQ((P + 1).WriteBytesToStrm(Stream, -1), 2);
  EXPECT_EQ(Content(Stream), "bc");
  TMemoryStream Two;
  EXPECT_EQ(P.WriteBytesToStrm(Two, 2), 2);
  EXPECT_EQ(Content(Two), "ab");
  TMemoryStream None;
  EXPECT_EQ((P - 1).WriteBytesToStrm(None, 2), 0);  // before its buffer
  EXPECT_EQ(P.WriteBytesToStrm(None, 0), 0);
  EXPECT_EQ(PAnsiChar().WriteBytesToStrm(None, -1), 0);
  // 100 is cut to 4, the three bytes and the terminator, so the zero is written too.
  EXPECT_EQ(P.WriteBytesToStrm(None, 100), 4);  // never past the buffer's terminator
  EXPECT_EQ(Content(None), std::string("abc\0", 4));
}

}  // namespace
}  // namespace Bytewell
