/*
 * Moves byte text between streams and byte strings: each routine positions the stream where
 * needed, then leaves the transfer to AnsiString. ReadLineFrmStream alone starts from the stream's
 * current position, so repeated calls walk through the lines, while a WriteLineToStream in between
 * moves that position to the end.
 */
#include "Textloom/StreamText.h"

#include "Platform/Exception.h"

namespace Textloom {
namespace {

[[noreturn]] void RaiseTooLarge() { throw Platform::Exception("StreamAsString 20 Meg Limit"); }

}  // namespace

AnsiString StreamAsString(Platform::TStream& Stream) {
  const std::int64_t Size = Stream.Size();
  if (Size > StreamAsStringLimit) RaiseTooLarge();
  Stream.Seek(0, Platform::soBeginning);
  AnsiString Result;
  // The limit check above keeps Size within the range of int, so this cast loses nothing.
  Result.ReadBytesFrmStrm(&Stream, static_cast<int>(Size));
  return Result;
}

AnsiString StreamAsStringLimitLen(Platform::TStream& Stream, int MaxLength, int /*Unused*/) {
  const std::int64_t Size = Stream.Seek(0, Platform::soEnd);
  if (MaxLength > StreamAsStringLimit && Size > StreamAsStringLimit) RaiseTooLarge();
  if (Size >= MaxLength) {
    // Tested before the seek, because a negative MaxLength would turn into an offset past the end.
    if (MaxLength < 1) return AnsiString();
    Stream.Seek(-static_cast<std::int64_t>(MaxLength), Platform::soEnd);
    AnsiString Result;
    Result.ReadBytesFrmStrm(&Stream, MaxLength);
    return Result;
  }
  // Reached only when Size is below MaxLength; StreamAsString rewinds by itself, so the seek to
  // the end does no harm.
  return StreamAsString(Stream);
}

void StringAsStrm(const AnsiString& Text, Platform::TStream* Stream) {
  if (Stream == nullptr) return;
  Stream->Seek(0, Platform::soBeginning);
  Text.WriteBytesToStrm(*Stream, 0, 0);
}

AnsiString ReadLineFrmStream(Platform::TStream& Stream) {
  AnsiString Line;
  Line.ReadOneLineFrmStrm(Stream);
  return Line;
}

void WriteLineToStream(Platform::TStream& Stream, const AnsiString& Line) {
  Stream.Seek(0, Platform::soEnd);
  Line.WriteLineToStream(Stream);
}

}  // namespace Textloom
