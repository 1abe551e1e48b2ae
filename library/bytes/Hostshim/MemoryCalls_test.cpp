/*
 * Pins the exact limit, the forward copy order and the error texts of the two memory calls, whose
 * spelling must stay as it is.
 */
#include "Hostshim/MemoryCalls.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Hostshim {
namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture; the buffer they use
// therefore has to be at namespace scope.
std::string MessageOf(void (*Call)()) {
  try {
    Call();
  } catch (const Platform::Exception& E) {
    return E.Message();
  }
  return "no exception";
}

TEST(MemoryCalls, ClearAndCopyUpToTheLimit) {
  // One byte more than the limit: the last one keeps its 7 and shows that neither call writes past
  // Length.
  std::vector<std::uint8_t> Buffer(MaxMemoryCallLength + 1, 7);
  ZeroMemory(Buffer.data(), MaxMemoryCallLength);
  EXPECT_EQ(Buffer[MaxMemoryCallLength - 1], 0);
  EXPECT_EQ(Buffer[MaxMemoryCallLength], 7);

  std::vector<std::uint8_t> Source(MaxMemoryCallLength, 9);
  CopyMemory(Buffer.data(), Source.data(), MaxMemoryCallLength);
  EXPECT_EQ(Buffer[0], 9);
  EXPECT_EQ(Buffer[MaxMemoryCallLength - 1], 9);
  EXPECT_EQ(Buffer[MaxMemoryCallLength], 7);
}

TEST(MemoryCalls, CopyRunsForwardOverOverlappingAreas) {
  std::uint8_t Bytes[] = {1, 2, 3, 4, 5};
  CopyMemory(Bytes + 1, Bytes, 4);  // each byte copied is read again: the first one spreads
  EXPECT_EQ(std::vector<std::uint8_t>(Bytes, Bytes + 5),
            (std::vector<std::uint8_t>{1, 1, 1, 1, 1}));
}

std::vector<std::uint8_t> Untouched(16, 5);

TEST(MemoryCalls, RefuseMoreThanTheLimitWithTheirOwnTextsAndTouchNothing) {
  EXPECT_EQ(MessageOf([] { ZeroMemory(Untouched.data(), MaxMemoryCallLength + 1); }),
            "ZeroMemory Length exceeeded 200001");
  // The source is just two bytes long, so the length must be refused before anything is read from
  // it.
  EXPECT_EQ(MessageOf([] { CopyMemory(Untouched.data(), "x", MaxMemoryCallLength + 1); }),
            "CopyMemory Length exceeded 200001");
  // -1 converts to 4294967295, the largest count, and so fails the same limit check.
  EXPECT_EQ(MessageOf([] { ZeroMemory(Untouched.data(), static_cast<std::uint32_t>(-1)); }),
            "ZeroMemory Length exceeeded 4294967295");
  EXPECT_EQ(Untouched, std::vector<std::uint8_t>(16, 5));
}

}  // namespace
}  // namespace Hostshim
