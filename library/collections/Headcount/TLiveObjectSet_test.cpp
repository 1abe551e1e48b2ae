#include "Headcount/TLiveObjectSet.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace Headcount {
namespace {

// Addresses that are only compared, never read.
TLiveObjectSet::TItem At(std::intptr_t Address) {
  return reinterpret_cast<TLiveObjectSet::TItem>(Address);
}

TEST(TLiveObjectSet, KeepsEachAddressOnceAndWalksThemInSignedAscendingOrder) {
  TLiveObjectSet Set;
  const std::intptr_t High = static_cast<std::intptr_t>(UINTPTR_MAX << 4);  // top bit set
  for (const std::intptr_t Address :
       {std::intptr_t{0x30}, std::intptr_t{0x10}, High, std::intptr_t{0x20}, std::intptr_t{0x10}})
    Set.Add(At(Address));
  EXPECT_EQ(Set.Count(), 4);
  EXPECT_TRUE(Set.Contains(At(0x20)));
  EXPECT_FALSE(Set.Contains(At(0x40)));
  EXPECT_TRUE(Set.Drop(At(0x30)));
  EXPECT_FALSE(Set.Drop(At(0x30)));  // absent: not an error
  std::vector<TLiveObjectSet::TItem> Walked;
  Set.ForEach([&](TLiveObjectSet::TItem Item) { Walked.push_back(Item); });
  // As TSortedPointerList orders them: an address with the top bit set sorts first.
  EXPECT_EQ(Walked, (std::vector<TLiveObjectSet::TItem>{At(High), At(0x10), At(0x20)}));
}

}  // namespace
}  // namespace Headcount
