#pragma once
// The full path of the running program, as version texts and the files kept beside the
// program need it. Tests put another path in force, as the program path decides what those
// files are called.
// Thread-safe; never throws.

#include "Platform/PlatformText.h"

namespace Platform {

// The path in force: the one SetProgramPath gave, else the running program's own file
// (empty when the system cannot say).
UnicodeString ProgramPath();
// Puts Path in force; an empty text restores the running program's own path.
void SetProgramPath(const UnicodeString& Path);

}  // namespace Platform
