/*
 * Works out from the headers of a BMP image where its last pixel row ends, and refuses the image
 * when that lies past the bytes given. The header fields are first brought into 64-bit values,
 * whichever header form they come from, then checked for size, offset and format, and only then
 * used for arithmetic. The extent is written only on success, so a refused image leaves the
 * caller's value as it was.
 */
#include "WirebitsGraphic/BmpExtent.h"

namespace WirebitsGraphic {

namespace {

// Each byte is widened to unsigned before its shift; as an int, a top byte of 0x80 or more would
// be shifted into the sign bit.
std::uint32_t ReadU32(const std::uint8_t* P) {
  return static_cast<std::uint32_t>(P[0]) | static_cast<std::uint32_t>(P[1]) << 8 |
         static_cast<std::uint32_t>(P[2]) << 16 | static_cast<std::uint32_t>(P[3]) << 24;
}

std::uint16_t ReadU16(const std::uint8_t* P) {
  return static_cast<std::uint16_t>(P[0] | P[1] << 8);
}

constexpr std::int64_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t NoCompression = 0;
constexpr std::uint32_t BitFields = 3;

}  // namespace

bool ReadBmpExtent(const std::uint8_t* Data, std::int64_t Count, TBmpExtent& Extent) {
  if (Count < FileHeaderSize + CoreHeaderSize) return false;
  if (Data[0] != 'B' || Data[1] != 'M') return false;
  const std::int64_t PixelOffset = ReadU32(Data + 10);
  const std::uint32_t HeaderSize = ReadU32(Data + 14);

  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::uint32_t Bits = 0;
  std::uint32_t Compression = NoCompression;
  // The core form ends at byte 26, which the first check guarantees. The longer form must fit
  // whole, so Count is at least 54 there and the reads up to byte 33 stay inside Data.
  if (HeaderSize == CoreHeaderSize) {
    Width = ReadU16(Data + 18);
    Height = ReadU16(Data + 20);
    Bits = ReadU16(Data + 24);
  } else if (HeaderSize >= InfoHeaderSize && HeaderSize <= Count - FileHeaderSize) {
    Width = static_cast<std::int32_t>(ReadU32(Data + 18));
    Height = static_cast<std::int32_t>(ReadU32(Data + 22));
    Bits = ReadU16(Data + 28);
    Compression = ReadU32(Data + 30);
  } else {
    return false;
  }
  // In 64 bits even -2^31 has a positive counterpart.
  if (Height < 0) Height = -Height;
  if (Width <= 0 || Height <= 0) return false;
  if (PixelOffset < FileHeaderSize + HeaderSize) return false;
  if (Compression == BitFields) {
    if (Bits != 16 && Bits != 32) return false;
  } else if (Compression != NoCompression ||
             (Bits != 1 && Bits != 4 && Bits != 8 && Bits != 16 && Bits != 24 && Bits != 32)) {
    return false;
  }

  // Width < 2^31 and Bits <= 32 keep the row size below 2^35; dividing before multiplying keeps
  // the whole product from overflowing.
  const std::int64_t RowBytes = (Width * Bits + 31) / 32 * 4;
  // Room is negative when the offset lies past the end, and the first test below then refuses.
  // RowBytes is at least 4, so the division is never by zero. Example: 3 x 2 pixels at 24 bits
  // give rows of 12 bytes; with Room 23, 23 / 12 = 1 row fits and the image is refused.
  const std::int64_t Room = Count - PixelOffset;
  if (Room < RowBytes || Height > Room / RowBytes) return false;
  Extent.Width = static_cast<std::int32_t>(Width);
  Extent.Height = static_cast<std::int32_t>(Height);
  Extent.Bytes = PixelOffset + RowBytes * Height;
  return true;
}

}  // namespace WirebitsGraphic
