#pragma once
// Memory clearing and copying under the names the engine's remote transaction layer calls.
// Both refuse more than 200000 bytes in one call, with their own message, before touching
// anything. Pure functions; any thread.

#include <cstdint>

namespace Hostshim {

// 200000 bytes: the largest move a transaction frame needs; a larger count is a length read
// wrongly from somewhere, and refusing it beats clearing or copying past a buffer.
inline constexpr std::uint32_t MaxMemoryCallLength = 200000;

// Writes Length bytes 0 from Destination. Raises Platform::Exception
// "ZeroMemory Length exceeeded <Length>" above the limit (a negative count arrives as its
// unsigned 32-bit value and is above it).
void ZeroMemory(void* Destination, std::uint32_t Length);

// Copies Length bytes from Source to Destination one at a time, first to last (so overlapping
// areas are copied in that forward order). Raises Platform::Exception
// "CopyMemory Length exceeded <Length>" above the limit.
void CopyMemory(void* Destination, const void* Source, std::uint32_t Length);

}  // namespace Hostshim
