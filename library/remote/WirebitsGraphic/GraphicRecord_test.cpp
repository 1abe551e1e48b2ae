/*
 * Checks the graphic record from both sides: the exact bytes written for no bitmap, for a picture
 * and for a bitmap without pixels, and what reading them gives back. The refusal tests take one
 * good record and damage a single aspect of it at a time, or wrap a bad BMP header in a record,
 * and expect one fixed exception text. Objects that are not bitmaps of this library are tried on
 * the writing side only.
 */
#include "WirebitsGraphic/GraphicRecord.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Bytewell/BytewellTestSupport.h"
#include "Platform/Exception.h"
#include "Platform/TBitmap.h"
#include "WirebitsGraphic/WirebitsGraphicTestSupport.h"

namespace WirebitsGraphic {
namespace {

using BytewellTesting::ExpectRaises;
using WirebitsGraphicTesting::BmpHeader;
using WirebitsGraphicTesting::DistinctPixels;
using WirebitsGraphicTesting::PictureRecord;
using WirebitsGraphicTesting::PutLittleEndian;

TEST(GraphicRecord, NoBitmapIsSixFixedBytesAndReadsBackAsNone) {
  const TBytes Expected = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Wirebits::ToBytesKV(GraphicToAnsi(nullptr)), Expected);
  EXPECT_EQ(GraphicToBytes(nullptr), Expected);
  EXPECT_EQ(BytesToGraphic(Expected), nullptr);
}

TEST(GraphicRecord, PictureRecordIsMarkerLengthAndBmpImage) {
  const TBitmap Bitmap(DistinctPixels(3, 2));
  const TBytes Record = GraphicToBytes(&Bitmap);
  // The reads below go up to index 7, so a shorter record has to stop the test here.
  ASSERT_GT(Record.size(), 8u);
  EXPECT_EQ(Record[0], 0x6B);
  EXPECT_EQ(Record[1], 0x2B);
  const std::uint32_t Length = static_cast<std::uint32_t>(
      Record[2] | Record[3] << 8 | Record[4] << 16 | static_cast<std::uint32_t>(Record[5]) << 24);
  EXPECT_EQ(Length, Record.size() - 6);
  EXPECT_EQ(Record[6], 'B');
  EXPECT_EQ(Record[7], 'M');
  EXPECT_EQ(Wirebits::BytesToAnsiStringKV(Record), GraphicToAnsi(&Bitmap));
}

TEST(GraphicRecord, PictureSurvivesTheRoundTripPixelForPixel) {
  // The source image is kept to compare against, since the bitmap read back is a separate object.
  const QImage Original = DistinctPixels(5, 3);
  const TBitmap Bitmap(Original);
  TBytes Record = GraphicToBytes(&Bitmap);
  // Bytes after the image belong to whatever follows the record on the wire.
  Record.insert(Record.end(), {'t', 'a', 'i', 'l'});

  const std::unique_ptr<TBitmap> Back = BytesToGraphic(Record);
  // A failed assertion ends the test, so the null pointer is not dereferenced below.
  ASSERT_NE(Back, nullptr);
  ASSERT_EQ(Back->Width(), 5);
  ASSERT_EQ(Back->Height(), 3);
  for (int Y = 0; Y < 3; ++Y)
    for (int X = 0; X < 5; ++X)
      EXPECT_EQ(Back->Image().pixel(X, Y), Original.pixel(X, Y)) << X << "," << Y;
}

// A bitmap without pixels is not the same as no bitmap: its record has the marker 6B 2B with
// length 0 and reads back as an empty object, while FF FF reads back as nullptr.
TEST(GraphicRecord, BitmapWithoutPixelsTravelsAsAnEmptyImage) {
  const TBitmap Empty;
  const TBytes Record = GraphicToBytes(&Empty);
  EXPECT_EQ(Record, (TBytes{0x6B, 0x2B, 0x00, 0x00, 0x00, 0x00}));
  const std::unique_ptr<TBitmap> Back = BytesToGraphic(Record);
  ASSERT_NE(Back, nullptr);
  EXPECT_TRUE(Back->Empty());
}

TEST(GraphicRecord, OnlyBitmapsAndNilBecomeRecords) {
  const Platform::TObject Plain;
  const Platform::TBitmap SizeOnly;  // the measuring bitmap has a size but no pixels to send
  const Platform::Exception Error("x");
  // The casts bring the pointers to one type; a braced list of different pointer types could not
  // be looped over.
  for (const Platform::TObject* Foreign : {&Plain, static_cast<const Platform::TObject*>(&SizeOnly),
                                           static_cast<const Platform::TObject*>(&Error)}) {
    ExpectRaises([&] { GraphicToAnsi(Foreign); }, "Invalid Graphic to File");
    ExpectRaises([&] { GraphicToBytes(Foreign); }, "Invalid Graphic to File");
  }
}

TEST(GraphicRecord, RefusesBytesThatAreNotAGraphicRecord) {
  const TBitmap Bitmap(DistinctPixels(4, 4));
  const TBytes Good = GraphicToBytes(&Bitmap);
  const std::size_t ImageLength = Good.size() - 6;

  // Replaces only the four length bytes at offset 2, so marker and image stay good and the length
  // alone decides the outcome.
  auto WithLength = [&](std::uint32_t Length) {
    TBytes Record = Good;
    PutLittleEndian(Record, 2, Length, 4);
    return Record;
  };
  auto Truncated = [&](std::size_t Size) { return TBytes(Good.begin(), Good.begin() + Size); };
  TBytes WrongMarker = Good;
  // The marker is stored low byte first, so this changes its high byte: 0x2B6B becomes 0x2C6B,
  // which is neither of the two known markers.
  WrongMarker[1] = 0x2C;
  TBytes NotBmp = Good;
  NotBmp[6] = 'X';
  // The image cut short, with a length that tells the truth about the cut.
  TBytes CutImage = Truncated(6 + 60);
  // With a length of 60 that matches the bytes present, the record passes the length check, and
  // the refusal has to come from loading the image.
  PutLittleEndian(CutImage, 2, 60, 4);

  struct Case {
    const char* Name;
    TBytes Bytes;
  };
  // Two cases start with the marker for no bitmap but are shorter than six bytes, so they must be
  // refused and not read as nullptr. As a signed number 0xFFFFFFFF is -1 and 0x80000000 is -2^31,
  // both caught as negative; 0x7FFFFFFF is positive and is caught because it exceeds the bytes
  // present.
  const Case Cases[] = {
      {"empty", {}},
      {"marker only", {0xFF, 0xFF}},
      {"no bitmap, five bytes", {0xFF, 0xFF, 0, 0, 0}},
      {"zero marker", {0, 0, 0, 0, 0, 0}},
      {"wrong marker", WrongMarker},
      {"header cut", Truncated(5)},
      {"image cut, length unchanged", Truncated(Good.size() - 1)},
      {"negative length", WithLength(0xFFFFFFFFu)},
      {"most negative length", WithLength(0x80000000u)},
      {"length one past the bytes", WithLength(static_cast<std::uint32_t>(ImageLength + 1))},
      {"largest length", WithLength(0x7FFFFFFFu)},
      {"not a BMP image", NotBmp},
      {"BMP image cut short", CutImage},
      {"header claims far more pixels than bytes", PictureRecord(BmpHeader(30000, 30000))},
      {"header claims negative width", PictureRecord(BmpHeader(-4, 4))},
      {"header claims no pixels", PictureRecord(BmpHeader(0, 0))},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    ExpectRaises([&] { BytesToGraphic(C.Bytes); }, "Invalid Graphic in BytesToGraphic");
  }
}

}  // namespace
}  // namespace WirebitsGraphic
