#pragma once
// Reading a stored string's characters from a stream and converting them on the way: byte
// text widened to UTF-16, UTF-16 text (low byte first) narrowed to bytes.
//
// A count comes from a length stored in the file, and a damaged file can store any length:
// the readers never trust it beyond the bytes the stream really delivers. The result is sized
// by what was read, and memory grows with the bytes read rather than with the count asked.
// Stream errors pass through unchanged. The stream belongs to the caller for the call.

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"
#include "Platform/TStream.h"

namespace Glyphkit {

using Bytewell::AnsiString;
using Platform::UnicodeString;

// Reads up to N bytes and widens them, one code unit per byte. Empty for a nil stream or N
// below 1 (nothing is read then).
UnicodeString ReadAnsiFrmStrmAndExpandToUniCode(Platform::TStream* Stream, int N);

// Reads up to N code units (2 x N bytes, low byte first) and narrows them with
// CompressedUnicode: empty when one is 256 or more. A last odd byte of a short read is no
// whole code unit and is dropped. Empty for a nil stream or N below 1.
AnsiString ReadUnicodeFrmStrmAndCompressToAnsi(Platform::TStream* Stream, int N);

}  // namespace Glyphkit
