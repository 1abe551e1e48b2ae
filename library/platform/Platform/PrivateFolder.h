#pragma once
// A folder only its owner may enter: for files that carry what other users of the machine must
// not read (a remote database's log, an offline cache). Never throws; thread-safe.

#include "Platform/PlatformText.h"

namespace Platform {

// Creates Directory and every missing folder above it, and gives Directory itself (made now or
// found) the permissions rwx------. True when it exists afterwards with those permissions.
bool ForcePrivateDirectories(const UnicodeString& Directory);

}  // namespace Platform
