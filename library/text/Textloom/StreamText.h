#pragma once
// Byte text to and from streams: a whole stream (or its last bytes) as a byte string, a byte
// string written over the start of a stream, and line input and output in the byte line format
// (bytes, then LF CR; on reading any run of the bytes 10, 13, 138 and 141 ends a line; see
// Bytewell's ReadOneLineFrmStrm).
//
// The routines keep no state; a stream is used by one thread at a time. Stream errors pass
// through unchanged. Only StringAsStrm accepts a missing (nullptr) stream.

#include "Bytewell/AnsiString.h"
#include "Platform/TStream.h"

namespace Textloom {

using Bytewell::AnsiString;

// 20000000 bytes: the most any routine here reads into one byte string, so that a damaged or
// unexpected stream cannot make it claim unbounded memory.
inline constexpr std::int64_t StreamAsStringLimit = 20000000;

// The whole stream, read from its start; the stream is left at its end. A stream of more than
// StreamAsStringLimit bytes raises Platform::Exception "StreamAsString 20 Meg Limit".
AnsiString StreamAsString(Platform::TStream& Stream);

// The last MaxLength bytes of the stream, or the whole stream (through StreamAsString) when it
// is shorter than MaxLength; empty for a MaxLength below 1. Raises "StreamAsString 20 Meg Limit"
// when both MaxLength and the stream's size exceed the limit. Unused is taken and ignored.
AnsiString StreamAsStringLimitLen(Platform::TStream& Stream, int MaxLength, int Unused);

// Writes the bytes of Text over the stream from position 0. The stream is not truncated: what
// it held beyond Text's length stays. A nullptr stream: nothing happens.
void StringAsStrm(const AnsiString& Text, Platform::TStream* Stream);

// The next line from the stream's position (at most 256 bytes a call), without its line end.
AnsiString ReadLineFrmStream(Platform::TStream& Stream);

// Appends Line at the end of the stream, followed by LF CR unless it already ends with a
// line-end byte.
void WriteLineToStream(Platform::TStream& Stream, const AnsiString& Line);

}  // namespace Textloom
