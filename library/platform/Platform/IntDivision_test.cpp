/*
 * Checks IntDiv's rounding, its two exceptions and the message text.
 */
#include "Platform/IntDivision.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace Platform {
namespace {

TEST(IntDiv, TruncatesTowardZeroAndRaisesWhereTheProcessorWouldTrap) {
  EXPECT_EQ(IntDiv(7, 2), 3);
  // -3.5 becomes -3; rounding down would give -4.
  EXPECT_EQ(IntDiv(-7, 2), -3);
  EXPECT_EQ(IntDiv(7u, 2u), 3u);

  EXPECT_THROW(IntDiv(1, 0), EDivByZero);
  EXPECT_THROW(IntDiv(1u, 0u), EDivByZero);
  // The quotient would be 2147483648, one above the largest 32-bit value; dividing by 1 below
  // still fits.
  EXPECT_THROW(IntDiv(std::numeric_limits<std::int32_t>::min(), -1), ERangeError);
  EXPECT_EQ(IntDiv(std::numeric_limits<std::int32_t>::min(), 1),
            std::numeric_limits<std::int32_t>::min());
  try {
    IntDiv(5, 0);
  } catch (const EDivByZero& E) {
    EXPECT_EQ(E.Message(), "Division by zero");
  }
}

}  // namespace
}  // namespace Platform
