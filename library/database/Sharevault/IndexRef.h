#pragma once
// The 36 supplementary index slots of a database, idx0..idx9 then idxA..idxZ, and a set of
// them. The slot's character is the last character of its file's extension (".VX7", ".VXQ").

#include <bitset>
#include <cstdint>

namespace Sharevault {

// clang-format off
enum TIndexRef : std::uint8_t {
  idx0, idx1, idx2, idx3, idx4, idx5, idx6, idx7, idx8, idx9,
  idxA, idxB, idxC, idxD, idxE, idxF, idxG, idxH, idxI, idxJ, idxK, idxL, idxM,
  idxN, idxO, idxP, idxQ, idxR, idxS, idxT, idxU, idxV, idxW, idxX, idxY, idxZ
};
// clang-format on

inline constexpr int IndexRefCount = 36;

// A set of slots; bit i stands for TIndexRef(i).
using TIndexRefSet = std::bitset<IndexRefCount>;

}  // namespace Sharevault
