#include "KVLibVCL/PlaceControlLeftOf.h"

#include <gtest/gtest.h>

#include "KVLibVCL/KVLibVCLTestSupport.h"

namespace KVLibVCL {
namespace {

TEST(PlaceControlLeftOf, RightEdgeToXAndCentredOnAPositiveY) {
  const struct {
    int Width, Height, X, Y;
    int Left, Top;
  } Cases[] = {
      {21, 21, 100, 50, 79, 40},  // 21 div 2 = 10
      {21, 21, 100, 0, 79, 7},    // Y 0: only Left changes (the top was 7)
      {21, 21, 100, -3, 79, 7},  {30, 20, 10, 5, -20, -5},  // may leave the parent's area
      {30, 1, 40, 1, 10, 1},
  };
  for (const auto& Case : Cases) {
    KVLibVCLTesting::TRectControl Control(3, 7, Case.Width, Case.Height);
    PlaceControlLeftOf(&Control, Case.X, Case.Y);
    EXPECT_EQ(Control.Left(), Case.Left) << Case.X << "," << Case.Y;
    EXPECT_EQ(Control.Top(), Case.Top) << Case.X << "," << Case.Y;
  }
  PlaceControlLeftOf(nullptr, 100, 50);  // nothing
}

}  // namespace
}  // namespace KVLibVCL
