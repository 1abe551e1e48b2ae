#pragma once
// Appending to a file that several processes write at once, as the database log is: each call
// opens the file in append mode and hands the bytes to the system in one write, so lines of
// different processes land whole, one after another, never over each other. The open takes a
// shared share-mode lock like any TFileStream open, so a file held exclusively elsewhere is
// refused. Thread-safe; never throws.

#include <cstdint>

#include "Platform/PlatformText.h"

namespace Platform {

// Appends Count bytes to FileName (created when missing); true when all were written. A write
// the disk takes only in part ends with a line end in place of its last byte, so that the
// lines after it start on a line of their own. With KeepRoom, the file then holds that many
// bytes of disk past its end for the appends to come (its size unchanged), where the system
// can: the lines that tell of a disk filled up by other writers still find room.
bool AppendToFile(const UnicodeString& FileName, const void* Bytes, std::int64_t Count,
                  std::int64_t KeepRoom = 0);

}  // namespace Platform
