#pragma once
// The raw values of the unit's stored forms that the persistent base has no writer for: an
// 8-byte double and a one-byte Boolean, little-endian. Readers raise Keepsake's "Truncated
// Record on File" for a stream that ends first.

#include <bit>
#include <cstdint>

#include "Keepsake/StreamIO.h"
#include "Platform/TStream.h"

namespace KVDbGeneralObj {

inline void WriteDouble(Platform::TStream& S, double Value) {
  const auto Bits = std::bit_cast<std::uint64_t>(Value);
  std::uint8_t Bytes[8];
  for (int I = 0; I < 8; ++I) Bytes[I] = static_cast<std::uint8_t>(Bits >> (8 * I));
  Keepsake::WriteExact(S, Bytes, 8);
}

inline double ReadDouble(Platform::TStream& S) {
  std::uint8_t Bytes[8];
  Keepsake::ReadExact(S, Bytes, 8);
  std::uint64_t Bits = 0;
  for (int I = 0; I < 8; ++I) Bits |= static_cast<std::uint64_t>(Bytes[I]) << (8 * I);
  return std::bit_cast<double>(Bits);
}

inline void WriteBoolean(Platform::TStream& S, bool Value) {
  Keepsake::WriteByte(S, Value ? 1 : 0);
}

// Any byte other than 0 reads as True.
inline bool ReadBoolean(Platform::TStream& S) { return Keepsake::ReadByte(S) != 0; }

}  // namespace KVDbGeneralObj
