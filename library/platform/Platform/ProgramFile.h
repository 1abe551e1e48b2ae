#pragma once
// The running program: the path of its executable file and the version it was built as.
// Thread-safe; nothing here throws.

#include "Platform/PlatformText.h"

namespace Platform {

// The full path of the running program's executable, as the system's link to it reports it
// (links resolved); empty when the system does not tell.
UnicodeString ProgramFilePath();

// The version of the project this program was built from (the CMake project version, e.g.
// "1.0.0"). Every program of the tree carries the same one.
UnicodeString ProgramBuildVersion();

}  // namespace Platform
