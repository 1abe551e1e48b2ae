#include "Platform/ProgramFile.h"

#include <mutex>
#include <string>

#include <limits.h>
#include <unistd.h>

#include "Platform/Exception.h"

namespace Platform {

namespace {

std::mutex ProgramFileMutex;
UnicodeString ProgramFileOverride;

}  // namespace

UnicodeString ProgramFileName() {
  {
    std::lock_guard<std::mutex> Lock(ProgramFileMutex);
    if (!ProgramFileOverride.empty()) return ProgramFileOverride;
  }
  // The kernel's link names the file the process was started from, whatever the caller's
  // current folder or argv[0] say.
  std::string Path(PATH_MAX, '\0');
  const ssize_t Length = ::readlink("/proc/self/exe", Path.data(), Path.size());
  if (Length <= 0 || static_cast<std::size_t>(Length) >= Path.size())
    throw EInOutError("Cannot find the program file");
  Path.resize(static_cast<std::size_t>(Length));
  return Utf8ToUnicode(Path);
}

void SetProgramFileName(const UnicodeString& FileName) {
  std::lock_guard<std::mutex> Lock(ProgramFileMutex);
  ProgramFileOverride = FileName;
}

}  // namespace Platform
