#pragma once
// Reading a file forward in large windows: small reads at rising positions (block headers one
// after another) are served from a window of the file read ahead, so that a walk over the
// headers of a large data file costs one system call per window instead of one per header.
// Used by the maintenance program's scan. Takes no lock: what it reads may be changing under
// it, and callers check what matters.
// One thread at a time; never throws beyond what the underlying reader throws.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Sharevault/BlockSweeps.h"

namespace Sharevault {

// Serves small reads from a window of the file read ahead, so that listing a record's header
// costs no system call of its own. Reads larger than the window go to the file directly.
class TReadAheadReader : public TPositionedReader {
 public:
  explicit TReadAheadReader(TPositionedReader& File) : FFile(File), FSize(File.Size()) {}
  // With the size already known, not asked again.
  TReadAheadReader(TPositionedReader& File, std::int64_t Size) : FFile(File), FSize(Size) {}
  std::int64_t ReadAt(std::int64_t Offset, void* Buffer, std::int64_t Count) override {
    if (Offset < 0 || Count <= 0) return 0;
    if (Count > WindowSize) return FFile.ReadAt(Offset, Buffer, Count);
    // A window that reaches the file's end serves every read from inside it, those reaching
    // past the end too (short): a reader that asks for more than is left, read after read,
    // must not read the end of the file again each time.
    const std::int64_t WindowEnd = FStart + static_cast<std::int64_t>(FWindow.size());
    const bool AtEnd = !FWindow.empty() && WindowEnd >= FSize;
    if (Offset < FStart || (Offset + Count > WindowEnd && !(AtEnd && Offset <= WindowEnd))) {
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
  TPositionedReader& FFile;
  const std::int64_t FSize;
  std::vector<std::uint8_t> FWindow;
  std::int64_t FStart = 0;
};

}  // namespace Sharevault
