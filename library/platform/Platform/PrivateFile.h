#pragma once
// Files only their owner may read or write: for files that carry what other users of the
// machine must not read (an offline cache). Never throws; thread-safe.

#include "Platform/PlatformText.h"

namespace Platform {

// Gives FileName the permissions rw-------. True when it exists afterwards with those.
bool MakeFilePrivate(const UnicodeString& FileName);

}  // namespace Platform
