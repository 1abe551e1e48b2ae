#pragma once
// Exclusive byte-range locks on an open file: what the database engine takes around index,
// free-space and record updates so that several processes can share one database.
//
// A lock belongs to the open file description the handle refers to (one open() of the file),
// not to the process. So two opens of one file exclude each other even inside one process,
// and closing some other descriptor of the same file never drops a lock, which is what
// the engine expects of a Windows file handle.
//
// Neither call waits and neither throws; both are safe to call from any thread. A lock held
// through a handle is released by UnlockRange or when the last descriptor of that open file
// is closed.

#include <cstdint>

namespace Platform {

// Locks Length bytes from Offset of the open file Handle (a file descriptor, as the
// platform's file stream gives it). Returns false at once when another open of the file, in
// this process or another, holds a lock overlapping the range, or when Handle is not an open
// file. The range may lie past the end of the file. A Length of 0 locks nothing and succeeds.
// Locking a range again through the same handle succeeds (the ranges merge).
bool TryLockRange(std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length);

// The shared (reader's) form: any number of opens may hold shared locks on overlapping
// ranges; an exclusive lock of another open refuses it, and it refuses another open's
// exclusive lock. Beware: taking it through a handle that already holds an exclusive lock on
// the range turns that lock into a shared one (and unlocking then frees it).
bool TryLockRangeShared(std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length);

// Releases whatever this handle holds of Length bytes from Offset; true also when it held
// nothing there. False only when Handle is not an open file or the range cannot be expressed.
bool UnlockRange(std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length);

}  // namespace Platform
