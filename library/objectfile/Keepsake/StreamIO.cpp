/*
 * Moves integers and raw byte runs between memory and a stream. The number functions go through
 * ReadExact and WriteExact, so a short count is caught in one place. Values are built and split by
 * shifts, so the stored order does not depend on the host's byte order. No state is kept here
 * except the stream's own position, so calls must follow the order of the fields in the record.
 */
#include "Keepsake/StreamIO.h"

#include <algorithm>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Keepsake/FileReadWindow.h"
#include "Platform/Exception.h"

namespace Keepsake {

void ReadExact(Platform::TStream& S, void* Buffer, std::int64_t Count) {
  if (Count <= 0) return;
  if (S.Read(Buffer, Count) != Count) throw EInvalidPersistentFileAction(STruncatedRecord);
}

std::uint8_t ReadByte(Platform::TStream& S) {
  std::uint8_t Value = 0;
  ReadExact(S, &Value, 1);
  return Value;
}

std::uint16_t ReadWord(Platform::TStream& S) {
  std::uint8_t Bytes[2];
  ReadExact(S, Bytes, 2);
  // Low byte first: 0x70, 0x2B gives 0x2B70, which is 11120.
  return static_cast<std::uint16_t>(Bytes[0] | (Bytes[1] << 8));
}

std::int32_t ReadInt32(Platform::TStream& S) {
  std::uint8_t Bytes[4];
  ReadExact(S, Bytes, 4);
  // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more would not
  // fit a signed int at bit 24. Four 0xFF bytes come back as -1.
  const std::uint32_t Value =
      static_cast<std::uint32_t>(Bytes[0]) | (static_cast<std::uint32_t>(Bytes[1]) << 8) |
      (static_cast<std::uint32_t>(Bytes[2]) << 16) | (static_cast<std::uint32_t>(Bytes[3]) << 24);
  return static_cast<std::int32_t>(Value);
}

std::int64_t RemainingBytes(Platform::TStream& S) {
  const std::int64_t Position = S.Position();
  const std::int64_t Size = S.Size();
  if (Position < 0 || Size < 0) return 0;
  return std::max<std::int64_t>(0, Size - Position);
}

bool StreamHolds(Platform::TStream& S, std::int64_t Count) {
  // A negative Count passes too, so a caller that sizes a buffer from it has to reject negatives
  // itself.
  if (Count <= 0) return true;
  if (auto* Window = dynamic_cast<TFileReadWindow*>(&S)) return Window->Holds(Count);
  return Count <= RemainingBytes(S);
}

void WriteExact(Platform::TStream& S, const void* Buffer, std::int64_t Count) {
  if (Count <= 0) return;
  S.WriteBuffer(Buffer, Count);
}

void WriteByte(Platform::TStream& S, std::uint8_t Value) { WriteExact(S, &Value, 1); }

void WriteWord(Platform::TStream& S, std::uint16_t Value) {
  const std::uint8_t Bytes[2] = {static_cast<std::uint8_t>(Value & 0xFF),
                                 static_cast<std::uint8_t>(Value >> 8)};
  WriteExact(S, Bytes, 2);
}

void WriteInt32(Platform::TStream& S, std::int32_t Value) {
  // Split as unsigned, so a negative value has defined shifts: -1 is written as four 0xFF bytes.
  const std::uint32_t U = static_cast<std::uint32_t>(Value);
  const std::uint8_t Bytes[4] = {
      static_cast<std::uint8_t>(U & 0xFF), static_cast<std::uint8_t>((U >> 8) & 0xFF),
      static_cast<std::uint8_t>((U >> 16) & 0xFF), static_cast<std::uint8_t>(U >> 24)};
  WriteExact(S, Bytes, 4);
}

}  // namespace Keepsake
