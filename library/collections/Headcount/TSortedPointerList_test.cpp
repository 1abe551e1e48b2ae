/*
 * Checks the sorted address list from outside, with made-up addresses that are compared but never
 * read. Integers are turned into pointers to fill a list, then read back as integers through
 * ForEach, so an expected list can be written as plain numbers. The cases cover order, search
 * results, removal, index errors, re-entry from a visitor, and several threads at once. Each test
 * builds its own list, so their order does not matter.
 */
#include "Headcount/TSortedPointerList.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Headcount {
namespace {

// The list only compares addresses, so tests may list made-up ones; they are never read.
TSortedPointerList::TItem Ptr(std::intptr_t Value) {
  return reinterpret_cast<TSortedPointerList::TItem>(Value);
}

std::vector<std::intptr_t> Contents(const TSortedPointerList& List) {
  std::vector<std::intptr_t> Values;
  List.ForEach(
      [&](TSortedPointerList::TItem P) { Values.push_back(reinterpret_cast<std::intptr_t>(P)); });
  return Values;
}

TEST(SortedPointerList, KeepsAscendingOrderAndIgnoresRepeats) {
  TSortedPointerList List;
  List.Add(Ptr(3));
  List.Add(Ptr(1));
  List.Add(Ptr(2));
  EXPECT_EQ(Contents(List), (std::vector<std::intptr_t>{1, 2, 3}));
  // The search finds 2 at index 1, so Add returns that position and inserts nothing.
  EXPECT_EQ(List.Add(Ptr(2)), 1);
  EXPECT_EQ(List.Count(), 3);
  List.PutItem(0, Ptr(4));  // the index is ignored: the value goes where it belongs
  EXPECT_EQ(Contents(List), (std::vector<std::intptr_t>{1, 2, 3, 4}));
}

TEST(SortedPointerList, FindObjectGivesPositionOrInsertionPoint) {
  struct TCase {
    std::vector<std::intptr_t> Items;
    std::intptr_t Wanted;
    bool Found;
    int Index;
  };
  // Index is the position when Found, else the insertion point. For 45 among seven items the
  // search narrows 0..6 to 3..6 (40 is smaller), then to 3..4 (50 is larger), and answers 3 + 1 =
  // 4. For 15 in {10, 20} the loop never runs and the answer is 0 + 1 = 1.
  const TCase Cases[] = {
      {{}, 5, false, 0},
      {{10}, 5, false, 0},
      {{10}, 10, true, 0},
      {{10}, 15, false, 1},
      {{10, 20}, 5, false, 0},
      {{10, 20}, 10, true, 0},
      {{10, 20}, 15, false, 1},
      {{10, 20}, 20, true, 1},
      {{10, 20}, 25, false, 2},
      {{10, 20, 30, 40, 50, 60, 70}, 40, true, 3},
      {{10, 20, 30, 40, 50, 60, 70}, 30, true, 2},
      {{10, 20, 30, 40, 50, 60, 70}, 60, true, 5},
      {{10, 20, 30, 40, 50, 60, 70}, 45, false, 4},
      {{10, 20, 30, 40, 50, 60, 70}, 11, false, 1},
      {{10, 20, 30, 40, 50, 60, 70}, 69, false, 6},
  };
  for (const TCase& Case : Cases) {
    TSortedPointerList List;
    for (std::intptr_t Item : Case.Items) List.Add(Ptr(Item));
    // No case expects -7, so a search that returned without setting Index would fail the check
    // below.
    int Index = -7;
    EXPECT_EQ(List.FindObject(Ptr(Case.Wanted), Index), Case.Found) << Case.Wanted;
    EXPECT_EQ(Index, Case.Index) << Case.Wanted;
    EXPECT_EQ(List.IndexOf(Ptr(Case.Wanted)), Case.Found ? Case.Index : -1);
  }
}

TEST(SortedPointerList, OrdersAddressesAsSignedValues) {
  TSortedPointerList List;
  List.Add(Ptr(16));
  List.Add(Ptr(-16));  // top bit set: sorts first
  List.Add(Ptr(0));
  EXPECT_EQ(Contents(List), (std::vector<std::intptr_t>{-16, 0, 16}));
}

TEST(SortedPointerList, DropObjectRemovesOnlyListedItems) {
  TSortedPointerList List;
  List.Add(Ptr(10));
  List.Add(Ptr(20));
  // The search for 15 fails but sets Index to 1, where 20 sits; erasing without testing the result
  // would remove 20.
  EXPECT_FALSE(List.DropObject(Ptr(15)));
  EXPECT_EQ(Contents(List), (std::vector<std::intptr_t>{10, 20}));
  EXPECT_TRUE(List.DropObject(Ptr(10)));
  EXPECT_FALSE(List.DropObject(Ptr(10)));
  EXPECT_EQ(Contents(List), (std::vector<std::intptr_t>{20}));
}

TEST(SortedPointerList, GetItemOutsideTheListRaisesIndexError) {
  TSortedPointerList List;
  List.Add(Ptr(10));
  EXPECT_EQ(List.GetItem(0), Ptr(10));
  // With one item only index 0 is valid, so these are the nearest wrong indexes on either side.
  for (int Index : {-1, 1}) {
    try {
      List.GetItem(Index);
      ADD_FAILURE() << "no exception for " << Index;
    } catch (const Platform::EListError& E) {
      EXPECT_EQ(E.Message(), "List index out of bounds (" + std::to_string(Index) + ")");
    }
  }
}

TEST(SortedPointerList, ForEachVisitorMayCallBackIntoTheList) {
  TSortedPointerList List;
  List.Add(Ptr(10));
  List.Add(Ptr(20));
  int Seen = 0;
  // IndexOf takes the lock that ForEach already holds on this thread, which works only because the
  // lock is re-entrant.
  List.ForEach([&](TSortedPointerList::TItem P) { Seen += List.IndexOf(P) >= 0 ? 1 : 0; });
  EXPECT_EQ(Seen, 2);
}

TEST(SortedPointerList, ConcurrentAddsAndDropsLoseNothing) {
  TSortedPointerList List;
  constexpr int Threads = 4;
  constexpr int PerThread = 2000;
  std::vector<std::thread> Workers;
  for (int T = 0; T < Threads; ++T) {
    // T is captured by value because the loop changes it while the threads run.
    Workers.emplace_back([&List, T] {
      // Every thread has its own range: thread 0 adds 16 to 32000, thread 1 starts at 32016. No
      // thread can therefore drop another's item, and the + 1 keeps null out.
      for (int I = 0; I < PerThread; ++I) List.Add(Ptr(16 * (T * PerThread + I + 1)));
      // Drop every second one of our own again.
      for (int I = 0; I < PerThread; I += 2) List.DropObject(Ptr(16 * (T * PerThread + I + 1)));
    });
  }
  for (std::thread& Worker : Workers) Worker.join();
  // Each thread drops 1000 of its 2000 addresses, so 4 * 2000 / 2 = 4000 remain.
  ASSERT_EQ(List.Count(), Threads * PerThread / 2);
  const std::vector<std::intptr_t> Values = Contents(List);
  // Strictly ascending values rule out repeats as well as wrong order.
  for (std::size_t I = 1; I < Values.size(); ++I) ASSERT_LT(Values[I - 1], Values[I]);
}

}  // namespace
}  // namespace Headcount
