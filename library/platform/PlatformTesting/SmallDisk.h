#pragma once
// A small file system of its own for full-disk tests: a tmpfs of a given size mounted on a
// folder, in a mount namespace of this process alone, so that nothing outside the test sees
// it and it goes with the process. Child processes forked afterwards share it.
//
// Mounting needs root (or the mount rights of a user namespace): where the system refuses,
// Mounted() is False and Why() tells what was refused, for the test to skip with. Call it
// before any thread is started (the namespace is the calling thread's, and so the process's
// only while it has one thread). Not for use by several threads.

#include <cstdint>
#include <string>

namespace PlatformTesting {

class TSmallDisk {
 public:
  // Mounts Bytes of tmpfs on Folder (which must exist).
  TSmallDisk(const std::string& Folder, std::int64_t Bytes);
  ~TSmallDisk();  // unmounts
  TSmallDisk(const TSmallDisk&) = delete;
  TSmallDisk& operator=(const TSmallDisk&) = delete;

  bool Mounted() const { return FMounted; }
  const std::string& Why() const { return FWhy; }

  // Takes every byte left with a filler file, until a write finds the disk full.
  void Fill();
  // Gives Bytes of the filler back (all of it for a negative count).
  void Free(std::int64_t Bytes = -1);

 private:
  std::string FFolder;
  std::string FFiller;
  bool FMounted = false;
  std::string FWhy;
};

}  // namespace PlatformTesting
