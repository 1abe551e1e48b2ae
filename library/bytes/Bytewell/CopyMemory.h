#pragma once
// The bounded memory copy of the byte string layer. Every byte-string operation that moves
// bytes to or from raw memory goes through it and so shares its limit.
//
// Throws Platform::Exception "CopyMemory Length exceeeded <Count>" for a count above the limit;
// nothing is copied then. A negative count passed in arrives as its unsigned 32-bit value and
// so is above the limit as well.

#include <cstdint>

namespace Bytewell {

// 200000 bytes: no single byte-string move of this system is larger; a bigger count means a
// wrong length read from somewhere, and stopping there is better than copying garbage.
inline constexpr std::uint32_t MaxCopyMemoryCount = 200000;

// Copies Count bytes from Source to Dest, from the first byte to the last (so overlapping
// areas are copied in that forward order). Dest must hold room for Count bytes.
void CopyMemory(void* Dest, const void* Source, std::uint32_t Count);

}  // namespace Bytewell
