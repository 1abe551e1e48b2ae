/*
 * Writes a bitmap, or the lack of one, as a graphic record, and reads such a record back. Writing
 * goes through a memory stream, whose contents become a byte string and, on request, a byte array.
 * Reading checks the marker and the length before it copies the image bytes into a stream of their
 * own for the bitmap to load. Bytes that cannot be read as a record end in the same exception
 * text, whether the header or the image is at fault.
 */
#include "WirebitsGraphic/GraphicRecord.h"

#include <climits>
#include <cstdint>
#include <string_view>

#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"
#include "WirebitsGraphic/EInvalidGraphic.h"

namespace WirebitsGraphic {

namespace {

void WriteHeader(Platform::TMemoryStream& Stream, std::uint16_t Marker, std::int32_t Length) {
  const auto Bits = static_cast<std::uint32_t>(Length);
  const std::uint8_t Header[GraphicRecordHeaderSize] = {
      static_cast<std::uint8_t>(Marker & 0xFF),     static_cast<std::uint8_t>(Marker >> 8),
      static_cast<std::uint8_t>(Bits & 0xFF),       static_cast<std::uint8_t>(Bits >> 8 & 0xFF),
      static_cast<std::uint8_t>(Bits >> 16 & 0xFF), static_cast<std::uint8_t>(Bits >> 24)};
  Stream.WriteBuffer(Header, sizeof Header);
}

[[noreturn]] void InvalidRecord() { throw EInvalidGraphic("Invalid Graphic in BytesToGraphic"); }

}  // namespace

AnsiString GraphicToAnsi(const Platform::TObject* Graphic) {
  Platform::TMemoryStream Stream;
  if (Graphic == nullptr) {
    WriteHeader(Stream, NoGraphicMarker, 0);
  } else {
    // The cast also accepts classes derived from TBitmap; an object of another class gives nullptr
    // and is refused before anything is written.
    const auto* Bitmap = dynamic_cast<const TBitmap*>(Graphic);
    if (Bitmap == nullptr) throw EInvalidGraphic("Invalid Graphic to File");
    // The length is known only once the image is written: a placeholder first, filled in after.
    WriteHeader(Stream, GraphicFollowsMarker, 0);
    Bitmap->SaveToStream(Stream);
    const std::int64_t Length = Stream.Size() - GraphicRecordHeaderSize;
    // The whole record must fit a byte string, whose length is an int.
    if (Length > INT_MAX - GraphicRecordHeaderSize)
      throw Platform::ERangeError("Graphic too large for its record");
    // Writing from position 0 replaces the six placeholder bytes and leaves the image behind them
    // in place. An image of 78 bytes gets the length bytes 4E 00 00 00.
    Stream.SetPosition(0);
    WriteHeader(Stream, GraphicFollowsMarker, static_cast<std::int32_t>(Length));
  }
  // The record is taken by the stream's size, because its position stands at 6 after the header
  // was rewritten.
  return AnsiString(std::string_view(reinterpret_cast<const char*>(Stream.Memory()),
                                     static_cast<std::size_t>(Stream.Size())));
}

TBytes GraphicToBytes(const Platform::TObject* Graphic) {
  return Wirebits::ToBytesKV(GraphicToAnsi(Graphic));
}

std::unique_ptr<TBitmap> BytesToGraphic(const TBytes& Bytes) {
  // This check comes first because the reads of bytes 0 to 5 and the subtraction of the header
  // size from Bytes.size() below depend on it; the unsigned subtraction would wrap on a shorter
  // array.
  if (Bytes.size() < GraphicRecordHeaderSize) InvalidRecord();
  const std::uint16_t Marker = static_cast<std::uint16_t>(Bytes[0] | Bytes[1] << 8);
  // The length field is not looked at here: FF FF followed by any four bytes means no bitmap.
  if (Marker == NoGraphicMarker) return nullptr;
  if (Marker != GraphicFollowsMarker) InvalidRecord();
  const auto Length = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(Bytes[2]) | static_cast<std::uint32_t>(Bytes[3]) << 8 |
      static_cast<std::uint32_t>(Bytes[4]) << 16 | static_cast<std::uint32_t>(Bytes[5]) << 24);
  // The length comes from the peer: it must lie within the bytes that arrived.
  if (Length < 0 || static_cast<std::size_t>(Length) > Bytes.size() - GraphicRecordHeaderSize)
    InvalidRecord();

  Platform::TMemoryStream Image;
  // Copying just Length bytes keeps whatever follows the record out of the loader's reach.
  Image.WriteBuffer(Bytes.data() + GraphicRecordHeaderSize, Length);
  Image.SetPosition(0);
  auto Bitmap = std::make_unique<TBitmap>();
  // A refusal by the loader is turned into this function's own text; exceptions of other types
  // pass through unchanged.
  try {
    Bitmap->LoadFromStream(Image);
  } catch (const EInvalidGraphic&) {
    InvalidRecord();
  }
  return Bitmap;
}

}  // namespace WirebitsGraphic
