#pragma once
// Uniquely named temporary files, created open, and closing the descriptors such routines give.
// Thread-safe; nothing here throws.

#include <cstdint>

#include "Platform/PlatformText.h"

namespace Platform {

// The system's temporary folder: $TMPDIR when it holds an absolute path, else "/tmp"; without
// a trailing delimiter.
UnicodeString TemporaryFolder();

// Creates a new, empty file in TemporaryFolder() whose name is Prefix followed by six random
// characters (mkstemp), open for reading and writing, readable and writable by the user only,
// and close-on-exec, so that no started program inherits it. The open holds a shared flock, as
// a TFileStream opened with fmShareDenyNone does: others may open the file too, but an
// exclusive open, a delete or a rename is refused while the descriptor stays open.
// Returns the descriptor and sets FileName to the full name; -1 and an empty name when the
// file cannot be made.
std::intptr_t CreateTemporaryFile(const UnicodeString& Prefix, UnicodeString& FileName);

// Closes a descriptor given by a routine of this layer; -1 is ignored. False when the system
// reports a failure.
bool CloseFileHandle(std::intptr_t Handle);

}  // namespace Platform
