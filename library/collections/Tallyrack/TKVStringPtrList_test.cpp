/*
 * Exercises TKVStringPtrList under gtest, from its starting state through sorted inserts,
 * searches, errors, sorting and growth to the two ways a list ends. Small helpers turn a list into
 * plain vectors of strings and integers, so a test can compare order and values separately and
 * show that each value stayed with its string. KeyList builds the sorted, duplicate-accepting
 * setup that the key and search tests share. TApp objects serve as object values, and their Alive
 * count shows whether a list deleted them. Each test builds its own lists, so the tests share no
 * list state.
 */
#include "Tallyrack/TKVStringPtrList.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Tallyrack/TallyrackTestSupport.h"

namespace Tallyrack {
namespace {

using Platform::UnicodeString;
using TallyrackTesting::TApp;

TKVItemValue Int(std::int32_t Value) { return TKVItemValue::FromInteger(Value); }

// Passes only when Action raises EStringListError with exactly this text, index included. A normal
// return is reported by ADD_FAILURE, and an exception of another type leaves the helper and fails
// the test that called it.
void ExpectListError(const std::function<void()>& Action, const std::string& Message) {
  try {
    Action();
    ADD_FAILURE() << "no exception, expected " << Message;
  } catch (const Platform::EStringListError& E) {
    EXPECT_EQ(E.Message(), Message);
  }
}

std::vector<UnicodeString> Strings(const TKVStringPtrList& List) {
  std::vector<UnicodeString> Result;
  for (int I = 0; I < List.Count(); ++I) Result.push_back(List.Get(I));
  return Result;
}

// An item added without a value holds nil, which AsInteger reads as 0, so such items show up as 0
// in the expected vectors.
std::vector<std::int32_t> Integers(const TKVStringPtrList& List) {
  std::vector<std::int32_t> Result;
  for (int I = 0; I < List.Count(); ++I) Result.push_back(List.GetItemPointer(I).AsInteger());
  return Result;
}

// The key list of a supplementary index: sorted, duplicates accepted, case-free, integers.
std::unique_ptr<TKVStringPtrList> KeyList() {
  auto List = std::make_unique<TKVStringPtrList>();
  List->SetSorted(true);
  List->SetDuplicates(Platform::dupAccept);
  List->SetActiveType(SplIntegers);
  return List;
}

TEST(KVStringPtrList, StartsUnsortedCaseFreeIgnoringDuplicatesWithPointerValues) {
  TKVStringPtrList List;
  EXPECT_FALSE(List.Sorted());
  EXPECT_FALSE(List.CaseSensitive());
  EXPECT_EQ(List.Duplicates(), Platform::dupIgnore);
  EXPECT_EQ(List.ActiveType(), SplPointers);
  EXPECT_EQ(List.Count(), 0);
}

TEST(KVStringPtrList, KeyListInsertsNewKeyBeforeEqualKeys) {
  auto List = KeyList();
  // The list grows as brown, Smith; then brown, SMITH, Smith; then jones enters at 1 and pushes
  // the equal run to 2 and 3; the last smith goes to the front of that run, at index 2. The newest
  // of several equal keys therefore comes first.
  EXPECT_EQ(List->AddObject(u"Smith", Int(1)), 0);
  EXPECT_EQ(List->AddObject(u"brown", Int(2)), 0);
  EXPECT_EQ(List->AddObject(u"SMITH", Int(3)), 1);  // in front of the equal "Smith"
  EXPECT_EQ(List->AddObject(u"jones", Int(4)), 1);
  EXPECT_EQ(List->AddObject(u"smith", Int(5)), 2);
  EXPECT_EQ(Strings(*List),
            (std::vector<UnicodeString>{u"brown", u"jones", u"smith", u"SMITH", u"Smith"}));
  EXPECT_EQ(Integers(*List), (std::vector<std::int32_t>{2, 4, 5, 3, 1}));
}

TEST(KVStringPtrList, KeyListKeepsEveryValueWithItsKeyThroughInsertsAndDeletes) {
  // A key list as an index keeps it: many equal keys in several spellings, inserts and deletes
  // mixed. The model is a plain array where a new key goes in front of the first key that is
  // not smaller (case-free), and a delete takes the item at its index.
  auto List = KeyList();
  std::vector<std::pair<UnicodeString, std::int32_t>> Model;
  // A fixed seed gives the same sequence of inserts and deletes on each run, so a failing step can
  // be reproduced. The unsigned arithmetic wraps at 32 bits, which is well defined.
  std::uint32_t Seed = 12345;
  const auto Next = [&Seed](std::uint32_t Below) {
    Seed = Seed * 1103515245u + 12345u;
    // The low 8 bits are dropped because the low bits of such a generator repeat after short
    // periods, which would make the small ranges used here regular.
    return (Seed >> 8) % Below;
  };
  // Ten spellings make only six different keys when case is ignored, so long runs of equal keys
  // build up and the place of a new key within its run is tested often.
  const UnicodeString Spellings[] = {u"ash",   u"ASH",     u"Birch", u"birch", u"cedar",
                                     u"Cedar", u"dogwood", u"elm",   u"ELM",   u"fir"};
  for (std::int32_t Step = 1; Step <= 2000; ++Step) {
    // Roughly four steps in ten delete, so the list keeps growing while freed slots are reused.
    // The empty test must come first: it keeps the next line from asking for a number below 0,
    // which would divide by zero.
    if (!Model.empty() && Next(10) < 4) {
      const int Index = static_cast<int>(Next(static_cast<std::uint32_t>(Model.size())));
      List->Delete(Index);
      Model.erase(Model.begin() + Index);
      continue;
    }
    const UnicodeString& Key = Spellings[Next(10)];
    std::size_t At = 0;
    while (At < Model.size() && Platform::CompareText(Model[At].first, Key) < 0) ++At;
    // The step number is the value, so each item carries a different integer and can be told from
    // the equal keys beside it.
    ASSERT_EQ(List->AddObject(Key, Int(Step)), static_cast<int>(At));
    Model.insert(Model.begin() + static_cast<std::ptrdiff_t>(At), {Key, Step});
  }
  ASSERT_EQ(List->Count(), static_cast<int>(Model.size()));
  for (int I = 0; I < List->Count(); ++I) {
    ASSERT_EQ(List->Get(I), Model[I].first) << I;
    ASSERT_EQ(List->GetItemPointer(I).AsInteger(), Model[I].second) << I;
    // Holds only because the values are unique; with a repeated value IndexOfInteger would give
    // the first of them instead of I.
    ASSERT_EQ(List->IndexOfInteger(Model[I].second), I);
  }
}

TEST(KVStringPtrList, FindGivesFirstEqualOrInsertionPoint) {
  auto List = KeyList();
  // The list is b, d, d, d, f at indexes 0 to 4. So D is found at 1, the first of its run, while
  // the absent e belongs at 4, behind the run and in front of f, and g belongs at 5, which is
  // Count.
  for (const char16_t* Key : {u"b", u"d", u"d", u"d", u"f"}) List->Add(Key);
  struct TCase {
    const char16_t* Key;
    bool Found;
    int Index;
  };
  const TCase Cases[] = {{u"a", false, 0}, {u"b", true, 0},  {u"B", true, 0}, {u"c", false, 1},
                         {u"D", true, 1},  {u"e", false, 4}, {u"f", true, 4}, {u"g", false, 5}};
  for (const TCase& Case : Cases) {
    // No search can give -5, so the check on Index also proves that Find sets it when the key is
    // absent.
    int Index = -5;
    EXPECT_EQ(List->Find(Case.Key, Index), Case.Found);
    EXPECT_EQ(Index, Case.Index);
  }
  EXPECT_EQ(List->IndexOf(u"D"), 1);
  EXPECT_EQ(List->IndexOf(u"c"), -1);

  TKVStringPtrList Empty;
  int Index = -5;
  EXPECT_FALSE(Empty.Find(u"x", Index));
  EXPECT_EQ(Index, 0);
}

TEST(KVStringPtrList, CaseFreeComparisonFoldsAsciiLettersOnly) {
  TKVStringPtrList List;
  EXPECT_EQ(List.CompareStrings(u"ABC", u"abc"), 0);
  EXPECT_LT(List.CompareStrings(u"abc", u"abd"), 0);
  EXPECT_NE(List.CompareStrings(u"\u00e9", u"\u00c9"), 0);  // é and É are different letters here
  // Letters are folded to one case before comparing, so "_" (between the two cases in code
  // order) sorts the same way against "a" and "A".
  EXPECT_GT(List.CompareStrings(u"_", u"a") * List.CompareStrings(u"_", u"A"), 0);
  List.SetCaseSensitive(true);
  // By code unit A is 65 and a is 97, so capitals come first once case counts.
  EXPECT_LT(List.CompareStrings(u"ABC", u"abc"), 0);
}

TEST(KVStringPtrList, DuplicateRulesOfASortedList) {
  TApp First;
  TApp Second;
  TKVStringPtrList Ignore;
  Ignore.SetSorted(true);
  Ignore.AddObject(u"key", &First);
  // The result is the index of the item already there, not of a new one, so a caller can't tell
  // from it that the second value was dropped. The checks on Count and on the object show that.
  EXPECT_EQ(Ignore.AddObject(u"KEY", &Second), 0);
  EXPECT_EQ(Ignore.Count(), 1);
  EXPECT_EQ(Ignore.GetItemPointer(0).AsObject(), &First);
  // The same through the TStrings interface: the existing item keeps its value.
  Platform::TStrings& AsStrings = Ignore;
  EXPECT_EQ(AsStrings.AddObject(u"Key", &Second), 0);
  EXPECT_EQ(Ignore.GetItemPointer(0).AsObject(), &First);

  TKVStringPtrList Refuse;
  Refuse.SetSorted(true);
  Refuse.SetDuplicates(Platform::dupError);
  Refuse.Add(u"key");
  ExpectListError([&] { Refuse.Add(u"Key"); }, "String list does not allow duplicates");
  // The refused string must not have been inserted before the error was raised.
  EXPECT_EQ(Refuse.Count(), 1);
}

TEST(KVStringPtrList, ListErrorsCarryTheirTexts) {
  TKVStringPtrList List;
  List.Add(u"a");
  List.Add(u"b");
  ExpectListError([&] { List.Get(-1); }, "List index out of bounds (-1)");
  ExpectListError([&] { List.Get(2); }, "List index out of bounds (2)");
  ExpectListError([&] { List.GetItemPointer(2); }, "List index out of bounds (2)");
  ExpectListError([&] { List.PutObject(5, nullptr); }, "List index out of bounds (5)");
  ExpectListError([&] { List.Delete(2); }, "List index out of bounds (2)");
  // The message names the index that is out of range, here the second argument.
  ExpectListError([&] { List.Exchange(0, 2); }, "List index out of bounds (2)");
  // With two items, 2 is a legal place to insert, as it means the end, but not a legal item to
  // read or delete. The first bad insert index is therefore 3.
  ExpectListError([&] { List.InsertObject(3, u"x", Int(1)); }, "List index out of bounds (3)");
  ExpectListError([&] { List.SetCapacity(1); }, "List capacity out of bounds (1)");
  // From here on the indexes passed are valid, so the errors can come only from the list being
  // sorted.
  List.SetSorted(true);
  ExpectListError([&] { List.Put(0, u"z"); }, "Operation not allowed on sorted list");
  ExpectListError([&] { List.Insert(0, u"z"); }, "Operation not allowed on sorted list");
  ExpectListError([&] { List.InsertObject(0, u"z", Int(1)); },
                  "Operation not allowed on sorted list");
  ExpectListError([&] { List.Move(0, 1); }, "Operation not allowed on sorted list");
  // All the refused calls above, before and after sorting, must have left both strings in place.
  EXPECT_EQ(Strings(List), (std::vector<UnicodeString>{u"a", u"b"}));
}

TEST(KVStringPtrList, ObjectsShowOnlyThroughTheListItself) {
  TApp App;
  TKVStringPtrList List;
  List.AddObject(u"a", &App);
  // The reference type decides which Objects is called: through TStrings it is the base version,
  // through the list it is the list's own.
  Platform::TStrings& AsStrings = List;
  EXPECT_EQ(AsStrings.Objects(0), nullptr);
  EXPECT_EQ(AsStrings.GetObject(0), nullptr);
  EXPECT_EQ(List.Objects(0).AsObject(), &App);
  AsStrings.PutObject(0, nullptr);  // the object write reaches the value
  EXPECT_TRUE(List.Objects(0).IsNil());
  AsStrings.PutObject(0, &App);
  EXPECT_EQ(AsStrings.IndexOfObject(&App), 0);
}

TEST(KVStringPtrList, IndexOfObjectAndIntegerFindFirstEqualValue) {
  TApp App;
  const Platform::TClassInfo* Class = &TApp::StaticClass();
  TKVStringPtrList List;
  // The five values are nil, 7, an object, a class reference and 7 again, at indexes 0 to 4. Each
  // search below must skip values of the other kinds and stop at the first match.
  List.AddObject(u"none", TKVItemValue());
  List.AddObject(u"seven", Int(7));
  List.AddObject(u"object", &App);
  List.AddObject(u"class", Class);
  List.AddObject(u"seven again", Int(7));
  EXPECT_EQ(List.IndexOfInteger(7), 1);
  EXPECT_EQ(List.IndexOfInteger(8), -1);
  EXPECT_EQ(List.IndexOfInteger(0), 0);  // nil reads as 0
  EXPECT_EQ(List.IndexOfObject(&App), 2);
  EXPECT_EQ(List.IndexOfObject(Class), 3);
  EXPECT_EQ(List.IndexOfPointer(Int(7)), 1);
  // A null object matches the nil value stored at index 0.
  EXPECT_EQ(List.IndexOfObject(nullptr), 0);
  List.Delete(0);
  // With the nil item gone, neither the object nor the class reference may pass for the integer 0.
  EXPECT_EQ(List.IndexOfInteger(0), -1);
}

TEST(KVStringPtrList, AddStringsAndAssignCopyValues) {
  auto Source = KeyList();
  Source->AddObject(u"b", Int(2));
  Source->AddObject(u"a", Int(1));
  // B goes in front of the equal b, so Source now holds a, B, b with the values 1, 3, 2.
  Source->AddObject(u"B", Int(3));

  TKVStringPtrList Appended;
  Appended.Add(u"z");
  Appended.AddStrings(*Source);
  // Appended is unsorted, so the source order is kept behind z. The 0 in the next check is the nil
  // value of z.
  EXPECT_EQ(Strings(Appended), (std::vector<UnicodeString>{u"z", u"a", u"B", u"b"}));
  EXPECT_EQ(Integers(Appended), (std::vector<std::int32_t>{0, 1, 3, 2}));

  TKVStringPtrList Copy;
  Copy.Add(u"gone");
  Copy.Assign(*Source);
  EXPECT_TRUE(Copy.Sorted());
  EXPECT_EQ(Copy.Duplicates(), Platform::dupAccept);
  // The items arrive through AddObject, so a run of equal keys comes out in reverse.
  EXPECT_EQ(Strings(Copy), (std::vector<UnicodeString>{u"a", u"b", u"B"}));
  EXPECT_EQ(Integers(Copy), (std::vector<std::int32_t>{1, 2, 3}));

  Copy.AddStrings(Copy);  // into itself: doubles, ends
  EXPECT_EQ(Copy.Count(), 6);
  Copy.Assign(Copy);  // from itself: unchanged
  EXPECT_EQ(Copy.Count(), 6);

  Platform::TStringList Plain;
  Plain.Add(u"p");
  Copy.AddStrings(Plain);
  // Copy holds two of a and four of b in either case, so p lands behind them at index 6. The
  // lookup with a capital P shows that the copied list still ignores case.
  EXPECT_EQ(Copy.IndexOf(u"P"), 6);
}

TEST(KVStringPtrList, UnsortedEditsKeepValuesWithTheirStrings) {
  TKVStringPtrList List;
  // Builds the one-letter strings a to d with the values 1 to 4.
  for (int I = 0; I < 4; ++I) List.AddObject(std::u16string(1, u'a' + I), Int(I + 1));
  List.Exchange(0, 3);
  EXPECT_EQ(Strings(List), (std::vector<UnicodeString>{u"d", u"b", u"c", u"a"}));
  EXPECT_EQ(Integers(List), (std::vector<std::int32_t>{4, 2, 3, 1}));
  // NewIndex counts after the item has been taken out: without d the list is b, c, a, and putting
  // d at 2 gives b, c, d, a.
  List.Move(0, 2);
  EXPECT_EQ(Strings(List), (std::vector<UnicodeString>{u"b", u"c", u"d", u"a"}));
  EXPECT_EQ(Integers(List), (std::vector<std::int32_t>{2, 3, 4, 1}));
  // Put changes the string and keeps the value 2. Deleting c and inserting in front then gives
  // first, B, d, a, so index 4 equals Count and the last insert appends.
  List.Put(0, u"B");
  List.Delete(1);
  List.InsertObject(0, u"first", Int(9));
  List.Insert(4, u"last");
  EXPECT_EQ(Strings(List), (std::vector<UnicodeString>{u"first", u"B", u"d", u"a", u"last"}));
  EXPECT_EQ(Integers(List), (std::vector<std::int32_t>{9, 2, 4, 1, 0}));
  EXPECT_EQ(List.IndexOf(u"A"), 3);
}

TEST(KVStringPtrList, SortingAndCaseSwitches) {
  TKVStringPtrList List;
  for (const char16_t* S : {u"b", u"C", u"a", u"B", u"c", u"A"}) List.Add(S);
  // Set before sorting, so the sort puts all capitals in front of the small letters.
  List.SetCaseSensitive(true);
  List.SetSorted(true);
  EXPECT_EQ(Strings(List), (std::vector<UnicodeString>{u"A", u"B", u"C", u"a", u"b", u"c"}));
  List.SetCaseSensitive(false);  // re-sorted under the new rule
  // Only neighbours are compared, because a and A are now equal and either may come first.
  for (int I = 1; I < List.Count(); ++I) {
    EXPECT_LE(List.CompareStrings(List.Get(I - 1), List.Get(I)), 0);
  }
  // CustomSort does nothing on a sorted list.
  List.CustomSort([](TKVStringPtrList&, int A, int B) { return B - A; });
  EXPECT_LE(List.CompareStrings(List.Get(0), List.Get(1)), 0);

  // Leaves the list open to CustomSort again.
  List.SetSorted(false);
  List.CustomSort([](TKVStringPtrList& L, int A, int B) {
    return -StringPtrListCompareStrings(L, A, B);  // descending
  });
  EXPECT_EQ(List.CompareStrings(List.Get(0), u"c"), 0);
  EXPECT_EQ(List.CompareStrings(List.Get(5), u"a"), 0);

  // An inconsistent comparison must not take the sort outside the list.
  List.CustomSort([](TKVStringPtrList&, int, int) { return -1; });
  // No order can satisfy a comparison that puts each item before the other, so only the count is
  // checked.
  EXPECT_EQ(List.Count(), 6);
}

TEST(KVStringPtrList, StorageGrowsInSteps) {
  TKVStringPtrList List;
  std::vector<int> Capacities;
  for (int I = 0; I < 95; ++I) {
    List.Add(u"x");
    if (Capacities.empty() || Capacities.back() != List.GetCapacity()) {
      Capacities.push_back(List.GetCapacity());
    }
  }
  // Steps of 4 lead to 12, the first capacity above 8; steps of 16 lead to 76, the first above 64;
  // a quarter of 76 is 19, which gives 95. The 95 items fill that exactly, so no further step is
  // seen.
  EXPECT_EQ(Capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(List.GetCapacity(), 0);
  List.SetCapacity(10);
  EXPECT_EQ(List.GetCapacity(), 10);
}

TEST(KVStringPtrList, AsTStringsOfObjectsWrapsValuesByActiveType) {
  TApp App;
  const Platform::TClassInfo* Class = &TApp::StaticClass();
  TKVStringPtrList List;
  List.SetSorted(true);
  List.AddObject(u"b", Int(2));
  List.AddObject(u"a", &App);
  List.AddObject(u"c", Class);

  List.SetActiveType(SplIntegers);
  // The list is sorted, so the copy has the object at 0, the integer at 1 and the class reference
  // at 2, whatever the order of adding.
  TKvIntPtrStrings* Copy = List.AsTStringsOfObjects();
  EXPECT_TRUE(Copy->Sorted());
  EXPECT_EQ(Copy->Duplicates(), Platform::dupIgnore);
  ASSERT_EQ(Copy->Count(), 3);
  EXPECT_EQ(Copy->Integers(1), 2);
  // The object under a has no integer to give, so its wrapper carries 0.
  EXPECT_EQ(Copy->Integers(0), 0);

  List.SetActiveType(SplPointers);
  Copy = List.AsTStringsOfObjects();  // the previous copy is freed
  EXPECT_TRUE(Copy->Pointers(2) == TKVItemValue(Class));
  EXPECT_TRUE(Copy->Pointers(1) == Int(2));

  List.SetActiveType(SplObjects);
  Copy = List.AsTStringsOfObjects();
  EXPECT_EQ(Copy->ApplicationObjects(0), &App);
  // A class reference is not an object, so this mode gives nullptr for it.
  EXPECT_EQ(Copy->ApplicationObjects(2), nullptr);
}

TEST(KVStringPtrList, DestroyingTheListLeavesObjectsAlive) {
  auto* App = new TApp;
  {
    TKVStringPtrList List;
    List.AddObject(u"a", App);
  }
  // Checked after the block has destroyed the list and before the test deletes the object itself.
  EXPECT_EQ(TApp::Alive, 1);
  delete App;
}

TEST(KVStringPtrList, FreeSListFOFreesObjectValuesOnly) {
  auto List = std::make_unique<TKVStringPtrList>();
  auto* Twice = new TApp;
  List->AddObject(u"a", Twice);
  List->AddObject(u"b", Twice);
  List->AddObject(u"c", new TApp);
  List->AddObject(u"d", Int(12345));
  List->AddObject(u"e", &TApp::StaticClass());
  List->Add(u"f");
  // Three items refer to objects, but two of them share one, so two are alive. FreeSListFO has to
  // delete the shared one once and pass over the integer, the class reference and the nil value.
  EXPECT_EQ(TApp::Alive, 2);
  FreeSListFO(List);
  EXPECT_EQ(List, nullptr);
  EXPECT_EQ(TApp::Alive, 0);
  FreeSListFO(List);  // nil: nothing happens
}

}  // namespace
}  // namespace Tallyrack
