/*
 * Checks that repeated calls return the same bitmap, already sized, so callers may compare or keep
 * the pointer.
 */
#include "Pickwell/MeasureBitmap.h"

#include <gtest/gtest.h>

namespace Pickwell {
namespace {

TEST(MeasureBitmap, IsOneSharedBitmapOfOnePixel) {
  Platform::TBitmap* First = GetMeasureBitmap();
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->Width(), 1);
  EXPECT_EQ(First->Height(), 1);
  EXPECT_EQ(GetMeasureBitmap(), First);
  EXPECT_EQ(First->ClassName(), "TBitmap");
}

}  // namespace
}  // namespace Pickwell
