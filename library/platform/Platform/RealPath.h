#pragma once
// The canonical form of a path: absolute, every link followed, no "." or ".." steps. For code
// that must decide whether a name a peer sent lies inside a folder: once both are canonical, a
// link or a ".." in the name cannot lead out of the folder unnoticed, and a plain prefix test
// of the two texts decides.
// Thread-safe; never throws.

#include "Platform/PlatformText.h"

namespace Platform {

// The canonical path of an existing file or folder; empty when nothing lies there, or the path
// cannot be resolved (a link that leads nowhere, a folder that may not be searched).
UnicodeString RealPath(const UnicodeString& Path);

// As RealPath for an existing file or folder. When nothing at all lies at Path (not even a link
// that leads nowhere) but its folder exists, the canonical path of that folder joined with the
// last element of Path: the name a file created there would have. Empty otherwise. A trailing
// delimiter of Path is ignored.
UnicodeString RealPathAllowingNew(const UnicodeString& Path);

}  // namespace Platform
