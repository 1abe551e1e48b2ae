#pragma once
// Little-endian numbers on a stream, for the record readers and writers of this unit. Every
// read checks the count the stream delivers: stored records come from files and, on a
// server, from the network, so a record cut short raises instead of leaving a value unread.
//
// Throws EInvalidPersistentFileAction "Truncated Record on File" for a short read; the
// stream's own exceptions pass through.

#include <cstdint>
#include <string>

#include "Platform/TStream.h"

namespace Keepsake {

inline const std::string STruncatedRecord = "Truncated Record on File";

// Reads exactly Count bytes or raises.
void ReadExact(Platform::TStream& S, void* Buffer, std::int64_t Count);
std::uint8_t ReadByte(Platform::TStream& S);
std::uint16_t ReadWord(Platform::TStream& S);
std::int32_t ReadInt32(Platform::TStream& S);

// Bytes between the position and the end of the stream; a record length above it cannot be
// satisfied, so readers refuse it before allocating anything.
std::int64_t RemainingBytes(Platform::TStream& S);
// Count <= RemainingBytes(S), answered without asking a file for its size when the bytes an
// object file's read window holds already settle it.
bool StreamHolds(Platform::TStream& S, std::int64_t Count);

// Writes exactly Count bytes; a stream that takes fewer raises Platform::EWriteError.
void WriteExact(Platform::TStream& S, const void* Buffer, std::int64_t Count);
void WriteByte(Platform::TStream& S, std::uint8_t Value);
void WriteWord(Platform::TStream& S, std::uint16_t Value);
void WriteInt32(Platform::TStream& S, std::int32_t Value);

}  // namespace Keepsake
