/*
 * Renames, deletes and swaps files by direct system calls, without asking whether they are open.
 * The two moves first try renameat2 with a flag and use plain rename only for certain errors.
 */
#include "Platform/HeldFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/KillPoint.h"

namespace Platform {

bool RenameHeldFileNoReplace(const UnicodeString& OldName, const UnicodeString& NewName,
                             bool& TargetExisted) {
  TargetExisted = false;
  const std::string Old = UnicodeToUtf8(OldName);
  const std::string New = UnicodeToUtf8(NewName);
  if (::renameat2(AT_FDCWD, Old.c_str(), AT_FDCWD, New.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) {
    TargetExisted = true;
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace flag: check first (a small window remains there).
  struct stat Info;
  // lstat does not follow links, so a dangling symbolic link also counts as an existing target;
  // rename would replace it.
  if (::lstat(New.c_str(), &Info) == 0) {
    TargetExisted = true;
    return false;
  }
  return ::rename(Old.c_str(), New.c_str()) == 0;
}

bool DeleteHeldFile(const UnicodeString& FileName) {
  return ::unlink(UnicodeToUtf8(FileName).c_str()) == 0;
}

bool ReplaceHeldFile(const UnicodeString& Replacement, const UnicodeString& Target) {
  // There are no bytes to write in part, so a kill here leaves both names as they were.
  AtKillPoint(-1, nullptr, 0, 0);
  const std::string From = UnicodeToUtf8(Replacement);
  const std::string To = UnicodeToUtf8(Target);
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_EXCHANGE) == 0) {
    return true;
  }
  // ENOENT is let through because an exchange needs both names to exist: with Target absent, the
  // plain rename still puts Replacement there.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOENT) return false;
  return ::rename(From.c_str(), To.c_str()) == 0;
}

}  // namespace Platform
