#include "Tallyrack/TKVObjList.h"

#include <gtest/gtest.h>

#include "Headcount/ObjectCounter.h"
#include "Tallyrack/TallyrackTestSupport.h"

namespace Tallyrack {
namespace {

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
  delete App;
}

TEST(KVObjList, NonOwningListLeavesObjectsAlone) {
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
  List.Delete(0);
  EXPECT_EQ(TApp::Alive, 1);
  EXPECT_NE(List.Items(0), nullptr);
}

TEST(KVObjList, FreeListFOFreesObjectsWhetherOwnedOrNot) {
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

TEST(KVObjList, CountsItselfInTheObjectCounter) {
  const std::int32_t Before = Headcount::CurrentObjectCount();
  auto List = std::make_unique<TKVObjList>();
  EXPECT_EQ(Headcount::CurrentObjectCount(), Before + 1);
  List.reset();
  EXPECT_EQ(Headcount::CurrentObjectCount(), Before);
}

}  // namespace
}  // namespace Tallyrack
