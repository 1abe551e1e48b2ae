#pragma once
// The 4-byte size fields of frames and chunks (TTxnSzRecord: little-endian 32-bit), read and
// written in place at a byte address. The caller guarantees the 4 bytes are there.

#include <cstdint>

#include "Bytewell/ByteTypes.h"
#include "Sharevault/TxnSzRecord.h"

namespace Wirepact {

inline std::uint32_t GetUInt32(const Bytewell::Byte* P) noexcept {
  Sharevault::TTxnSzRecord Record;
  Record.FrmChar(P[0], P[1], P[2], P[3]);
  return Record.Sz;
}

inline void PutUInt32(Bytewell::Byte* P, std::uint32_t Value) noexcept {
  const Sharevault::TTxnSzRecord Record{Value};
  P[0] = Record.a();
  P[1] = Record.b();
  P[2] = Record.c();
  P[3] = Record.d();
}

}  // namespace Wirepact
