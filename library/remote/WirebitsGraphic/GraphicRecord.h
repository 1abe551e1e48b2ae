#pragma once
// The graphic record: how a bitmap, or the lack of one, travels as bytes through the remote
// protocol. Offered to applications; nothing else in the library calls it.
//
// Record, little-endian:
//
//   offset  width    field
//   0       2        marker: 11115 (6B 2B) = a bitmap follows, 65535 (FF FF) = no bitmap
//   2       4        image length in bytes, signed (0 when there is no bitmap)
//   6       length   the bitmap's stream image (BMP, see TBitmap)
//
// So no bitmap is exactly FF FF 00 00 00 00, and a bitmap's record is 6 + length bytes.
//
// Pure functions; any thread. Throws EInvalidGraphic with the texts below.

#include <cstdint>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Platform/TObject.h"
#include "Wirebits/ByteArrays.h"
#include "WirebitsGraphic/TBitmap.h"

namespace WirebitsGraphic {

using Bytewell::AnsiString;
using Wirebits::TBytes;

inline constexpr std::uint16_t GraphicFollowsMarker = 11115;
inline constexpr std::uint16_t NoGraphicMarker = 65535;
inline constexpr int GraphicRecordHeaderSize = 6;

// The record of Graphic: a TBitmap (or a class derived from it) gives its image, nullptr the
// record of no bitmap. Any other object raises "Invalid Graphic to File".
AnsiString GraphicToAnsi(const Platform::TObject* Graphic);

// GraphicToAnsi as a byte array.
TBytes GraphicToBytes(const Platform::TObject* Graphic);

// The bitmap of a record: a new one the caller owns, or nullptr for the record of no bitmap.
// The image is read from exactly the length bytes after the header; bytes after them are
// ignored. Raises "Invalid Graphic in BytesToGraphic" for any other marker and for bytes that
// cannot be a record: fewer than 6, a negative length, a length past the bytes present, or an
// image that does not read. Nothing is read outside Bytes, and nothing is allocated for more
// than Bytes holds.
std::unique_ptr<TBitmap> BytesToGraphic(const TBytes& Bytes);

}  // namespace WirebitsGraphic
