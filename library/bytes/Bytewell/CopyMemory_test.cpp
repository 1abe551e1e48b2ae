/*
 * Checks the bounded copy at its limit, just above it, with overlapping areas and with a count of
 * zero. The overlap tests pin the byte order that callers can rely on.
 */
#include "Bytewell/CopyMemory.h"

#include <vector>

#include <gtest/gtest.h>

#include "Bytewell/AnsiString.h"
#include "Platform/Exception.h"

namespace Bytewell {
namespace {

TEST(CopyMemory, CopiesUpToTheLimitAndRaisesAboveIt) {
  std::vector<unsigned char> Source(200001, 7), Dest(200001, 0);
  CopyMemory(Dest.data(), Source.data(), 200000);
  EXPECT_EQ(Dest[199999], 7);
  EXPECT_EQ(Dest[200000], 0);
  struct Case {
    std::uint32_t Count;
    const char* Message;
  };
  for (const Case& C :
       {Case{200001, "CopyMemory Length exceeeded 200001"},
        Case{static_cast<std::uint32_t>(-1), "CopyMemory Length exceeeded 4294967295"}}) {
    // A fresh target for each case shows that the exception comes before the first byte is
    // written.
    std::vector<unsigned char> Untouched(8, 0);
    try {
      CopyMemory(Untouched.data(), Source.data(), C.Count);
      ADD_FAILURE() << C.Count;
    } catch (const Platform::Exception& E) {
      EXPECT_EQ(E.Message(), C.Message);
    }
    EXPECT_EQ(Untouched[0], 0);
  }
}

TEST(CopyMemory, OverlappingAreasAreCopiedForward) {
  unsigned char Down[] = {1, 2, 3, 4, 5};
  // Each source byte is read before it is overwritten, so the run shifts down and the last 5
  // stays.
  CopyMemory(Down, Down + 1, 4);
  EXPECT_EQ(std::vector<unsigned char>(Down, Down + 5),
            (std::vector<unsigned char>{2, 3, 4, 5, 5}));
  // Forward order repeats the first bytes when the destination starts inside the source.
  unsigned char Up[] = {1, 2, 3, 4, 5};
  // Up[1] becomes 1, then Up[2] is read from the new Up[1], and so on.
  CopyMemory(Up + 1, Up, 4);
  EXPECT_EQ(std::vector<unsigned char>(Up, Up + 5), (std::vector<unsigned char>{1, 1, 1, 1, 1}));
}

TEST(CopyMemory, ZeroCountCopiesNothing) {
  unsigned char Dest[] = {9};
  // A count of 0 returns before either pointer is used, so a null source is allowed.
  CopyMemory(Dest, nullptr, 0);
  EXPECT_EQ(Dest[0], 9);
}

}  // namespace
}  // namespace Bytewell
