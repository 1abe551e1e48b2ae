#pragma once
// Helpers for the unit's tests: pictures with known pixels and hand-made BMP headers.

#include <QImage>
#include <cstdint>
#include <vector>

#include "Wirebits/ByteArrays.h"

namespace WirebitsGraphicTesting {

// A Width x Height opaque picture in which every pixel has a colour of its own.
inline QImage DistinctPixels(int Width, int Height) {
  QImage Image(Width, Height, QImage::Format_RGB32);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X)
      Image.setPixel(X, Y, qRgb(40 * X + 3, 50 * Y + 7, (X * 31 + Y * 17) & 0xFF));
  return Image;
}

inline void PutLittleEndian(Wirebits::TBytes& Bytes, std::size_t Offset, std::uint32_t Value,
                            int Width) {
  for (int I = 0; I < Width; ++I)
    Bytes[Offset + static_cast<std::size_t>(I)] = static_cast<std::uint8_t>(Value >> (8 * I));
}

// The 54-byte file and info header of an uncompressed 24-bit BMP of the given size, with no
// pixel data after it.
inline Wirebits::TBytes BmpHeader(std::int32_t Width, std::int32_t Height) {
  Wirebits::TBytes Bytes(54, 0);
  Bytes[0] = 'B';
  Bytes[1] = 'M';
  PutLittleEndian(Bytes, 2, 54, 4);   // file size as the header claims it
  PutLittleEndian(Bytes, 10, 54, 4);  // offset of the pixels
  PutLittleEndian(Bytes, 14, 40, 4);  // info header size
  PutLittleEndian(Bytes, 18, static_cast<std::uint32_t>(Width), 4);
  PutLittleEndian(Bytes, 22, static_cast<std::uint32_t>(Height), 4);
  PutLittleEndian(Bytes, 26, 1, 2);   // planes
  PutLittleEndian(Bytes, 28, 24, 2);  // bits per pixel
  return Bytes;
}

// A graphic record around Image: marker 11115, Image's length, Image.
inline Wirebits::TBytes PictureRecord(const Wirebits::TBytes& Image) {
  Wirebits::TBytes Record(6, 0);
  PutLittleEndian(Record, 0, 11115, 2);
  PutLittleEndian(Record, 2, static_cast<std::uint32_t>(Image.size()), 4);
  Record.insert(Record.end(), Image.begin(), Image.end());
  return Record;
}

}  // namespace WirebitsGraphicTesting
