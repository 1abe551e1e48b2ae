// The byte string's transfers to and from streams, and the byte line format.
//
// Byte line format (text streams and logs):
//
//   line      := content line-end+
//   content   := any bytes other than the line-end bytes
//   line-end  := 10 (LF) | 13 (CR) | 138 | 141   (LF and CR with the high bit set)
//
//   The writer ends every line with the two bytes 10, 13: LF FIRST, THEN CR, the reverse of
//   the usual CR LF. A line whose last byte already is a line-end byte is written as it is;
//   an empty line is written as 10, 13.
//   The reader takes any run of line-end bytes as one line end (so empty lines between lines
//   are never returned) and returns at most 256 content bytes per call: a longer line comes
//   back in pieces of 256. It reads one byte at a time and seeks back at most one byte.

#include <algorithm>

#include "Bytewell/AnsiString.h"
#include "Platform/TStream.h"

namespace Bytewell {

namespace {

// 256: the longest piece of a line one call of the line reader returns.
constexpr std::int64_t MaxLinePiece = 256;

bool IsLineEnd(Byte B) { return B == 10 || B == 13 || B == 138 || B == 141; }

}  // namespace

std::int64_t AnsiString::ReadBytesFrmStrm(Platform::TStream* Stream, int N) {
  SetStrLength(0);
  if (Stream == nullptr || N < 1) return 0;
  SetStrLength(N);
  const std::int64_t Got = Stream->Read(Pointer(), N);
  if (Got < N) SetStrLength(static_cast<int>(std::max<std::int64_t>(Got, 0)));
  return Got;
}

void AnsiString::ReadOneLineFrmStrm(Platform::TStream& Stream) {
  SetStrLength(0);
  const std::int64_t Start = Stream.Position();
  const std::int64_t Size = Stream.Seek(0, Platform::soEnd);
  Stream.Seek(Start, Platform::soBeginning);
  const std::int64_t N = std::min(Size - Start, MaxLinePiece);
  if (N <= 0) return;

  Byte Line[MaxLinePiece];
  int Stored = 0;
  Byte B = 0;
  Stream.Read(&B, 1);
  while (!IsLineEnd(B) && Stored < N) {
    Line[Stored++] = B;
    // At the end of the stream the read fails and B keeps its value; the count ends the loop.
    Stream.Read(&B, 1);
  }
  *this = AnsiString(std::string_view(reinterpret_cast<const char*>(Line), Stored));
  while (IsLineEnd(B) && Stream.Position() < Size) Stream.Read(&B, 1);
  // The byte just read belongs to the next line (or is the 257th of a long one).
  if (Stream.Position() < Size) Stream.Seek(-1, Platform::soCurrent);
}

int AnsiString::WriteBytesToStrm(Platform::TStream& Stream, int Count, int Offset) const {
  const int Length = GetLength();
  if (Offset < 0 || Offset > Length) return -1;
  int Available = Length - Offset;
  if (Count >= 1 && Count < Available) Available = Count;
  if (Available == 0) return 0;
  return static_cast<int>(Stream.Write(Pointer() + Offset, Available));
}

int AnsiString::WriteLineToStream(Platform::TStream& Stream) const {
  if (!IsEmpty() && IsLineEnd(GetData(LastChar()))) return WriteBytesToStrm(Stream, 0, 0);
  const AnsiString Line = *this + Byte{10} + Byte{13};
  return Line.WriteBytesToStrm(Stream, 0, 0);
}

}  // namespace Bytewell
