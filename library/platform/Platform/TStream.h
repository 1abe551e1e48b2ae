#pragma once
// TStream: the abstract byte stream every file format of the system is read from and written
// to. A stream has a position and a size; Read and Write move the position by what they moved.
//
// Read and Write report what they managed (possibly less than asked, 0 on failure) and never
// throw for a short transfer; ReadBuffer and WriteBuffer insist on the whole count and raise
// EReadError "Stream read error" / EWriteError "Stream write error" otherwise. ReadBuffer reads
// again after a short read and gives up only when a read brings nothing.
// A stream object is used by one thread at a time.

#include <cstdint>

#include "Platform/TObject.h"

namespace Platform {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };
// The older spellings of the same origins.
inline constexpr TSeekOrigin soFromBeginning = soBeginning;
inline constexpr TSeekOrigin soFromCurrent = soCurrent;
inline constexpr TSeekOrigin soFromEnd = soEnd;

class TStream : public TObject {
  KV_CLASS(TStream, TObject)

 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Reads up to Count bytes into Buffer; the count read (0 at the end, on failure, or for a
  // Count below 1).
  virtual std::int64_t Read(void* Buffer, std::int64_t Count) = 0;
  // Writes up to Count bytes from Buffer; the count written (0 on failure).
  virtual std::int64_t Write(const void* Buffer, std::int64_t Count) = 0;
  // Moves the position and returns the new one; -1 when the stream cannot go there.
  virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t Value) { Seek(Value, soBeginning); }
  // The default finds the end by seeking there and back.
  virtual std::int64_t Size();
  // Cuts or extends the stream; the default refuses with EStreamError.
  virtual void SetSize(std::int64_t NewSize);

  void ReadBuffer(void* Buffer, std::int64_t Count);
  void WriteBuffer(const void* Buffer, std::int64_t Count);

  // Copies Count bytes from Source's position into this stream; a Count of 0 copies the whole
  // of Source from its start, a negative Count nothing. Returns the count copied; a short source
  // raises EReadError.
  std::int64_t CopyFrom(TStream& Source, std::int64_t Count);
};

}  // namespace Platform
