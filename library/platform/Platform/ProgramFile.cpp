#include "Platform/ProgramFile.h"

#include <string>

#include <unistd.h>

#ifndef KV_PROJECT_VERSION
#error "KV_PROJECT_VERSION must be defined by the build"
#endif

namespace Platform {

UnicodeString ProgramFilePath() {
  // readlink does not say whether it cut the path; grow the buffer until the answer fits.
  std::string Buffer(256, '\0');
  for (;;) {
    const ssize_t N = ::readlink("/proc/self/exe", Buffer.data(), Buffer.size());
    if (N < 0) return UnicodeString();
    if (static_cast<std::size_t>(N) < Buffer.size()) {
      Buffer.resize(static_cast<std::size_t>(N));
      return Utf8ToUnicode(Buffer);
    }
    Buffer.resize(Buffer.size() * 2);
  }
}

UnicodeString ProgramBuildVersion() { return Utf8ToUnicode(KV_PROJECT_VERSION); }

}  // namespace Platform
