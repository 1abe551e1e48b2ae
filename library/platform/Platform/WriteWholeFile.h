#pragma once
// Writes a whole file from bytes in memory: for copies of a file that the caller holds open
// exclusively (and that a file copy therefore cannot open again), such as the lock file read
// through the stream that holds the register lock.
// Never throws; thread-safe.

#include <cstdint>

#include "Platform/PlatformText.h"

namespace Platform {

// Writes Count bytes at Data as the file FileName (mode 0644 before the umask). With
// FailIfExists an existing file is refused (created with O_EXCL, so two writers never both
// succeed); otherwise an existing file is emptied and rewritten. False when the system
// refuses, or when a write fails part way (the partly written file is then removed).
bool WriteWholeFile(const UnicodeString& FileName, const void* Data, std::int64_t Count,
                    bool FailIfExists);

}  // namespace Platform
