#pragma once
// Positioned reads and writes on an open file stream: one pread or pwrite per call, at an
// offset given with the call, leaving the stream's own position alone. The database engine
// reads and writes its prime-index records and data blocks this way, so that one record costs
// one system call and two parts of the engine sharing a stream never move each other's
// position.
// Never throws; a failure is a count below the one asked for. One thread at a time per stream.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Platform/TFileStream.h"

namespace Platform {

// Reads up to Count bytes at Offset into Buffer; the count read (less at the end of the
// file, 0 on failure or for a negative offset).
std::int64_t ReadAt(TFileStream& File, std::int64_t Offset, void* Buffer, std::int64_t Count);
// Writes up to Count bytes from Buffer at Offset, extending the file when Offset lies at or
// past its end; the count written (0 on failure or for a negative offset).
std::int64_t WriteAt(TFileStream& File, std::int64_t Offset, const void* Buffer,
                     std::int64_t Count);

// Writes Pieces one after another from Offset, as one write of their bytes joined would: the
// count written (less on failure). One system call for up to 1024 pieces, so that bytes kept
// in pieces are written without a copy into one buffer first.
std::int64_t WritePiecesAt(TFileStream& File, std::int64_t Offset,
                           const std::vector<std::string_view>& Pieces);

// The size of the pages in which the system carries a write out: a write that stays within
// one page is done whole or not at all when its process is killed; a longer one may stop at
// a page boundary.
std::int64_t WritePageSize();

// Test hook: called with the file before every ReadAt, so that a test can count the reads of
// one file; nullptr (the default) calls nothing. Set it while no other thread reads.
using TReadAtObserver = void (*)(const TFileStream& File);
void SetReadAtObserver(TReadAtObserver Observer);

}  // namespace Platform
