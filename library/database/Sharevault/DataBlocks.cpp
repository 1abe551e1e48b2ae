/*
 * Checks block length words and picks payload sizes, both by a linear search of SizeBlks.
 */
#include "Sharevault/DataBlocks.h"

namespace Sharevault {

bool IsAValidAllocationBlk(std::uint32_t ATestSize) {
  for (std::uint32_t Size : SizeBlks) {
    if (Size + BlockHeaderSize == ATestSize) return true;
  }
  return false;
}

std::int64_t PayloadSizeFor(std::int64_t StreamSize) {
  if (StreamSize <= 0) return 0;
  for (std::uint32_t Size : SizeBlks) {
    // The first match is the smallest only because SizeBlks ascends: 31 passes over 30 and gets
    // 100.
    if (Size >= StreamSize) return Size;
  }
  return -1;
}

}  // namespace Sharevault
