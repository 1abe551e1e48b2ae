#pragma once
// Byte-range locks under the names the database engine calls around index, free-space and
// record updates.
//
// These are real locks, whatever host runs them: a range locked through one open of a file
// cannot be locked through any other open of it, in this process or another, until it is
// unlocked or that open is closed. Without that, two processes could update one record or one
// free-space entry at once and corrupt the database. The locks never wait: a refused lock
// returns false at once and the engine retries or reports the record as locked.
//
// Differences from the system call these names come from: locking a range again through the
// same handle succeeds instead of failing, and unlocking a range never locked succeeds.
// Offsets and lengths are 64-bit numbers given as low and high 32-bit halves.
// Thread-safe; nothing here throws.

#include <cstdint>

#include "Hostshim/HostTypes.h"

namespace Hostshim {

// Locks LengthHigh:LengthLow bytes from OffsetHigh:OffsetLow of the open file File (the
// handle of a platform file stream). False when another open holds an overlapping range or
// File is not an open file. A length of 0 locks nothing and succeeds.
bool LockFile(THandle File, std::uint32_t OffsetLow, std::uint32_t OffsetHigh,
              std::uint32_t LengthLow, std::uint32_t LengthHigh);

// Releases the range again; true also when nothing was locked there. False when File is not an
// open file.
bool UnlockFile(THandle File, std::uint32_t OffsetLow, std::uint32_t OffsetHigh,
                std::uint32_t LengthLow, std::uint32_t LengthHigh);

// Does nothing and returns true: a handle here belongs to the file stream it came from, which
// closes it (and so releases its locks) when it is freed. Closing it here as well would close
// a descriptor the stream still uses, or one the system has since given to another file.
bool CloseHandle(THandle Handle);

}  // namespace Hostshim
