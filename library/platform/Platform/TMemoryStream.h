#pragma once
// TMemoryStream: a stream over a growable block of memory that the stream owns. Writing past
// the end extends it (a gap left by seeking past the end reads as zero bytes); reading past the
// end gives what is there. Memory() stays valid until the size changes.
// Raises EStreamError "Out of memory while expanding memory stream" when it cannot grow, and
// the file errors of TFileStream from LoadFromFile / SaveToFile. One thread at a time.

#include <vector>

#include "Platform/PlatformText.h"
#include "Platform/TStream.h"

namespace Platform {

class TMemoryStream : public TStream {
  KV_CLASS(TMemoryStream, TStream)

 public:
  TMemoryStream() = default;

  std::int64_t Read(void* Buffer, std::int64_t Count) override;
  std::int64_t Write(const void* Buffer, std::int64_t Count) override;
  // Any position from 0 on is allowed, also past the end; -1 (position unchanged) below 0.
  std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;
  std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
  // A position past the new end moves to the end.
  void SetSize(std::int64_t NewSize) override;

  // The bytes; nullptr or any pointer when the stream is empty.
  unsigned char* Memory() { return FData.data(); }
  const unsigned char* Memory() const { return FData.data(); }
  // Size 0, position 0, memory released.
  void Clear();

  // Replaces the content by the whole of Stream (from its start); position 0 afterwards.
  void LoadFromStream(TStream& Stream);
  // Writes the whole content to Stream at its position.
  void SaveToStream(TStream& Stream) const;
  void LoadFromFile(const UnicodeString& FileName);
  // Creates (or empties) FileName and writes the whole content.
  void SaveToFile(const UnicodeString& FileName) const;

 private:
  std::vector<unsigned char> FData;
  std::int64_t FPosition = 0;
};

}  // namespace Platform
