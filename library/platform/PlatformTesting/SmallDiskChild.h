#pragma once
// A small file system of a test's own in a child process, to see what code does when a disk
// fills up: a tmpfs of a given size mounted over a folder in a private mount namespace of a
// forked child, so that nobody else sees it and it goes with the child. Making the namespace
// needs the right to mount (root, or a user namespace the system allows); where that is
// refused, the test is told so and can skip. (TSmallDisk, SmallDisk.h, mounts in the calling
// process itself.)

#include <cstdint>
#include <functional>
#include <string>

namespace PlatformTesting {

// What RunOnSmallDisk gives when no small disk could be mounted (Body did not run).
inline constexpr int SmallDiskUnavailable = 254;

// Runs Body in a forked child with a file system of Bytes bytes mounted at Folder (which must
// exist; it is empty for Body), and gives Body's result (0..253), 255 when Body raised, 128 +
// signal when the child was killed, or SmallDiskUnavailable.
int RunOnSmallDisk(const std::string& Folder, std::int64_t Bytes,
                   const std::function<int(const std::string& Folder)>& Body);

// Fills the file system that holds Folder with a file named Name there until a write is
// refused for want of room; the bytes written.
std::int64_t FillDisk(const std::string& Folder, const std::string& Name);

}  // namespace PlatformTesting
