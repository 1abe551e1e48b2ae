#include "Keepsake/FileReadWindow.h"

#include <algorithm>
#include <cstring>

namespace Keepsake {

namespace {

// 64 KiB: about a thousand small records per read of the file, and little enough memory per
// open file.
constexpr std::int64_t FullWindow = 65536;
// 4 KiB: the first window of a read that cannot use held bytes holds a typical record whole
// without copying far more than it needs; each further window of that read doubles.
constexpr std::int64_t FirstFreshWindow = 4096;

}  // namespace

void TFileReadWindow::Begin(Platform::TFileStream& File, bool KeepBytes) {
  FFile = &File;
  FPosition = File.Position();
  // A stamp belongs to one stream and changes with its every write: equal stamps mean the
  // same stream, unchanged by this process since the bytes were read.
  if (!KeepBytes || File.WriteStamp() != FWriteStamp) {
    FLength = 0;
    FSize = -1;
  }
  FWriteStamp = File.WriteStamp();
  FFillSize = KeepBytes ? FullWindow : FirstFreshWindow;
}

void TFileReadWindow::End() {
  FFile->SetPosition(FPosition);
  FFile = nullptr;
}

void TFileReadWindow::Fill(std::int64_t At) {
  if (static_cast<std::int64_t>(FBytes.size()) < FFillSize) {
    FBytes.resize(static_cast<std::size_t>(FFillSize));
  }
  FFile->SetPosition(At);
  FStart = At;
  FLength = FFile->Read(FBytes.data(), FFillSize);
  if (FLength < FFillSize) FSize = At + FLength;
  FFillSize = std::min(FullWindow, 2 * FFillSize);
}

std::int64_t TFileReadWindow::HeldAfterPosition() const {
  if (FPosition < FStart || FPosition >= FStart + FLength) return 0;
  return FStart + FLength - FPosition;
}

std::int64_t TFileReadWindow::Read(void* Buffer, std::int64_t Count) {
  auto* Out = static_cast<std::uint8_t*>(Buffer);
  std::int64_t Done = 0;
  while (Done < Count) {
    std::int64_t Held = HeldAfterPosition();
    if (Held == 0) {
      if (FSize >= 0 && FPosition >= FSize) break;
      // Long strings go straight from the file into place.
      if (Count - Done >= FullWindow) {
        FFile->SetPosition(FPosition);
        const std::int64_t N = FFile->Read(Out + Done, Count - Done);
        FPosition += N;
        Done += N;
        break;
      }
      Fill(FPosition);
      Held = HeldAfterPosition();
      if (Held == 0) break;
    }
    const std::int64_t N = std::min(Held, Count - Done);
    std::memcpy(Out + Done, FBytes.data() + (FPosition - FStart), static_cast<std::size_t>(N));
    FPosition += N;
    Done += N;
  }
  return Done;
}

std::int64_t TFileReadWindow::Write(const void* /*Buffer*/, std::int64_t /*Count*/) { return 0; }

std::int64_t TFileReadWindow::Seek(std::int64_t Offset, Platform::TSeekOrigin Origin) {
  std::int64_t Base = 0;
  if (Origin == Platform::soCurrent) Base = FPosition;
  if (Origin == Platform::soEnd) Base = Size();
  if (Base + Offset < 0) return -1;
  FPosition = Base + Offset;
  return FPosition;
}

std::int64_t TFileReadWindow::Size() {
  if (FSize < 0) FSize = FFile->Size();
  return FSize;
}

bool TFileReadWindow::Holds(std::int64_t Count) {
  if (Count <= HeldAfterPosition()) return true;
  return Count <= std::max<std::int64_t>(0, Size() - FPosition);
}

}  // namespace Keepsake
