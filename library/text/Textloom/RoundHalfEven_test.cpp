/*
 * Checks rounding on exact halves, values close to a half and negative numbers.
 */
#include "Textloom/RoundHalfEven.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  // For -0.5 the floor is -1, which is odd, so the result moves up to 0.
  const struct {
    double Value;
    double Rounded;
  } Cases[] = {
      {0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4}, {-0.5, 0},  {-1.5, -2},
      {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {7, 7},   {-7.2, -7}, {1234567.5, 1234568},
  };
  for (const auto& Case : Cases) EXPECT_EQ(RoundHalfEven(Case.Value), Case.Rounded) << Case.Value;
}

}  // namespace
}  // namespace Textloom
