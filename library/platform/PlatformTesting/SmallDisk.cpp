/*
 * Puts a tmpfs of a given size over a folder, so that a test can meet a full disk, and fills or
 * frees it through one filler file. The mount needs a namespace of its own, made first, then
 * private mounts, then the tmpfs. A step the system refuses does not throw: it leaves its reason
 * in FWhy and FMounted false, and the destructor then unmounts nothing.
 */
#include "PlatformTesting/SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlatformTesting {

TSmallDisk::TSmallDisk(const std::string& Folder, std::int64_t Bytes)
    : FFolder(Folder), FFiller(Folder + "/filler") {
  const auto Refused = [this](const char* What) {
    FWhy = std::string(What) + ": " + std::strerror(errno);
  };
  if (::unshare(CLONE_NEWNS) != 0) {
    Refused("a mount namespace of its own");
    return;
  }
  // Mounts made here stay here: without this, a shared root would pass them on.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    Refused("making the mounts private");
    return;
  }
  const std::string Options = "size=" + std::to_string(Bytes);
  if (::mount("tmpfs", Folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, Options.c_str()) != 0) {
    Refused("mounting a tmpfs");
    return;
  }
  FMounted = true;
}

TSmallDisk::~TSmallDisk() {
  // MNT_DETACH takes the mount away at once even while files on it are still open.
  if (FMounted) ::umount2(FFolder.c_str(), MNT_DETACH);
}

void TSmallDisk::Fill() {
  // O_APPEND lets a later Fill go on at the end of what Free left of the filler.
  const int Fd = ::open(FFiller.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (Fd < 0) return;
  const std::vector<char> Piece(4096, 'f');
  // Whole pages first, then single bytes: the last page of the filler takes what is left.
  for (const std::size_t Size : {Piece.size(), std::size_t{1}}) {
    // A short or failed write ends the loop for that size.
    while (::write(Fd, Piece.data(), Size) == static_cast<ssize_t>(Size)) {
    }
  }
  ::close(Fd);
}

void TSmallDisk::Free(std::int64_t Bytes) {
  struct stat Info {};
  if (::stat(FFiller.c_str(), &Info) != 0) return;
  // With a filler of 8192 bytes, freeing 4096 leaves 4096; a negative count, or one of 8192 or
  // more, empties it.
  const std::int64_t Left = Bytes < 0 || Bytes >= Info.st_size ? 0 : Info.st_size - Bytes;
  [[maybe_unused]] const int Done = ::truncate(FFiller.c_str(), Left);
}

}  // namespace PlatformTesting
