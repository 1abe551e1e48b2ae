/*
 * Gives a test body a tmpfs of its own in a forked child and fills a disk to the last byte, with
 * the child's exit code carrying the outcome back.
 */
#include "PlatformTesting/SmallDiskChild.h"

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include "PlatformTesting/ChildProcess.h"

namespace PlatformTesting {

int RunOnSmallDisk(const std::string& Folder, std::int64_t Bytes,
                   const std::function<int(const std::string& Folder)>& Body) {
  TChildProcess Child([&](TChildProcess&) {
    // The mounts made here stay in this child's namespace: none of them reaches the system.
    if (::unshare(CLONE_NEWNS) != 0) return SmallDiskUnavailable;
    // A new namespace copies the mounts with their sharing, so on a system that shares "/" the
    // tmpfs below would show up outside without this step.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return SmallDiskUnavailable;
    }
    const std::string Options = "size=" + std::to_string(Bytes);
    if (::mount("kv-small-disk", Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Options.c_str()) !=
        0) {
      return SmallDiskUnavailable;
    }
    const int Result = Body(Folder);
    // A Body that itself gives 254 would read as "no small disk", so that result becomes 255.
    return Result == SmallDiskUnavailable ? 255 : Result;
  });
  return Child.Wait();
}

std::int64_t FillDisk(const std::string& Folder, const std::string& Name) {
  const std::string Path = Folder + "/" + Name;
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (Fd < 0) return 0;
  std::int64_t Total = 0;
  // Large pieces first, then ever smaller ones, down to single bytes: nothing stays free.
  const std::vector<char> Block(65536, 'f');
  // Size runs 65536, 32768 and so on to 1; halving 1 gives 0 and ends the loop.
  for (std::size_t Size = Block.size(); Size > 0; Size /= 2) {
    for (;;) {
      const ssize_t N = ::write(Fd, Block.data(), Size);
      if (N > 0) {
        Total += N;
        continue;
      }
      if (N < 0 && errno == EINTR) continue;
      break;
    }
  }
  ::close(Fd);
  return Total;
}

}  // namespace PlatformTesting
