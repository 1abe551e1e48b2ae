/*
 * Checks that the freeing routines delete each object once and empty the caller's variable, and
 * that re-parenting changes persistent items only. The freeing tests fill a list with TCounted
 * objects, hand it over and compare the whole map of deaths, so an object that was missed shows up
 * as an absent name. The ownership test frees nothing: its objects live on the stack.
 */
#include "Keepsake/ListFreeing.h"

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Keepsake/TestClasses.h"
#include "Tallyrack/TKVObjList.h"
#include "Tallyrack/TKvIntPtrStrings.h"

namespace Keepsake {
namespace {

using KeepsakeTesting::KeepsakeTest;
using KeepsakeTesting::TTestNote;
using Platform::TList;
using Platform::TObject;
using Platform::TStringList;

// An object that counts its destructions by name, so that a test sees every object freed
// exactly once (a second deletion is also caught by the sanitizer build).
class TCounted : public TObject {
 public:
  TCounted(std::map<std::string, int>& Deaths, std::string Name)
      : FDeaths(Deaths), FName(std::move(Name)) {}
  // The map starts an absent name at 0, so a first death leaves 1.
  ~TCounted() override { ++FDeaths[FName]; }

 private:
  // Held by reference, so the map must outlive the object; each test declares it first.
  std::map<std::string, int>& FDeaths;
  std::string FName;
};

TEST(ListFreeing, FreeListFODeletesEachObjectOnceAndEmptiesTheVariable) {
  std::map<std::string, int> Deaths;
  auto* Shared = new TCounted(Deaths, "b");
  auto List = std::make_unique<TList>();
  List->Add(static_cast<TObject*>(new TCounted(Deaths, "a")));
  List->Add(nullptr);
  List->Add(static_cast<TObject*>(Shared));
  // The same pointer in two slots: the second insert into the set of freed objects fails, so "b"
  // ends at 1.
  List->Add(static_cast<TObject*>(Shared));
  List->Add(static_cast<TObject*>(new TCounted(Deaths, "c")));

  FreeListFO(List);

  EXPECT_EQ(List, nullptr);
  EXPECT_EQ(Deaths, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}}));
}

TEST(ListFreeing, FreeListFOOnOwningAndNonOwningObjectLists) {
  for (bool Owns : {true, false}) {
    std::map<std::string, int> Deaths;
    auto List = std::make_unique<Tallyrack::TKVObjList>(Owns);
    List->Add(new TCounted(Deaths, "a"));
    List->Add(new TCounted(Deaths, "b"));

    // Goes through the template overload, which moves the list into a TList variable; ownership is
    // found again by a cast and switched off before any slot is cleared.
    FreeListFO(List);

    EXPECT_EQ(List, nullptr) << Owns;
    EXPECT_EQ(Deaths, (std::map<std::string, int>{{"a", 1}, {"b", 1}})) << Owns;
  }
}

TEST(ListFreeing, FreeingAnEmptyVariableDoesNothing) {
  std::unique_ptr<TList> List;
  FreeListFO(List);
  std::unique_ptr<TStringList> Strings;
  FreeSListFO(Strings);
  EXPECT_EQ(List, nullptr);
  EXPECT_EQ(Strings, nullptr);
}

TEST(ListFreeing, FreeSListFODeletesTheObjectsOfEveryKindOfStringList) {
  for (bool Owns : {true, false}) {
    std::map<std::string, int> Deaths;
    auto* Shared = new TCounted(Deaths, "a");
    auto List = std::make_unique<TStringList>(Owns);
    List->AddObject(u"one", Shared);
    List->AddObject(u"two", nullptr);
    List->AddObject(u"three", new TCounted(Deaths, "b"));
    // Only the non-owning list names Shared twice, yet both runs expect one death for "a".
    if (!Owns) List->AddObject(u"again", Shared);

    FreeSListFO(List);

    EXPECT_EQ(List, nullptr);
    EXPECT_EQ(Deaths, (std::map<std::string, int>{{"a", 1}, {"b", 1}})) << Owns;
  }
}

TEST(ListFreeing, FreeSListFOFreesTheObjectsBehindTaggedValues) {
  std::map<std::string, int> Deaths;
  auto List = std::make_unique<Tallyrack::TKvIntPtrStrings>();
  List->AddObject(u"one", new TCounted(Deaths, "a"));
  // A number has no object behind it, so "a" stays the only death.
  List->AddInteger(u"two", 7);

  FreeSListFO(List);

  EXPECT_EQ(List, nullptr);
  EXPECT_EQ(Deaths, (std::map<std::string, int>{{"a", 1}}));
}

class ListOwnership : public KeepsakeTest {};

TEST_F(ListOwnership, ResetChangesTheOwnersOfPersistentItemsOnly) {
  TTestNote Parent(nullptr, nullptr);
  TTestNote First(nullptr, nullptr);
  // Starts with an owner, to show that reset replaces one as well as filling an empty field.
  TTestNote Second(nullptr, &Parent);
  std::map<std::string, int> Deaths;
  TCounted Plain(Deaths, "plain");

  TStringList Strings;
  Strings.AddObject(u"a", &First);
  Strings.AddObject(u"b", &Plain);
  Strings.AddObject(u"c", nullptr);
  Strings.AddObject(u"d", &Second);
  TTestNote NewOwner(nullptr, nullptr);
  ResetListOwnership(&Strings, &NewOwner);
  EXPECT_EQ(First.OwnerList(), &Strings);
  EXPECT_EQ(First.Owner(), &NewOwner);
  EXPECT_EQ(Second.OwnerList(), &Strings);
  EXPECT_EQ(Second.Owner(), &NewOwner);

  // Without an owner only the owner list moves.
  TList Pointers;
  Pointers.Add(static_cast<TObject*>(&First));
  Pointers.Add(nullptr);
  ResetListOwnership(&Pointers, nullptr);
  EXPECT_EQ(First.OwnerList(), &Pointers);
  // Still the owner from the first reset, since a nil AOwner skips that assignment.
  EXPECT_EQ(First.Owner(), &NewOwner);

  // Any other kind of list is left alone.
  ResetListOwnership(&Parent, &Parent);
  // Casting nil gives nil, so neither list branch runs.
  ResetListOwnership(nullptr, &Parent);
  EXPECT_EQ(First.OwnerList(), &Pointers);
  // Uses count because indexing would add the name; Plain dies only at the end of the scope.
  EXPECT_EQ(Deaths.count("plain"), 0u);
}

}  // namespace
}  // namespace Keepsake
