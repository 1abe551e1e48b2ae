#pragma once
// RObjRef: one prime-index record, as it lies in the prime index file (.VIX).
//
//   offset  size  field       form
//   0       8     FileOffset  signed 64-bit: offset of the object's payload in the data
//                             file; 0 = no data (a new record or a deleted object)
//   8       8     LastWrite   IEEE 754 double (TDateTime) of the last write; 0 when new
//   16      2     Status      unsigned 16-bit status word; 0xFFFF = empty (deleted)
//   18      2     Padding     not interpreted; carried unchanged when a record is copied
//   20      4     LockID      unsigned 32-bit id of the open database holding the record
//                             lock; 0 = unlocked
// All little-endian. Record i of the file lies at byte i * 24 and describes object number i;
// record 0 is a placeholder of zeros.

#include <array>
#include <cstdint>

#include "Platform/DateTime.h"

namespace Sharevault {

inline constexpr int RObjRefSize = 24;
inline constexpr std::uint16_t EmptyRecordStatus = 0xFFFF;

struct RObjRef {
  std::int64_t FileOffset = 0;
  Platform::TDateTime LastWrite = 0;
  std::uint16_t Status = 0;
  std::uint16_t Padding = 0;
  std::uint32_t LockID = 0;

  bool operator==(const RObjRef&) const = default;
};

using TRObjRefBytes = std::array<std::uint8_t, RObjRefSize>;

TRObjRefBytes EncodeRObjRef(const RObjRef& Record);
// The LastWrite stamp of a write that replaces a record stamped Replaced: now, to the finest
// the double holds, and in any case later than Replaced. A save's check tells a write of
// another process only by a stamp that moved; two writes within one clock tick, or a clock
// that went back, must still leave different stamps, and a record never gets a stamp it had
// before.
Platform::TDateTime NewWriteStamp(Platform::TDateTime Replaced);
RObjRef DecodeRObjRef(const std::uint8_t* Bytes);

}  // namespace Sharevault
