#pragma once
// The data blocks of a database's data file (.VDB), after its 8-byte object-file header:
//
//   offset in block  size      content
//   0                4         marker AA AA AA AA (OneOHWord)
//   4                4         Int32 0
//   8                4         Int32 block length L = payload size + 16
//   12               4         Int32 object number of the owner; 0 = a free block
//   16               L - 16    payload: the object stream, then filler to the end
//
// All little-endian. A record's FileOffset is the payload offset (block start + 16). Payloads
// come in 13 sizes (SizeBlks); a block never changes its length and never leaves the file. A
// new payload is filled with 67 'A' bytes and zeros after them. Offsets stay below 2^31.

#include <array>
#include <cstdint>

namespace Sharevault {

inline constexpr std::uint32_t OneOHWord = 0xAAAAAAAA;
inline constexpr int BlockHeaderSize = 16;
inline constexpr std::array<std::uint32_t, 13> SizeBlks = {
    30, 100, 300, 1000, 3000, 10000, 30000, 100000, 300000, 1000000, 3000000, 10000000, 30000000};
// The filler: this many 'A' bytes at the start of a new payload, zeros after them.
inline constexpr std::uint32_t FillerLetters = 67;
// The data file never grows to this size: its offsets are handled as signed 32-bit values.
inline constexpr std::int64_t DataFileLimit = 2147483647;

// Whether a block length word is one of the 13 valid lengths.
bool IsAValidAllocationBlk(std::uint32_t ATestSize);
// The payload size for a stream of StreamSize bytes: 0 for 0, else the first size that holds
// it; -1 when none does.
std::int64_t PayloadSizeFor(std::int64_t StreamSize);

}  // namespace Sharevault
