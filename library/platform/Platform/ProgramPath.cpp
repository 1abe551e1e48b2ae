/*
 * Answers with the path put in force, else reads the system's link to the running executable anew
 * on each call.
 */
#include "Platform/ProgramPath.h"

#include <mutex>
#include <string>

#include <limits.h>
#include <unistd.h>

namespace Platform {
namespace {

std::mutex PathLock;

UnicodeString& PathInForce() {
  static UnicodeString Path;
  return Path;
}

UnicodeString OwnPath() {
  std::string Buffer(PATH_MAX, '\0');
  const ssize_t N = ::readlink("/proc/self/exe", Buffer.data(), Buffer.size());
  if (N <= 0) return {};
  Buffer.resize(static_cast<std::size_t>(N));
  return Utf8ToUnicode(Buffer);
}

}  // namespace

UnicodeString ProgramPath() {
  {
    std::lock_guard<std::mutex> Guard(PathLock);
    // The returned copy is made under the lock, so a concurrent SetProgramPath cannot change it
    // midway.
    if (!PathInForce().empty()) return PathInForce();
  }
  return OwnPath();
}

void SetProgramPath(const UnicodeString& Path) {
  std::lock_guard<std::mutex> Guard(PathLock);
  PathInForce() = Path;
}

}  // namespace Platform
