#pragma once
// PAnsiChrAsString: the bytes of a raw buffer as a byte string, reading no further than the
// buffer's capacity, which the caller states. Pure: any thread; raises nothing of its own.

#include <cstddef>

#include "Bytewell/AnsiString.h"

namespace Textloom {

using Bytewell::AnsiString;

// Length bytes from Pointer, never more than Capacity. A negative Length takes the bytes up to
// the first zero byte, looking at the Capacity bytes only: a buffer without a zero byte gives
// all of them, and nothing past its end is read. A nil Pointer, a Length of 0 or a Capacity
// of 0 give an empty text.
AnsiString PAnsiChrAsString(const void* Pointer, int Length, std::size_t Capacity);

}  // namespace Textloom
