/*
 * Converts a record to and from its 24 stored bytes, field by field with shifts, so that neither
 * the host's byte order nor the struct's layout reaches the file, and makes write stamps that move
 * past the one replaced.
 */
#include "Sharevault/RObjRef.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Platform/Clock.h"

namespace Sharevault {
namespace {

void PutLittleEndian(std::uint8_t* At, std::uint64_t Value, int Width) {
  // Lowest byte first: 0x1234 with Width 2 is stored as 34 12.
  for (int I = 0; I < Width; ++I) At[I] = static_cast<std::uint8_t>(Value >> (8 * I));
}

std::uint64_t GetLittleEndian(const std::uint8_t* At, int Width) {
  std::uint64_t Value = 0;
  for (int I = 0; I < Width; ++I) Value |= static_cast<std::uint64_t>(At[I]) << (8 * I);
  return Value;
}

}  // namespace

TRObjRefBytes EncodeRObjRef(const RObjRef& Record) {
  TRObjRefBytes Bytes{};
  PutLittleEndian(&Bytes[0], static_cast<std::uint64_t>(Record.FileOffset), 8);
  PutLittleEndian(&Bytes[8], std::bit_cast<std::uint64_t>(Record.LastWrite), 8);
  PutLittleEndian(&Bytes[16], Record.Status, 2);
  PutLittleEndian(&Bytes[18], Record.Padding, 2);
  PutLittleEndian(&Bytes[20], Record.LockID, 4);
  return Bytes;
}

// Bytes must point to at least 24 readable bytes.
RObjRef DecodeRObjRef(const std::uint8_t* Bytes) {
  RObjRef Record;
  Record.FileOffset = static_cast<std::int64_t>(GetLittleEndian(Bytes, 8));
  Record.LastWrite = std::bit_cast<double>(GetLittleEndian(Bytes + 8, 8));
  Record.Status = static_cast<std::uint16_t>(GetLittleEndian(Bytes + 16, 2));
  Record.Padding = static_cast<std::uint16_t>(GetLittleEndian(Bytes + 18, 2));
  Record.LockID = static_cast<std::uint32_t>(GetLittleEndian(Bytes + 20, 4));
  return Record;
}

Platform::TDateTime NewWriteStamp(Platform::TDateTime Replaced) {
  const Platform::TDateTime Now = Platform::PreciseNow();
  // A damaged stamp (not a number, infinite) has nothing to follow.
  if (!std::isfinite(Replaced)) return Now;
  // The smallest double above Replaced; it is returned when the clock reads the same as Replaced
  // or earlier.
  const Platform::TDateTime After =
      std::nextafter(Replaced, std::numeric_limits<Platform::TDateTime>::infinity());
  return Now >= After ? Now : After;
}

}  // namespace Sharevault
