#pragma once
// Reading helpers shared by the reader's files: a forward cursor over a positioned reader that
// gives zeros for the bytes beyond the end, as the maintenance program treats a short read.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/PlatformText.h"
#include "Sharevault/BlockSweeps.h"
#include "Sharevault/ReadAheadReader.h"

namespace Stowbench {

using Sharevault::TReadAheadReader;

class TZeroPaddedCursor {
 public:
  TZeroPaddedCursor(Sharevault::TPositionedReader& Reader, std::int64_t Position)
      : FReader(Reader), FPosition(Position) {}

  std::int64_t Position() const { return FPosition; }
  void SetPosition(std::int64_t Position) { FPosition = Position; }

  std::uint32_t U32() { return static_cast<std::uint32_t>(Bytes(4)); }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  std::uint16_t U16() { return static_cast<std::uint16_t>(Bytes(2)); }

 private:
  std::uint64_t Bytes(int Count) {
    std::uint8_t Buffer[8] = {};
    if (FPosition >= 0) FReader.ReadAt(FPosition, Buffer, Count);
    FPosition += Count;
    std::uint64_t Value = 0;
    for (int I = Count - 1; I >= 0; --I) Value = Value << 8 | Buffer[I];
    return Value;
  }

  Sharevault::TPositionedReader& FReader;
  std::int64_t FPosition;
};

inline Platform::UnicodeString U(const std::string& Utf8) { return Platform::Utf8ToUnicode(Utf8); }

}  // namespace Stowbench
