/*
 * Joins the 32-bit halves of offset and length into 64-bit numbers and passes them, with the
 * handle cast back to a signed number, to the platform's range locks, whose answer is returned
 * unchanged.
 */
#include "Hostshim/FileLocks.h"

#include "Platform/RangeLock.h"

namespace Hostshim {
namespace {

// High is widened before the shift, because shifting a 32-bit value by 32 is undefined. Low 8 with
// High 1 gives 4294967304.
std::uint64_t Join(std::uint32_t Low, std::uint32_t High) {
  return std::uint64_t{High} << 32 | Low;
}

}  // namespace

bool LockFile(THandle File, std::uint32_t OffsetLow, std::uint32_t OffsetHigh,
              std::uint32_t LengthLow, std::uint32_t LengthHigh) {
  return Platform::TryLockRange(static_cast<std::intptr_t>(File), Join(OffsetLow, OffsetHigh),
                                Join(LengthLow, LengthHigh));
}

bool UnlockFile(THandle File, std::uint32_t OffsetLow, std::uint32_t OffsetHigh,
                std::uint32_t LengthLow, std::uint32_t LengthHigh) {
  return Platform::UnlockRange(static_cast<std::intptr_t>(File), Join(OffsetLow, OffsetHigh),
                               Join(LengthLow, LengthHigh));
}

bool CloseHandle(THandle) { return true; }

}  // namespace Hostshim
