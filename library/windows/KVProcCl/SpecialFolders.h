#pragma once
// The user's special folders, named by their shell folder numbers (CSIDL): where programs keep
// their data for the user, and the user's documents. Paths come without a trailing
// delimiter; nothing is created. Empty texts, never exceptions, when a folder is not known.
// Any thread (they read the environment).

#include "Platform/PlatformText.h"

namespace KVProcCl {

using Platform::UnicodeString;

// The folder numbers answered here.
inline constexpr int CSIDL_PERSONAL = 0x0005;  // the user's documents
inline constexpr int CSIDL_APPDATA = 0x001A;   // the user's application data

// Path = the folder of FolderId: CSIDL_APPDATA gives $XDG_DATA_HOME, else ~/.local/share;
// CSIDL_PERSONAL the XDG documents folder, else ~/Documents; any other number an empty path.
void SpecialFolderPath(int FolderId, UnicodeString& Path);

// SpecialFolderPath of CSIDL_APPDATA and of CSIDL_PERSONAL.
UnicodeString AppDataFolder();
UnicodeString MyDocumentsFolder();

}  // namespace KVProcCl
