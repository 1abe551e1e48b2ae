/*
 * Sets a file's mode by path, then reads it back, so success means the bits are really in force.
 */
#include "Platform/PrivateFile.h"

#include <sys/stat.h>

namespace Platform {

bool MakeFilePrivate(const UnicodeString& FileName) {
  const std::string Name = UnicodeToUtf8(FileName);
  if (::chmod(Name.c_str(), S_IRUSR | S_IWUSR) != 0) return false;
  struct stat Info {};
  return ::stat(Name.c_str(), &Info) == 0 && (Info.st_mode & 0777) == (S_IRUSR | S_IWUSR);
}

}  // namespace Platform
