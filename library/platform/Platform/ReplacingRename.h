#pragma once
// A rename that replaces its target: for a writer that builds a file of its own under a
// temporary name and then puts it in place in one step, so that a reader of the target sees
// either the old file or the new one, never a half-written one.
//
// Unlike RenameFile (FileServices.h) it neither refuses an existing target nor checks whether
// either file is in use: use it only for files the caller itself owns and names, never for
// database files, whose in-use guard is RenameFile's. Both names must lie on one file system.
// Never throws; thread-safe.

#include "Platform/PlatformText.h"

namespace Platform {

// Moves Source to Target, replacing a Target that exists (rename(2)). False, with both files
// as they were, when the system refuses.
bool ReplaceFileByRename(const UnicodeString& Source, const UnicodeString& Target);

}  // namespace Platform
