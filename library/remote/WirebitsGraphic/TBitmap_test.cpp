/*
 * Checks that a bitmap survives a trip through a stream at a position other than the start, and
 * that a refused image raises without touching the picture already held.
 */
#include "WirebitsGraphic/TBitmap.h"

#include <gtest/gtest.h>

#include "Bytewell/BytewellTestSupport.h"
#include "Platform/TMemoryStream.h"
#include "WirebitsGraphic/WirebitsGraphicTestSupport.h"

namespace WirebitsGraphic {
namespace {

using WirebitsGraphicTesting::DistinctPixels;

TEST(Bitmap, SavesAndLoadsItsImageAtTheStreamPosition) {
  const QImage Original = DistinctPixels(7, 4);
  Platform::TMemoryStream Stream;
  Stream.WriteBuffer("abc", 3);
  TBitmap(Original).SaveToStream(Stream);
  Stream.SetPosition(3);

  TBitmap Back;
  Back.LoadFromStream(Stream);
  ASSERT_EQ(Back.Width(), 7);
  ASSERT_EQ(Back.Height(), 4);
  // QImage equality compares formats too, and the decoder may choose another than RGB32, so the
  // loaded image is converted first.
  EXPECT_EQ(Back.Image().convertToFormat(QImage::Format_RGB32), Original);
  EXPECT_TRUE(Back.InheritsFrom(Platform::TObject::StaticClass()));
  EXPECT_EQ(Back.ClassName(), "TBitmap");
}

TEST(Bitmap, RefusedImageLeavesTheBitmapAsItWas) {
  Platform::TMemoryStream Good;
  TBitmap(DistinctPixels(2, 2)).SaveToStream(Good);
  // Every row but the last: the decoder alone would accept it and invent the missing row.
  Platform::TMemoryStream Cut;
  Cut.WriteBuffer(Good.Memory(), Good.Size() - 1);
  Cut.SetPosition(0);

  // A 3 x 3 picture cannot be mistaken for the 2 x 2 one in the cut stream.
  TBitmap Bitmap(DistinctPixels(3, 3));
  BytewellTesting::ExpectRaises([&] { Bitmap.LoadFromStream(Cut); }, "Bitmap image is not valid");
  EXPECT_EQ(Bitmap.Image(), DistinctPixels(3, 3));
}

}  // namespace
}  // namespace WirebitsGraphic
