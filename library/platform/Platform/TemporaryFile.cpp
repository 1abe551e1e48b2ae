/*
 * Makes a uniquely named file and hands it over open and share-locked; when the lock fails, the
 * file is closed and unlinked again.
 */
#include "Platform/TemporaryFile.h"

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform {

UnicodeString TemporaryFolder() {
  const char* Value = std::getenv("TMPDIR");
  std::string Folder = Value != nullptr && Value[0] == '/' ? Value : "/tmp";
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  return Utf8ToUnicode(Folder);
}

std::intptr_t CreateTemporaryFile(const UnicodeString& Prefix, UnicodeString& FileName) {
  FileName.clear();
  std::string Template = UnicodeToUtf8(TemporaryFolder()) + "/" + UnicodeToUtf8(Prefix) + "XXXXXX";
  // mkostemp writes the chosen characters over the six X's in place, so Template holds the real
  // name from here on.
  const int Fd = ::mkostemp(Template.data(), O_CLOEXEC);
  if (Fd < 0) return -1;
  // Nobody else knows the name yet, so the shared lock is granted at once.
  if (::flock(Fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(Fd);
    ::unlink(Template.c_str());
    return -1;
  }
  FileName = Utf8ToUnicode(Template);
  return Fd;
}

bool CloseFileHandle(std::intptr_t Handle) {
  // Lets callers pass on a failed creation's -1 without a check.
  if (Handle < 0) return true;
  return ::close(static_cast<int>(Handle)) == 0;
}

}  // namespace Platform
