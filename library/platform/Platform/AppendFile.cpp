#include "Platform/AppendFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "Platform/KillPoint.h"
#include "Platform/SystemCallCounter.h"

namespace Platform {

bool AppendToFile(const UnicodeString& FileName, const void* Bytes, std::int64_t Count) {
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
  }
  CountSystemCall(TSystemCall::Close);
  ::close(Fd);
  return Written;
}

}  // namespace Platform
