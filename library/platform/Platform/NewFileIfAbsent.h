#pragma once
// Putting a small file in place only when its name is free, in one step: no other process ever
// finds it under its name empty or half written, and a file already there is never touched.
// For files that several processes may create at the same moment, where each must then work
// on whichever one got there first (an index file the first writer creates: a second writer
// that created it again would empty what the first wrote).
//
// The bytes go into a temporary file beside FileName ("<name>.<process>-<n>.new"), which is
// then moved there without replacing (see HeldFiles.h), an atomic step that fails when the
// name is taken; the temporary file is then removed. A crash in between leaves it behind.
//
// Never throws; thread-safe.

#include <string_view>

#include "Platform/PlatformText.h"

namespace Platform {

enum class TNewFileResult {
  Created,  // FileName now holds Bytes
  Existed,  // a file of that name was there: left as it is
  Failed,   // the system refused (no folder, no room, no right): nothing was created
};

TNewFileResult CreateFileIfAbsent(const UnicodeString& FileName, std::string_view Bytes);

}  // namespace Platform
