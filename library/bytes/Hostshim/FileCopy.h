#pragma once
// File copy and delete under the names the engine calls for backups, snapshots, index
// rebuilds and local copies.
//
// CopyFileW / CopyFileA return false, and touch neither file, for
//  - a missing source (or one that is not a plain file), or a nil target name;
//  - an existing target when FailIfExists is set;
//  - a source and target that are one and the same file (also through another name or a
//    link): copying a file onto itself would empty it before reading it.
// Otherwise an existing target is deleted and created anew with the source's bytes, copied in
// blocks of 200000. A failure to open, create, read or write raises the file stream's exception
// (Platform::EFOpenError, EFCreateError, EReadError, EWriteError) instead of returning false:
// among them a source held exclusively elsewhere, and a target that another open holds, which
// is then left as it was. A target cut short by a failed read or write is removed before the
// exception leaves. True means the target holds every byte of the source. Thread-safe.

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
