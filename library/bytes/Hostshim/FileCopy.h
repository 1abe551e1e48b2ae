#pragma once
// File copy and delete under the names the engine calls for backups, snapshots, index
// rebuilds and local copies.
//
// CopyFileW / CopyFileA refuse, with false and without touching either file:
//  - a missing source (or one that is not a plain file);
//  - an existing target when FailIfExists is set;
//  - a source and target that are one and the same file (also through another name or a
//    link): copying a file onto itself would empty it before reading it;
//  - a target or source another open holds (a database in use).
// A copy that fails part way returns false and removes the target it created. True means the
// target holds every byte of the source. Thread-safe; nothing here throws.

#include "Bytewell/PAnsiChar.h"
#include "Platform/PlatformText.h"

namespace Hostshim {

using Bytewell::PAnsiChar;
using Platform::WideChar;

// The names are zero-terminated UTF-16 texts; a nil name names no file.
bool CopyFileW(const WideChar* ExistingFileName, const WideChar* NewFileName, bool FailIfExists);

// The same with the names as byte cursors, each byte taken as one UTF-16 code unit.
bool CopyFileA(const PAnsiChar& ExistingFileName, const PAnsiChar& NewFileName, bool FailIfExists);

// Deletes the file the cursor names (each byte one UTF-16 code unit); true when it was
// deleted. False when it does not exist or another open holds it.
bool DeleteFileA(const PAnsiChar& FileName);

}  // namespace Hostshim
