#pragma once
// The current user's folders, as the XDG base-directory rules name them: where programs keep
// their data for the user, and the user's documents. Paths come without a trailing delimiter.
// They are read from the environment at each call (tests set the variables); nothing is
// created. Thread-safe as long as nobody changes the environment meanwhile; never throws.

#include "Platform/PlatformText.h"

namespace Platform {

// $HOME, or the home folder of the user's account entry; empty when neither is known.
UnicodeString HomeFolder();

// $XDG_DATA_HOME when it holds an absolute path, else HomeFolder() + "/.local/share"; empty
// without a home folder.
UnicodeString UserDataFolder();

// The user's documents folder: $XDG_DOCUMENTS_DIR when it holds an absolute path, else the
// XDG_DOCUMENTS_DIR line of "user-dirs.dirs" in $XDG_CONFIG_HOME (else ~/.config), whose
// value is an absolute path or one starting "$HOME/"; else HomeFolder() + "/Documents". Empty
// without a home folder where one is needed.
UnicodeString UserDocumentsFolder();

}  // namespace Platform
