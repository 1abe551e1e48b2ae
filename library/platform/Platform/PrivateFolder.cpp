#include "Platform/PrivateFolder.h"

#include <sys/stat.h>

#include "Platform/FileServices.h"

namespace Platform {

bool ForcePrivateDirectories(const UnicodeString& Directory) {
  if (!ForceDirectories(Directory)) return false;
  const std::string Name = UnicodeToUtf8(Directory);
  // An existing folder is narrowed too: one made earlier with the default mask would
  // otherwise stay open to every user.
  if (::chmod(Name.c_str(), S_IRWXU) != 0) return false;
  struct stat Info {};
  return ::stat(Name.c_str(), &Info) == 0 && (Info.st_mode & 0777) == S_IRWXU;
}

}  // namespace Platform
