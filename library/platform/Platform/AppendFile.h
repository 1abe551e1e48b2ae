#pragma once
// Appending to a file that several processes write at once, as the database log is: each call
// opens the file in append mode and hands the bytes to the system in one write, so lines of
// different processes land whole, one after another, never over each other. The open takes a
// shared share-mode lock like any TFileStream open, so a file held exclusively elsewhere is
// refused. Thread-safe; never throws.

#include <cstdint>

#include "Platform/PlatformText.h"

namespace Platform {

// Appends Count bytes to FileName (created when missing); true when all were written.
bool AppendToFile(const UnicodeString& FileName, const void* Bytes, std::int64_t Count);

}  // namespace Platform
