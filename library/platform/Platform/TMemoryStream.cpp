/*
 * Implements a stream on a byte vector with a single position shared by reading and writing. Write
 * extends the vector through SetSize when it runs past the end. Loading and saving hand the whole
 * content to the other stream's ReadBuffer or WriteBuffer, and the file variants do the same with
 * a TFileStream.
 */
#include "Platform/TMemoryStream.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "Platform/Exception.h"
#include "Platform/TFileStream.h"

namespace Platform {

std::int64_t TMemoryStream::Read(void* Buffer, std::int64_t Count) {
  // Negative after a seek past the end: 10 bytes at position 15 give -5, and the read returns 0.
  const std::int64_t Available = Size() - FPosition;
  if (Count <= 0 || Available <= 0) return 0;
  if (Count > Available) Count = Available;
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(Count));
  FPosition += Count;
  return Count;
}

std::int64_t TMemoryStream::Write(const void* Buffer, std::int64_t Count) {
  if (Count <= 0) return 0;
  // Tested by subtraction because FPosition + Count could itself overflow. FPosition is never
  // negative, so the subtraction cannot.
  if (Count > std::numeric_limits<std::int64_t>::max() - FPosition) {
    throw EStreamError("Out of memory while expanding memory stream");
  }
  // SetSize may move the storage, so the data pointer is taken only after it.
  if (FPosition + Count > Size()) SetSize(FPosition + Count);
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<std::size_t>(Count));
  FPosition += Count;
  return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  const std::int64_t Base = Origin == soBeginning ? 0 : (Origin == soCurrent ? FPosition : Size());
  std::int64_t Target;
  // With 10 bytes, Seek(-3, soEnd) gives 7 and Seek(-11, soEnd) gives -1.
  if (__builtin_add_overflow(Base, Offset, &Target) || Target < 0) return -1;
  FPosition = Target;
  return FPosition;
}

void TMemoryStream::SetSize(std::int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  try {
    FData.resize(static_cast<std::size_t>(NewSize));
  } catch (const std::bad_alloc&) {
    throw EStreamError("Out of memory while expanding memory stream");
  } catch (const std::length_error&) {
    throw EStreamError("Out of memory while expanding memory stream");
  }
  // Reached only when the resize succeeded; a failed one leaves content and position as they were.
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  FData = std::vector<unsigned char>();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  const std::int64_t Count = Stream.Size();
  SetSize(Count);
  if (Count > 0) Stream.ReadBuffer(FData.data(), Count);
  FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream) const {
  if (!FData.empty()) Stream.WriteBuffer(FData.data(), static_cast<std::int64_t>(FData.size()));
}

void TMemoryStream::LoadFromFile(const UnicodeString& FileName) {
  TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(File);
}

void TMemoryStream::SaveToFile(const UnicodeString& FileName) const {
  TFileStream File(FileName, fmCreate);
  SaveToStream(File);
}

}  // namespace Platform
