#pragma once
// TFileReadWindow: the stream an object file's records are read through. It holds a window of
// the file's bytes in memory and serves the readers' many small reads (a Word here, a length
// there) from it, so that a record costs no system call per field: one read of the file fills
// the window for a whole run of records.
//
// A read begins at a file stream's position and ends by putting that position where the read
// stopped, so that code using the file stream directly between reads sees it exactly where it
// would without the window. Bytes held from an earlier read are used again only when the
// caller says no other process can have written the file meanwhile and it is the same stream,
// which has written nothing since (its write stamp); otherwise every read starts from fresh
// bytes.
//
// Size and the bounds checks of the readers answer for the file as it is: Holds answers from
// the held bytes when they suffice and asks the file only when they do not.
//
// Ownership: refers to the file stream from Begin to End only; the stream must live that long.
// One thread at a time. Writing through the window is refused (Write moves nothing).

#include <cstdint>
#include <vector>

#include "Platform/TFileStream.h"
#include "Platform/TStream.h"

namespace Keepsake {

class TFileReadWindow : public Platform::TStream {
  KV_CLASS(TFileReadWindow, Platform::TStream)

 public:
  TFileReadWindow() = default;

  // Starts a read at File's position. KeepBytes: no other process can have changed the file
  // since the last read, so held bytes may serve again.
  void Begin(Platform::TFileStream& File, bool KeepBytes);
  // Puts the file stream's position where this read stopped.
  void End();

  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  std::int64_t Seek(std::int64_t Offset, Platform::TSeekOrigin Origin) override;
  // The file's size, asked of the file once per read.
  std::int64_t Size() override;
  // True when Count more bytes lie between the position and the end of the file.
  bool Holds(std::int64_t Count);

 private:
  // Reads the window from the file at At; a window cut short by the end of the file makes
  // the file's size known.
  void Fill(std::int64_t At);
  std::int64_t HeldAfterPosition() const;

  Platform::TFileStream* FFile = nullptr;
  std::vector<std::uint8_t> FBytes;
  std::int64_t FStart = 0;   // file offset of FBytes[0]
  std::int64_t FLength = 0;  // bytes of FBytes that hold the file's bytes
  std::int64_t FPosition = 0;
  std::int64_t FSize = -1;  // -1 until known for this read
  std::int64_t FFillSize = 0;
  std::uint64_t FWriteStamp = 0;  // the file stream's write stamp when the bytes were read
};

}  // namespace Keepsake
