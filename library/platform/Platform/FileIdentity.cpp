/*
 * Compares device and inode numbers from stat, which follows links; an inode number is unique only
 * within its own device.
 */
#include "Platform/FileIdentity.h"

#include <sys/stat.h>

namespace Platform {

bool IsSameFile(const UnicodeString& FileName1, const UnicodeString& FileName2) {
  struct stat Info1;
  struct stat Info2;
  if (::stat(UnicodeToUtf8(FileName1).c_str(), &Info1) != 0) return false;
  if (::stat(UnicodeToUtf8(FileName2).c_str(), &Info2) != 0) return false;
  return Info1.st_dev == Info2.st_dev && Info1.st_ino == Info2.st_ino;
}

}  // namespace Platform
