#pragma once
// The full path of the running program's file, for files that lie beside the program under its
// own name (a server's access-rights file) and programs found in its folder.
//
// Tests point it elsewhere with SetProgramFileName; nothing else should.
// Thread-safe. ProgramFileName raises EInOutError "Cannot find the program file" when the
// system cannot name it.

#include "Platform/PlatformText.h"

namespace Platform {

UnicodeString ProgramFileName();
// Makes ProgramFileName answer FileName; an empty name restores the running program's path.
void SetProgramFileName(const UnicodeString& FileName);

}  // namespace Platform
