#pragma once
// Whether two file names lead to one file. Names differ in many ways for the same file (a
// relative and a full path, ".." steps, a symbolic link, a second hard link), and a copy from
// a file onto itself empties the file before it is read; the copy routines ask this first.
// Thread-safe; never throws.

#include "Platform/PlatformText.h"

namespace Platform {

// True when both names, links followed, reach one existing file (the same device and file
// number). False when either name reaches nothing.
bool IsSameFile(const UnicodeString& FileName1, const UnicodeString& FileName2);

}  // namespace Platform
