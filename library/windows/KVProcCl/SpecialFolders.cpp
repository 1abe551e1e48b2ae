/*
 * Maps a folder number to a platform lookup; both named functions go through the one switch, so
 * another folder needs its own case there.
 */
#include "KVProcCl/SpecialFolders.h"

#include "Platform/UserFolders.h"

namespace KVProcCl {

void SpecialFolderPath(int FolderId, UnicodeString& Path) {
  switch (FolderId) {
    case CSIDL_APPDATA:
      Path = Platform::UserDataFolder();
      break;
    case CSIDL_PERSONAL:
      Path = Platform::UserDocumentsFolder();
      break;
    default:
      // Drops whatever the caller's string held, so no earlier path survives an unknown number.
      Path.clear();
  }
}

UnicodeString AppDataFolder() {
  UnicodeString Path;
  SpecialFolderPath(CSIDL_APPDATA, Path);
  return Path;
}

UnicodeString MyDocumentsFolder() {
  UnicodeString Path;
  SpecialFolderPath(CSIDL_PERSONAL, Path);
  return Path;
}

}  // namespace KVProcCl
