#pragma once
// Finding an existing file whatever the letter case of its name. The database's files were
// named on a system that ignores case, and several places spell one file differently (".VIX"
// and ".vix"); a file is created with one spelling and must be found under the others.
// Thread-safe; never throws.

#include "Platform/PlatformText.h"

namespace Platform {

// The name under which FileName exists: FileName itself when it exists as spelt; else the
// first entry (in name order) of its folder whose name equals FileName's last element with
// the ASCII letters folded, with FileName's folder in front; else an empty text. Folders are
// never matched.
UnicodeString FindExistingFileName(const UnicodeString& FileName);
// FindExistingFileName, or FileName itself when nothing matches (the name to create).
UnicodeString ResolveFileName(const UnicodeString& FileName);

}  // namespace Platform
