#include "Platform/AppendFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Platform/KillPoint.h"
#include "Platform/SystemCallCounter.h"

namespace Platform {

namespace {

// A write the disk could take only in part (it is full) leaves the start of the bytes at the
// end of the file, and other processes' appends may already follow them. The part is made a
// whole line where it lies: its last byte becomes a line end, written in place, which needs
// no room. Without that, the next line would run on from a line cut in its middle.
void EndShortAppend(const std::string& Name, int Fd) {
  CountSystemCall(TSystemCall::Lseek);
  const off_t End = ::lseek(Fd, 0, SEEK_CUR);
  if (End <= 0) return;
  CountSystemCall(TSystemCall::Open);
  const int Fix = ::open(Name.c_str(), O_WRONLY | O_CLOEXEC);
  if (Fix < 0) return;
  const char LineEnd = '\n';
  CountSystemCall(TSystemCall::Pwrite);
  static_cast<void>(::pwrite(Fix, &LineEnd, 1, End - 1));
  CountSystemCall(TSystemCall::Close);
  ::close(Fix);
}

// Disk taken past the end without changing the size: the appends of every process use it
// before they need more. A file system that cannot do it (or a full disk) leaves it as is.
void KeepRoomPastEnd(int Fd, std::int64_t KeepRoom) {
  CountSystemCall(TSystemCall::Lseek);
  const off_t End = ::lseek(Fd, 0, SEEK_CUR);
  if (End < 0) return;
  CountSystemCall(TSystemCall::Fallocate);
  static_cast<void>(::fallocate(Fd, FALLOC_FL_KEEP_SIZE, End, static_cast<off_t>(KeepRoom)));
}

}  // namespace

bool AppendToFile(const UnicodeString& FileName, const void* Bytes, std::int64_t Count,
                  std::int64_t KeepRoom) {
  if (Count < 0) return false;
  const std::string Name = UnicodeToUtf8(FileName);
  CountSystemCall(TSystemCall::Open);
  const int Fd = ::open(Name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (Fd < 0) return false;
  bool Written = false;
  CountSystemCall(TSystemCall::Flock);
  if (::flock(Fd, LOCK_SH | LOCK_NB) == 0) {
    AtKillPoint(Fd, Bytes, Count, -1);
    ssize_t N;
    do {
      CountSystemCall(TSystemCall::Write);
      N = ::write(Fd, Bytes, static_cast<std::size_t>(Count));
    } while (N < 0 && errno == EINTR);
    Written = N == Count;
    if (N > 0 && N < Count) EndShortAppend(Name, Fd);
    if (Written && KeepRoom > 0) KeepRoomPastEnd(Fd, KeepRoom);
  }
  CountSystemCall(TSystemCall::Close);
  ::close(Fd);
  return Written;
}

}  // namespace Platform
