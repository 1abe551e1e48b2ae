/*
 * Tests when TKVObjList deletes its objects: an owning list does so as items are deleted, replaced
 * or cleared, a non-owning one leaves them to the caller, and an object listed twice goes only
 * with its last item. TApp::Alive, shared by the tests, counts the living objects, so each test
 * has to bring it back to 0.
 */
#include "Tallyrack/TKVObjList.h"

#include <gtest/gtest.h>

#include "Headcount/ObjectCounter.h"
#include "Tallyrack/TallyrackTestSupport.h"

namespace Tallyrack {
namespace {

using Platform::TObject;
using TallyrackTesting::TApp;

TEST(KVObjList, OwningListDeletesOnDeleteAndDestruction) {
  auto List = std::make_unique<TKVObjList>();
  EXPECT_TRUE(List->OwnsObjects());
  auto* First = new TApp;
  List->Add(First);
  List->Add(new TApp);
  List->Delete(0);
  EXPECT_EQ(TApp::Alive, 1);
  List->SetItems(0, new TApp);  // the replaced object goes too
  EXPECT_EQ(TApp::Alive, 1);
  List.reset();
  EXPECT_EQ(TApp::Alive, 0);
}

TEST(KVObjList, ExtractHandsTheObjectBackAlive) {
  TKVObjList List;
  auto* App = new TApp;
  List.Add(App);
  EXPECT_EQ(List.Extract(App), App);
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.Extract(App), nullptr);
  EXPECT_EQ(TApp::Alive, 1);
  // Notify deletes only on lnDeleted, so the extracted object survived and the test has to free
  // it.
  delete App;
}

TEST(KVObjList, NonOwningListLeavesObjectsAlone) {
  // This object lives on the stack, so the list below must not own it.
  TApp App;
  {
    TKVObjList List(false);
    List.Add(&App);
    List.Remove(&App);
    List.Add(&App);
  }
  EXPECT_EQ(TApp::Alive, 1);
}

TEST(KVObjList, NilItemsComeAndGoWithoutEffect) {
  TKVObjList List;
  List.Add(nullptr);
  List.Add(new TApp);
  // Notify skips the nil item, and the object moves down to index 0.
  List.Delete(0);
  EXPECT_EQ(TApp::Alive, 1);
  EXPECT_NE(List.Items(0), nullptr);
}

TEST(KVObjList, FreeListFOFreesObjectsWhetherOwnedOrNot) {
  // An owning list deletes its objects through its own destruction; for the other,
  // Keepsake::FreeListFO has to do it.
  for (bool Owns : {true, false}) {
    auto List = std::make_unique<TKVObjList>(Owns);
    List->Add(new TApp);
    List->Add(nullptr);
    List->Add(new TApp);
    FreeListFO(List);
    EXPECT_EQ(List, nullptr);
    EXPECT_EQ(TApp::Alive, 0) << Owns;
  }
  std::unique_ptr<TKVObjList> Nil;
  FreeListFO(Nil);
  EXPECT_EQ(Nil, nullptr);
}

// Every LetGo must also leave List empty, because the loop checks that after each case. The items
// are Twice, another object, Twice again and nil.
TEST(KVObjList, AnObjectListedTwiceIsDeletedOnce) {
  // Each way an owning list lets go of its items, on a list naming one object twice.
  const struct {
    const char* Name;
    void (*LetGo)(std::unique_ptr<TKVObjList>& List);
  } Cases[] = {
      {"FreeListFO", [](std::unique_ptr<TKVObjList>& List) { FreeListFO(List); }},
      {"destruction", [](std::unique_ptr<TKVObjList>& List) { List.reset(); }},
      {"Clear",
       [](std::unique_ptr<TKVObjList>& List) {
         // Clear counts two items for Twice beforehand; the first notification lowers that to 1
         // and keeps the object, the second reaches 0 and deletes it.
         List->Clear();
         EXPECT_EQ(List->Count(), 0);
         List.reset();
       }},
      {"Remove",
       [](std::unique_ptr<TKVObjList>& List) {
         TObject* Twice = List->Items(0);
         // One item goes, but StillListed finds the other, so both objects stay alive until the
         // second Remove.
         List->Remove(Twice);
         EXPECT_EQ(TApp::Alive, 2) << "an item still names it";
         List->Remove(Twice);
         EXPECT_EQ(TApp::Alive, 1);
         List.reset();
       }},
      {"Put",
       [](std::unique_ptr<TKVObjList>& List) {
         // Index 2 is the second item for Twice. Index 0 still names it, so it is deleted only
         // when that item is overwritten as well.
         List->SetItems(2, nullptr);
         EXPECT_EQ(TApp::Alive, 2);
         List->SetItems(0, nullptr);
         EXPECT_EQ(TApp::Alive, 1);
         List.reset();
       }},
  };
  for (const auto& Case : Cases) {
    auto List = std::make_unique<TKVObjList>();
    auto* Twice = new TApp;
    List->Add(Twice);
    List->Add(new TApp);
    List->Add(Twice);
    List->Add(nullptr);
    Case.LetGo(List);
    EXPECT_EQ(List, nullptr) << Case.Name;
    EXPECT_EQ(TApp::Alive, 0) << Case.Name;
  }
}

TEST(KVObjList, CountsItselfInTheObjectCounter) {
  // Other counted objects may exist already, so the test compares with the starting count.
  const std::int32_t Before = Headcount::CurrentObjectCount();
  auto List = std::make_unique<TKVObjList>();
  EXPECT_EQ(Headcount::CurrentObjectCount(), Before + 1);
  List.reset();
  EXPECT_EQ(Headcount::CurrentObjectCount(), Before);
}

}  // namespace
}  // namespace Tallyrack
