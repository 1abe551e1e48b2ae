/*
 * Checks the order of TList's notifications and its range errors, with a descendant that logs each
 * notification as the item's character plus a sign.
 */
#include "Platform/TList.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Platform {
namespace {

class TRecordingList : public TList {
 public:
  // Must clear here: in the base destructor Notify no longer reaches this class. Log still exists
  // while this body runs.
  ~TRecordingList() override { Clear(); }
  std::string Log;

 protected:
  void Notify(void* Ptr, TListNotification Action) override {
    Log += *static_cast<char*>(Ptr);
    Log += Action == lnAdded ? '+' : (Action == lnExtracted ? '^' : '-');
  }
};

TEST(TList, NotifiesAddExtractAndDeleteOfNonNilItems) {
  char A = 'a', B = 'b', C = 'c';
  TRecordingList List;
  List.Add(&A);
  List.Add(nullptr);
  List.Insert(0, &B);
  List.Add(&C);
  EXPECT_EQ(List.Extract(&A), &A);
  EXPECT_EQ(List.Extract(&A), nullptr);
  // The list is now b, null, c, so this deletion adds nothing to the log.
  List.Delete(1);  // the nil item
  List.Clear();
  EXPECT_EQ(List.Log, "a+b+c+a^c-b-");
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.Capacity(), 0);
}

TEST(TList, BadIndexesRaiseWithTheIndex) {
  TList List;
  List.Add(nullptr);
  try {
    List.Get(1);
    FAIL();
  } catch (const EListError& E) {
    EXPECT_STREQ(E.what(), "List index out of bounds (1)");
  }
  EXPECT_THROW(List.Delete(-1), EListError);
  // With one item, index 1 would append; 2 is the first bad one.
  EXPECT_THROW(List.Insert(2, nullptr), EListError);
  EXPECT_THROW(List.SetCapacity(0), EListError);
}

}  // namespace
}  // namespace Platform
