/*
 * Builds small BMP images by hand and checks which of them ReadBmpExtent measures and which it
 * refuses. Two builders make the longer and the core header form, each followed by a chosen number
 * of filler bytes, so a test can place the end of the data exactly at, after or one byte before
 * the end of the last row. Further bad images are made by overwriting single header fields of a
 * good one.
 */
#include "WirebitsGraphic/BmpExtent.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "WirebitsGraphic/WirebitsGraphicTestSupport.h"

namespace WirebitsGraphic {
namespace {

using WirebitsGraphicTesting::BmpHeader;
using WirebitsGraphicTesting::PutLittleEndian;

// A header for Width x Height at Bits per pixel with Compression, followed by Pixels bytes.
Wirebits::TBytes Image(std::int32_t Width, std::int32_t Height, int Bits, std::uint32_t Compression,
                       std::size_t Pixels) {
  Wirebits::TBytes Bytes = BmpHeader(Width, Height);
  PutLittleEndian(Bytes, 28, static_cast<std::uint32_t>(Bits), 2);
  PutLittleEndian(Bytes, 30, Compression, 4);
  // The pixel bytes are filler: only their number matters, since ReadBmpExtent does not look at
  // pixel values.
  Bytes.resize(Bytes.size() + Pixels, 0x5A);
  return Bytes;
}

// The older 12-byte core header: 16-bit width and height, 24 bits per pixel.
Wirebits::TBytes CoreImage(std::uint16_t Width, std::uint16_t Height, std::size_t Pixels) {
  // 26 bytes are the 14-byte file header and the 12-byte core header, so the pixel offset written
  // below is 26 as well.
  Wirebits::TBytes Bytes(26, 0);
  Bytes[0] = 'B';
  Bytes[1] = 'M';
  PutLittleEndian(Bytes, 10, 26, 4);
  PutLittleEndian(Bytes, 14, 12, 4);
  PutLittleEndian(Bytes, 18, Width, 2);
  PutLittleEndian(Bytes, 20, Height, 2);
  PutLittleEndian(Bytes, 22, 1, 2);
  PutLittleEndian(Bytes, 24, 24, 2);
  Bytes.resize(Bytes.size() + Pixels, 0x5A);
  return Bytes;
}

TEST(BmpExtent, MeasuresUncompressedImagesWhoseRowsArePresent) {
  struct Case {
    const char* Name;
    Wirebits::TBytes Bytes;
    std::int32_t Width, Height;
    std::int64_t End;
  };
  // 33 pixels of 1 bit need (33 + 31) / 32 = 2 words, so 8 bytes a row. The core image has 2
  // pixels of 24 bits, 6 bytes padded to 8, and three such rows make 24.
  const Case Cases[] = {
      // 3 pixels of 24 bits = 9 bytes, padded to 12 per row.
      {"24 bits, rows padded", Image(3, 2, 24, 0, 24), 3, 2, 54 + 24},
      {"bytes after the image", Image(3, 2, 24, 0, 30), 3, 2, 54 + 24},
      {"rows top down", Image(3, -2, 24, 0, 24), 3, 2, 54 + 24},
      {"1 bit, 33 pixels: two words a row", Image(33, 1, 1, 0, 8), 33, 1, 54 + 8},
      {"32 bits in bit fields", Image(2, 2, 32, 3, 16), 2, 2, 54 + 16},
      {"core header", CoreImage(2, 3, 24), 2, 3, 26 + 24},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBmpExtent Extent;
    ASSERT_TRUE(ReadBmpExtent(C.Bytes.data(), static_cast<std::int64_t>(C.Bytes.size()), Extent));
    EXPECT_EQ(Extent.Width, C.Width);
    EXPECT_EQ(Extent.Height, C.Height);
    EXPECT_EQ(Extent.Bytes, C.End);
  }
}

TEST(BmpExtent, RefusesHeadersThatClaimMoreThanIsThere) {
  Wirebits::TBytes BadHeaderSize = Image(1, 1, 24, 0, 4);
  // 20 is neither the core size 12 nor at least 40, so no known layout applies.
  PutLittleEndian(BadHeaderSize, 14, 20, 4);
  Wirebits::TBytes HeaderPastTheEnd = Image(1, 1, 24, 0, 4);
  PutLittleEndian(HeaderPastTheEnd, 14, 4000, 4);
  Wirebits::TBytes PixelsInsideTheHeader = Image(1, 1, 24, 0, 4);
  // Offset 20 would put pixels inside the headers, which take at least 14 + 12 = 26 bytes.
  PutLittleEndian(PixelsInsideTheHeader, 10, 20, 4);
  Wirebits::TBytes NotBm = Image(1, 1, 24, 0, 4);
  NotBm[1] = 'A';

  struct Case {
    const char* Name;
    Wirebits::TBytes Bytes;
  };
  // The 4 x 4 images with a refused compression and the 1 x 1 images with a refused bit count have
  // enough pixel bytes, so the format checks must refuse them, not the size check. The largest
  // sizes give rows of 4 * (2^31 - 1) bytes, which fit only in 64-bit arithmetic. The most
  // negative height becomes 2^31 rows of 4 bytes, while 64 bytes hold just 16.
  const Case Cases[] = {
      {"too short for any header", Wirebits::TBytes{'B', 'M', 0, 0}},
      {"not BM", NotBm},
      {"last row one byte short", Image(3, 2, 24, 0, 23)},
      {"core header, last row one byte short", CoreImage(2, 3, 23)},
      {"huge picture from a header alone", Image(30000, 30000, 24, 0, 0)},
      {"largest sizes", Image(0x7FFFFFFF, 0x7FFFFFFF, 32, 0, 64)},
      {"most negative height", Image(1, INT32_MIN, 24, 0, 64)},
      {"zero width", Image(0, 4, 24, 0, 64)},
      {"negative width", Image(-4, 4, 24, 0, 64)},
      {"run-length compressed", Image(4, 4, 8, 1, 64)},
      {"embedded compressed image", Image(4, 4, 24, 4, 64)},
      {"bit fields at 24 bits", Image(1, 1, 24, 3, 64)},
      {"odd bit count", Image(1, 1, 7, 0, 64)},
      {"unknown header size", BadHeaderSize},
      {"header past the end", HeaderPastTheEnd},
      {"pixels inside the header", PixelsInsideTheHeader},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBmpExtent Extent;
    EXPECT_FALSE(ReadBmpExtent(C.Bytes.data(), static_cast<std::int64_t>(C.Bytes.size()), Extent));
  }
}

}  // namespace
}  // namespace WirebitsGraphic
