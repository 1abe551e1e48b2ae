#pragma once
// How many bytes a BMP image says it occupies, read from its headers alone, so that bytes from
// a peer can be checked before a decoder allocates pixels for them.
//
// Layout read (little-endian):
//
//   file header, 14 bytes
//     0   2  "BM"
//     10  4  offset of the pixel rows from the start of the image
//   info header, from offset 14
//     14  4  size of the info header: 12 (core form) or 40 and more
//     core form:   18 u16 width, 20 u16 height, 24 u16 bits per pixel; never compressed
//     longer form: 18 i32 width, 22 i32 height (negative: rows stored top down),
//                  28 u16 bits per pixel, 30 u32 compression (0 = none, 3 = bit fields)
//
// An uncompressed image stores Height rows of ((Width * bits + 31) / 32) * 4 bytes each from
// the pixel offset on, so it ends at offset + rows * row size. Compressed images (run-length
// and embedded forms) can claim any number of pixels from a few bytes and are not accepted.
// Pure function; any thread; never throws.

#include <cstdint>

namespace WirebitsGraphic {

struct TBmpExtent {
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // rows, always positive
  std::int64_t Bytes = 0;   // where the last pixel row ends
};

// The extent of the image in Data[0, Count), or false when its headers are not those of an
// uncompressed BMP image with at least one pixel whose rows all lie within Count bytes.
bool ReadBmpExtent(const std::uint8_t* Data, std::int64_t Count, TBmpExtent& Extent);

}  // namespace WirebitsGraphic
