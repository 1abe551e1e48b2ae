/*
 * Checks a string list that carries an integer, a pointer value and an application object beside
 * each string, held in a wrapper in the item's object slot. Most tests turn on ownership: wrappers
 * belong to the list and go with their items, while application objects are left alone unless
 * FreeSListFO is called. Live-instance counts before and after a scope show leaks and wrong
 * deletes, so the order of declarations and inner blocks matters.
 */
#include "Tallyrack/TKvIntPtrStrings.h"

#include <functional>

#include <gtest/gtest.h>

#include "Headcount/ObjectCounter.h"
#include "Platform/Exception.h"
#include "Tallyrack/TallyrackTestSupport.h"

namespace Tallyrack {
namespace {

using TallyrackTesting::TApp;

// Passes only if Action throws a Platform::Exception with exactly this text. An exception of
// another type isn't caught here and ends the test as a failure.
void ExpectMessage(const std::function<void()>& Action, const std::string& Message) {
  try {
    Action();
    ADD_FAILURE() << "no exception, expected " << Message;
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), Message);
  }
}

TEST(KvIntPtrStrings, CarriesIntegersAndValuesPerItem) {
  TKvIntPtrStrings List;
  const TKVItemValue Class(&TApp::StaticClass());
  List.AddInteger(u"first", 7);
  List.AddPointer(u"second", Class);
  EXPECT_EQ(List.Integers(0), 7);
  EXPECT_TRUE(List.Pointers(1) == Class);
  EXPECT_EQ(List.ApplicationObjects(0), nullptr);
  EXPECT_EQ(List.Integers(1), 0);
  // Works although the item was added with a pointer only: the wrapper it got then has room for
  // the integer too.
  List.SetIntegers(1, 9);
  EXPECT_EQ(List.Integers(1), 9);
}

TEST(KvIntPtrStrings, ReadsOutsideTheListAreQuietWritesRaise) {
  TKvIntPtrStrings List;
  EXPECT_EQ(List.Integers(-1), 0);
  EXPECT_EQ(List.Integers(0), 0);
  EXPECT_EQ(List.IndexToObjectWithInBounds(0), nullptr);
  ExpectMessage([&] { List.SetIntegers(0, 5); }, "No Storeage Object at Index");
  // Insert leaves the slot empty, so a valid index reads as 0 and refuses writes just as an index
  // outside the list does.
  List.Insert(0, u"bare");  // no wrapper in the slot
  EXPECT_EQ(List.Integers(0), 0);
  ExpectMessage([&] { List.SetPointers(0, TKVItemValue()); }, "No Storeage Object at Index");
}

TEST(KvIntPtrStrings, ForeignObjectInASlotRaisesOnPropertyAccess) {
  TKvIntPtrStrings List;
  TApp Foreign;
  List.AddInteger(u"a", 1);
  List.PutObject(0, &Foreign);  // the plain object write is not guarded
  ExpectMessage([&] { List.Integers(0); }, "Non TKvIntPtrStringsObject on List");
  ExpectMessage([&] { List.SetApplicationObjects(0, nullptr); },
                "Non TKvIntPtrStringsObject on List");
  EXPECT_EQ(TApp::Alive, 1);  // and it is not the list's to delete
  // Foreign goes before List does: the list must not look at it when letting go.
}

TEST(KvIntPtrStrings, AddingOneOfItsOwnWrappersAgainCopiesIt) {
  TKvIntPtrStrings List;
  List.AddInteger(u"a", 1);
  List.AddObject(u"b", List.GetObject(0));
  EXPECT_NE(List.GetObject(0), List.GetObject(1));
  EXPECT_EQ(List.Integers(1), 1);
  // Were the wrapper shared, this would free it under "b", which now moves to index 0.
  List.Delete(0);
  EXPECT_EQ(List.Integers(0), 1);
}

TEST(KvIntPtrStrings, AddObjectWrapsObjectsButStoresWrappersThemselves) {
  TKvIntPtrStrings List;
  TApp App;
  // Not deleted here: the list takes over this very wrapper, whereas App stays the test's own.
  auto* Given = new TKvIntPtrStringsObject;
  Given->StoreInt = 3;
  List.AddObject(u"wrapper", Given);
  List.AddObject(u"object", &App);
  List.Add(u"nothing");
  EXPECT_EQ(List.GetObject(0), Given);
  EXPECT_NE(List.GetObject(1), &App);
  EXPECT_EQ(List.ApplicationObjects(1), &App);
  EXPECT_NE(List.IndexToObjectWithInBounds(2), nullptr);  // nil is wrapped too
  EXPECT_EQ(List.ApplicationObjects(2), nullptr);
}

TEST(KvIntPtrStrings, WrappersLiveAsLongAsTheirItems) {
  // Wrappers count themselves, so the counter shows whether any is left behind.
  TApp App;
  // Taken once App exists, so the differences below come from the list and its wrappers alone.
  const std::int32_t Before = Headcount::CurrentObjectCount();
  {
    TKvIntPtrStrings List;
    List.SetSorted(true);  // duplicates ignored
    List.AddObject(u"a", &App);
    List.AddInteger(u"A", 2);  // not kept: its wrapper goes at once
    EXPECT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Integers(0), 0);
    List.AddInteger(u"b", 2);
    List.AddInteger(u"c", 3);
    List.Delete(0);
    // After "a" went, index 0 is "b": its item stays but its wrapper goes, leaving one of the
    // three.
    List.PutObject(0, nullptr);
    EXPECT_EQ(Headcount::CurrentObjectCount(), Before + 2);  // the list and c's wrapper
    List.AddInteger(u"d", 4);
    List.Clear();
    EXPECT_EQ(Headcount::CurrentObjectCount(), Before + 1);
    // Left in place so that the list's destructor, not Clear, has to release a wrapper.
    List.AddInteger(u"e", 5);
  }
  EXPECT_EQ(Headcount::CurrentObjectCount(), Before);
  EXPECT_EQ(TApp::Alive, 1);  // application objects are never the list's
}

TEST(KvIntPtrStrings, DuplicateErrorLeavesNoWrapperBehind) {
  const std::int32_t Before = Headcount::CurrentObjectCount();
  {
    TKvIntPtrStrings List;
    List.SetSorted(true);
    List.SetDuplicates(Platform::dupError);
    List.AddInteger(u"a", 1);
    ExpectMessage([&] { List.AddInteger(u"a", 2); }, "String list does not allow duplicates");
    EXPECT_EQ(List.Integers(0), 1);
  }
  EXPECT_EQ(Headcount::CurrentObjectCount(), Before);
}

TEST(KvIntPtrStrings, CopiesGetWrappersOfTheirOwn) {
  TApp App;
  TKvIntPtrStrings Source;
  Source.AddInteger(u"n", 11);
  Source.AddObject(u"o", &App);
  {
    // The inner block destroys Copy first; a wrapper shared with Source would be gone by the last
    // read.
    TKvIntPtrStrings Copy;
    Copy.Assign(Source);
    ASSERT_EQ(Copy.Count(), 2);
    EXPECT_NE(Copy.GetObject(0), Source.GetObject(0));
    EXPECT_EQ(Copy.Integers(0), 11);
    EXPECT_EQ(Copy.ApplicationObjects(1), &App);
  }
  EXPECT_EQ(Source.Integers(0), 11);  // still readable: the copy deleted only its own
}

TEST(KvIntPtrStrings, FreeSListFODeletesApplicationObjectsOnce) {
  auto List = std::make_unique<TKvIntPtrStrings>();
  auto* Shared = new TApp;
  List->AddObject(u"a", Shared);
  // Two items name one object: four items, two live objects. Deleting per item would free Shared
  // twice, and "d" has no object to delete.
  List->AddObject(u"b", Shared);
  List->AddObject(u"c", new TApp);
  List->AddInteger(u"d", 4);
  EXPECT_EQ(TApp::Alive, 2);
  FreeSListFO(List);
  EXPECT_EQ(List, nullptr);
  EXPECT_EQ(TApp::Alive, 0);
  FreeSListFO(List);  // nil: nothing happens
}

}  // namespace
}  // namespace Tallyrack
