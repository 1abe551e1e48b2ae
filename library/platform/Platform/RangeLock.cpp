#include "Platform/RangeLock.h"

#include <cerrno>
#include <climits>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

#include "Platform/KillPoint.h"
#include "Platform/SystemCallCounter.h"

namespace Platform {
namespace {

// Why open-file-description locks (F_OFD_SETLK) and not the classic F_SETLK:
// classic POSIX record locks belong to the process. Two opens of the same file in one
// process never conflict with each other, and closing ANY descriptor of the file - even one
// opened by unrelated code just to copy or check the file - silently drops every lock the
// process holds on it. The engine opens a database's files more than once (a backup copy,
// a second database object on the same files), so classic locks would let one process
// overwrite records another open believes it has locked. OFD locks belong to the open file
// description: they conflict between any two opens and live until that open is closed.
bool SetRange(std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length, short Type) {
  if (Handle < 0 || Handle > INT_MAX) return false;
  const int Fd = static_cast<int>(Handle);
  constexpr std::uint64_t MaxOffset = std::numeric_limits<off_t>::max();
  if (Offset > MaxOffset) return false;
  // fcntl reads a length of 0 as "to the end of the file and beyond", the opposite of an
  // empty range: an empty range is answered here and never reaches the kernel.
  if (Length == 0) {
    CountSystemCall(TSystemCall::Lock);
    return fcntl(Fd, F_GETFD) != -1;
  }

  struct flock Range {};
  Range.l_type = Type;
  Range.l_whence = SEEK_SET;
  Range.l_start = static_cast<off_t>(Offset);
  // A range reaching past the largest file offset cannot be expressed; it is the whole tail
  // from Offset on, which is exactly what a length of 0 means to fcntl.
  Range.l_len = Length > MaxOffset - Offset ? 0 : static_cast<off_t>(Length);
  Range.l_pid = 0;  // required to be 0 for open-file-description locks
  if (Type != F_UNLCK) AtKillPoint(Fd, nullptr, 0, 0);
  int Result;
  do {
    CountSystemCall(Type == F_UNLCK ? TSystemCall::Unlock : TSystemCall::Lock);
    Result = fcntl(Fd, F_OFD_SETLK, &Range);
  } while (Result == -1 && errno == EINTR);
  return Result == 0;
}

}  // namespace

bool TryLockRange(std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length) {
  return SetRange(Handle, Offset, Length, F_WRLCK);
}

bool TryLockRangeShared(std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length) {
  return SetRange(Handle, Offset, Length, F_RDLCK);
}

bool UnlockRange(std::intptr_t Handle, std::uint64_t Offset, std::uint64_t Length) {
  return SetRange(Handle, Offset, Length, F_UNLCK);
}

}  // namespace Platform
