/*
 * Asks the system whether a path is writable and, if not, turns the error into one line of text.
 * Mode, owner, group and asking user are added only for EACCES, and only if stat succeeds.
 */
#include "Platform/WriteAccess.h"

#include <cerrno>
#include <string>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/SystemError.h"

namespace Platform {

namespace {

// "rwxr-x---" and the file-type letter in front, as ls shows them.
std::string ModeText(mode_t Mode) {
  std::string Text = S_ISDIR(Mode) ? "d" : "-";
  const char* Letters = "rwxrwxrwx";
  // Bit 8 is the owner's read and bit 0 the others' execute, so 0444 gives "r--r--r--".
  for (int Bit = 8; Bit >= 0; --Bit) Text += (Mode & (1u << Bit)) != 0 ? Letters[8 - Bit] : '-';
  return Text;
}

// Falls back to the number when the account has no entry or its data exceeds the buffer.
std::string UserName(uid_t Id) {
  passwd Entry{};
  passwd* Found = nullptr;
  char Buffer[4096];
  if (::getpwuid_r(Id, &Entry, Buffer, sizeof Buffer, &Found) == 0 && Found != nullptr)
    return Found->pw_name;
  return std::to_string(Id);
}

std::string GroupName(gid_t Id) {
  group Entry{};
  group* Found = nullptr;
  char Buffer[4096];
  if (::getgrgid_r(Id, &Entry, Buffer, sizeof Buffer, &Found) == 0 && Found != nullptr)
    return Found->gr_name;
  return std::to_string(Id);
}

}  // namespace

std::string WhyNotWritable(const UnicodeString& Path) {
  const std::string Name = UnicodeToUtf8(Path);
  if (::access(Name.c_str(), W_OK) == 0) return std::string();
  // Saved at once, because later calls may overwrite errno.
  const int Error = errno;
  std::string Why = Name + ": " + SystemErrorText(Error);
  struct stat Info {};
  if (Error == EACCES && ::stat(Name.c_str(), &Info) == 0) {
    Why += " (" + ModeText(Info.st_mode) + " " + UserName(Info.st_uid) + " " +
           GroupName(Info.st_gid) + "; this process runs as " + UserName(::getuid()) + ")";
  }
  return Why;
}

}  // namespace Platform
