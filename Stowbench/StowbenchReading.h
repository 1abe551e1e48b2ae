#pragma once
// Reading helpers shared by the reader's files: a forward cursor over a positioned reader that
// gives zeros for the bytes beyond the end, as the maintenance program treats a short read.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Platform/PlatformText.h"
#include "Sharevault/BlockSweeps.h"

namespace Stowbench {

// Serves small reads from a window of the file read ahead, so that listing a record's header
// costs no system call of its own. Reads larger than the window go to the file directly.
class TReadAheadReader : public Sharevault::TPositionedReader {
 public:
  explicit TReadAheadReader(Sharevault::TPositionedReader& File)
      : FFile(File), FSize(File.Size()) {}
  std::int64_t ReadAt(std::int64_t Offset, void* Buffer, std::int64_t Count) override {
    if (Offset < 0 || Count <= 0) return 0;
    if (Count > WindowSize) return FFile.ReadAt(Offset, Buffer, Count);
    if (Offset < FStart || Offset + Count > FStart + static_cast<std::int64_t>(FWindow.size())) {
      FWindow.resize(static_cast<std::size_t>(WindowSize));
      const std::int64_t Got =
          std::max<std::int64_t>(0, FFile.ReadAt(Offset, FWindow.data(), WindowSize));
      FWindow.resize(static_cast<std::size_t>(Got));
      FStart = Offset;
    }
    const std::int64_t Got = std::clamp<std::int64_t>(
        FStart + static_cast<std::int64_t>(FWindow.size()) - Offset, 0, Count);
    if (Got > 0)
      std::memcpy(Buffer, FWindow.data() + (Offset - FStart), static_cast<std::size_t>(Got));
    return Got;
  }
  std::int64_t Size() override { return FSize; }

 private:
  // 256 KiB: thousands of small blocks' headers per system call.
  static constexpr std::int64_t WindowSize = 256 * 1024;
  Sharevault::TPositionedReader& FFile;
  const std::int64_t FSize;
  std::vector<std::uint8_t> FWindow;
  std::int64_t FStart = 0;
};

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
