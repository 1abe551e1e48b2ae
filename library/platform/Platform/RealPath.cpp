#include "Platform/RealPath.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <sys/stat.h>

namespace Platform {

UnicodeString RealPath(const UnicodeString& Path) {
  if (Path.empty()) return UnicodeString();
  std::unique_ptr<char, decltype(&std::free)> Resolved(
      ::realpath(UnicodeToUtf8(Path).c_str(), nullptr), std::free);
  if (!Resolved) return UnicodeString();
  return Utf8ToUnicode(Resolved.get());
}

UnicodeString RealPathAllowingNew(const UnicodeString& Path) {
  UnicodeString Name = Path;
  while (Name.size() > 1 && Name.back() == u'/') Name.pop_back();
  if (Name.empty()) return UnicodeString();
  if (UnicodeString Existing = RealPath(Name); !Existing.empty()) return Existing;
  // Only a name where nothing lies: a link that leads nowhere would otherwise let a later
  // create follow it out of the folder it seems to be in.
  struct stat Info;
  if (::lstat(UnicodeToUtf8(Name).c_str(), &Info) == 0 || errno != ENOENT) return UnicodeString();
  const std::size_t Slash = Name.rfind(u'/');
  if (Slash == UnicodeString::npos) return UnicodeString();
  const UnicodeString Last = Name.substr(Slash + 1);
  if (Last.empty() || Last == u"." || Last == u"..") return UnicodeString();
  const UnicodeString Folder = RealPath(Slash == 0 ? UnicodeString(u"/") : Name.substr(0, Slash));
  if (Folder.empty()) return UnicodeString();
  return Folder == u"/" ? Folder + Last : Folder + u'/' + Last;
}

}  // namespace Platform
