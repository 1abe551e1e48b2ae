// Transfers of byte strings and cursors to and from streams, and the byte line format.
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
#include <cstdint>

#include "Bytewell/AnsiString.h"
#include "Bytewell/PAnsiChar.h"
#include "Platform/TStream.h"

namespace Bytewell {

namespace {

// 256: the longest piece of a line one call of the line reader returns.
constexpr std::int64_t MaxLinePiece = 256;

// 1 MiB: the most memory ReadBytesFrmStrm takes ahead of the bytes it has been given.
constexpr std::int64_t MaxReadPiece = 1 << 20;

bool IsLineEnd(Byte B) { return B == 10 || B == 13 || B == 138 || B == 141; }

}  // namespace

std::int64_t AnsiString::ReadBytesFrmStrm(Platform::TStream* Stream, int N) {
  SetStrLength(0);
  if (Stream == nullptr || N < 1) return 0;
  // N often is a length read from a file or a frame, which may be damaged: the string grows
  // with the bytes the stream really delivers, a piece at a time, instead of taking N bytes of
  // memory up front. The first short read ends it, as a single read of N bytes would.
  std::int64_t Total = 0;
  while (Total < N) {
    const std::int64_t Want = std::min<std::int64_t>(N - Total, MaxReadPiece);
    SetStrLength(static_cast<int>(Total + Want));
    const std::int64_t Got = std::max<std::int64_t>(Stream->Read(Pointer() + Total, Want), 0);
    Total += Got;
    if (Got < Want) break;
  }
  SetStrLength(static_cast<int>(Total));
  return Total;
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
  bool Have = Stream.Read(&B, 1) == 1;
  while (Have && !IsLineEnd(B) && Stored < N) {
    Line[Stored++] = B;
    Have = Stream.Read(&B, 1) == 1;
  }
  *this = AnsiString(std::string_view(reinterpret_cast<const char*>(Line), Stored));
  while (Have && IsLineEnd(B)) Have = Stream.Read(&B, 1) == 1;
  // A byte read and not taken belongs to the next call: the first byte of the next line, or
  // the 257th of a long one. It is given back also when it was the stream's last byte;
  // deciding by "position below the size" instead would drop a last line of one byte.
  if (Have) Stream.Seek(-1, Platform::soCurrent);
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

int PAnsiChar::WriteBytesToStrm(Platform::TStream& Stream, int Count) const {
  if (!FTempAnsiString.IsEmpty() &&
      reinterpret_cast<std::uintptr_t>(FData) <
          reinterpret_cast<std::uintptr_t>(FTempAnsiString.Pointer())) {
    return 0;
  }
  int N = Count < 0 ? GetLength() : Count;
  // Never past the kept buffer's terminator.
  N = static_cast<int>(std::min<std::int64_t>(N, Reach()));
  if (N < 1) return 0;
  return static_cast<int>(Stream.Write(FData, N));
}

}  // namespace Bytewell
