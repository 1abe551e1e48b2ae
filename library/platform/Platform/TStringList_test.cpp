/*
 * Pins the behaviour callers of the string lists rely on: where sorted adds land, what happens to
 * duplicates, the exact error texts, capacity steps, object ownership and the line and byte
 * formats of text. Most cases drive TStringList and compare a snapshot taken by Items, or the
 * message caught by ErrorText, with literal values. TPlainStrings stands in for a descendant that
 * supplies little more than storage, so its case exercises the shared code of TStrings rather than
 * the overrides of TStringList.
 */
#include "Platform/TStringList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

std::vector<UnicodeString> Items(const TStrings& List) {
  std::vector<UnicodeString> Result;
  for (int I = 0; I < List.Count(); ++I) Result.push_back(List.Strings(I));
  return Result;
}

// Turns the raised message into a value for EXPECT_EQ. An Action that raises nothing gives the
// fallback text, which matches no expected message; an exception of another type passes through
// and fails the test.
template <typename F>
std::string ErrorText(F&& Action) {
  try {
    Action();
  } catch (const EStringListError& E) {
    return E.what();
  }
  return "(no EStringListError)";
}

TEST(TStringList, SortedListFoldsCaseAndIgnoresDuplicatesByDefault) {
  TStringList List;
  TObject First, Second;
  List.SetSorted(true);
  EXPECT_EQ(List.AddObject(u"beta", &First), 0);
  EXPECT_EQ(List.Add(u"Alpha"), 0);
  EXPECT_EQ(List.Add(u"_x"), 2);                   // '_' sorts after the letters folded to capitals
  EXPECT_EQ(List.AddObject(u"BETA", &Second), 1);  // the existing item, unchanged
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u"Alpha", u"beta", u"_x"}));
  // The base AddObject would put Second at the returned index; a sorted list that ignores a
  // duplicate must keep First.
  EXPECT_EQ(List.Objects(1), &First);
  EXPECT_EQ(List.IndexOf(u"ALPHA"), 0);
  EXPECT_EQ(List.IndexOf(u"gamma"), -1);

  int Index = -1;
  // On a miss Find still sets Index: "c" folds to 'C', which is above "beta" and below '_', so it
  // would go in at 2.
  EXPECT_FALSE(List.Find(u"c", Index));
  EXPECT_EQ(Index, 2);  // insertion point
}

TEST(TStringList, DuplicatesAcceptFindsTheFirstAndErrorRaises) {
  TStringList List;
  List.SetSorted(true);
  List.SetDuplicates(dupAccept);
  // Sorted without case this gives a, then three equal b's, then c, so the first match for "b" is
  // at index 1 whichever spelling stands there.
  for (const char16_t* S : {u"b", u"a", u"B", u"b", u"c"}) List.Add(S);
  EXPECT_EQ(List.Count(), 5);
  int Index = -1;
  EXPECT_TRUE(List.Find(u"b", Index));
  EXPECT_EQ(Index, 1);

  // The equal items already in the list stay; the new rule applies to the next Add, where "A"
  // meets "a".
  List.SetDuplicates(dupError);
  EXPECT_EQ(ErrorText([&] { List.Add(u"A"); }), "String list does not allow duplicates");
  EXPECT_EQ(List.Count(), 5);
}

TEST(TStringList, CaseSensitiveSortsOrdinallyAndSwitchingResorts) {
  TStringList List;
  for (const char16_t* S : {u"b", u"B", u"a", u"A"}) List.Add(S);
  List.SetCaseSensitive(true);
  List.SetSorted(true);
  // Ordinal order puts capitals (from 0x41) before small letters (from 0x61).
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u"A", u"B", u"a", u"b"}));
  EXPECT_EQ(List.IndexOf(u"a"), 2);
  EXPECT_EQ(List.Add(u"a"), 2);  // already there under the case-sensitive rule
  EXPECT_EQ(List.Count(), 4);

  List.SetCaseSensitive(false);
  // Equal strings may come out in either order after the re-sort, so these checks accept "a" or
  // "A" in the first two places and "b" or "B" in the last two.
  EXPECT_EQ(List.Strings(0).size(), 1u);
  EXPECT_TRUE(SameText(List.Strings(0), u"a") && SameText(List.Strings(1), u"a"));
  EXPECT_TRUE(SameText(List.Strings(2), u"b") && SameText(List.Strings(3), u"b"));
}

TEST(TStringList, ErrorsCarryTheirExactTextsAndLeaveTheListUnchanged) {
  TStringList List;
  List.Add(u"x");
  List.Add(u"y");
  EXPECT_EQ(ErrorText([&] { List.Get(-1); }), "List index out of bounds (-1)");
  EXPECT_EQ(ErrorText([&] { List.Get(2); }), "List index out of bounds (2)");
  EXPECT_EQ(ErrorText([&] { List.Delete(2); }), "List index out of bounds (2)");
  // Insert accepts an index equal to Count, which appends; with two items 3 is the first refused
  // one.
  EXPECT_EQ(ErrorText([&] { List.Insert(3, u"z"); }), "List index out of bounds (3)");
  EXPECT_EQ(ErrorText([&] { List.Exchange(0, 5); }), "List index out of bounds (5)");
  // A capacity below the two items held is refused rather than cutting the list short.
  EXPECT_EQ(ErrorText([&] { List.SetCapacity(1); }), "List capacity out of bounds (1)");

  List.SetSorted(true);
  // Calls that choose a position themselves could break the sort order, so a sorted list refuses
  // them even where the result would happen to be in order.
  for (auto Action : std::vector<std::function<void()>>{
           [&] { List.Put(0, u"a"); }, [&] { List.Insert(0, u"a"); },
           [&] { List.InsertObject(0, u"a", nullptr); }, [&] { List.Move(0, 1); }}) {
    EXPECT_EQ(ErrorText(Action), "Operation not allowed on sorted list");
  }
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u"x", u"y"}));
}

TEST(TStringList, CapacityGrowsInSteps) {
  TStringList List;
  std::vector<int> Seen;
  for (int I = 0; I < 100; ++I) {
    List.Add(u"s");
    if (Seen.empty() || Seen.back() != List.GetCapacity()) Seen.push_back(List.GetCapacity());
  }
  // Steps of 4 up to 12, then of 16 up to 76, then a quarter of the capacity rounded down: 76 + 19
  // = 95 and 95 + 23 = 118.
  EXPECT_EQ(Seen, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(TStringList, CustomSortOrdersAnUnsortedListOnly) {
  TStringList List;
  for (const char16_t* S : {u"b", u"C", u"a", u"B", u"c", u"A"}) List.Add(S);
  // The comparer gets two indexes, not strings, and must look the items up in the list as it
  // stands at that moment.
  const auto Ordinal = [](TStringList& L, int I1, int I2) {
    return CompareStr(L.Strings(I1), L.Strings(I2));
  };
  List.CustomSort(Ordinal);
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u"A", u"B", u"C", u"a", u"b", u"c"}));

  TStringList Sorted;
  Sorted.SetSorted(true);
  for (const char16_t* S : {u"b", u"a"}) Sorted.Add(S);
  Sorted.CustomSort([](TStringList&, int, int) { return -1; });  // nothing happens
  EXPECT_EQ(Items(Sorted), (std::vector<UnicodeString>{u"a", u"b"}));
}

TEST(TStringList, TextAssignAndBaseOperationsKeepObjects) {
  TStringList List;
  // CR LF is one line end, a lone CR or LF is one each, and the doubled LF makes the empty item.
  // Text then writes a single LF after each item, the last one included, so the original line ends
  // do not survive.
  List.SetText(u"one\r\ntwo\rthree\n\nfive");
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u"one", u"two", u"three", u"", u"five"}));
  EXPECT_EQ(List.Text(), u"one\ntwo\nthree\n\nfive\n");
  List.SetText(u"");
  EXPECT_EQ(List.Count(), 0);

  TObject A, B;
  TStringList Source;
  // Set before the adds: under the default rule "K=1" would count as a duplicate of "k=1" and be
  // dropped.
  Source.SetDuplicates(dupAccept);
  Source.SetSorted(true);
  Source.AddObject(u"k=1", &A);
  Source.AddObject(u"K=1", &B);

  TStringList Copy;
  Copy.Add(u"old");
  Copy.Assign(Source);
  // TStringList's Assign takes over the sorting and duplicates settings too, which the base Assign
  // does not do.
  EXPECT_TRUE(Copy.Sorted());
  EXPECT_EQ(Copy.Duplicates(), dupAccept);
  EXPECT_EQ(Copy.Count(), 2);
  // IndexOf gives the first of the two equal items, 0, so B is expected at 1.
  EXPECT_EQ(Copy.IndexOfObject(&B), Copy.IndexOf(u"K=1") + 1);
  EXPECT_EQ(Copy.IndexOfName(u"K"), 0);

  Copy.AddStrings(Copy);  // adding a list to itself doubles it
  EXPECT_EQ(Copy.Count(), 4);

  TStringList Unsorted;
  Unsorted.AddObject(u"a", &A);
  Unsorted.AddObject(u"b", &B);
  Unsorted.Add(u"c");
  // The target index counts in the finished list: "a" ends up at 2, behind "b" and "c".
  Unsorted.Move(0, 2);
  EXPECT_EQ(Items(Unsorted), (std::vector<UnicodeString>{u"b", u"c", u"a"}));
  EXPECT_EQ(Unsorted.Objects(2), &A);
}

// A string list with storage of its own and no object slot, as other units derive them:
// the base operations must reach it through the virtual slots only.
class TPlainStrings : public TStrings {
 public:
  // A bad index raises std::out_of_range here, not EStringListError, so a bounds text in the test
  // below has to come from TStrings.
  UnicodeString Get(int Index) const override { return FItems.at(Index); }
  int GetCount() const override { return static_cast<int>(FItems.size()); }
  void Clear() override { FItems.clear(); }
  void Delete(int Index) override { FItems.erase(FItems.begin() + Index); }
  void Insert(int Index, const UnicodeString& S) override {
    FItems.insert(FItems.begin() + Index, S);
  }
  // Leaves one mark per outermost bracket, which makes nested or unbalanced updates visible in
  // Log.
  void SetUpdateState(bool Updating) override { Log += Updating ? u"[" : u"]"; }

  std::vector<UnicodeString> FItems;
  UnicodeString Log;
};

TEST(TStrings, BaseOperationsWorkThroughTheVirtualStorage) {
  TPlainStrings Plain;
  TObject A;
  EXPECT_EQ(Plain.AddObject(u"x", &A), 0);
  EXPECT_EQ(Plain.Objects(0), nullptr);  // no object slot
  Plain.Add(u"Name=v");
  EXPECT_EQ(Plain.IndexOf(u"X"), 0);
  EXPECT_EQ(Plain.IndexOfName(u"name"), 1);

  TStringList Source;
  Source.Add(u"p");
  Source.Add(u"q");
  Plain.Assign(Source);
  EXPECT_EQ(Plain.FItems, (std::vector<UnicodeString>{u"p", u"q"}));
  // Assign opens the bracket and AddStrings nests inside it, so the count runs 0, 1, 2, 1, 0 and
  // only the outer pair is reported.
  EXPECT_EQ(Plain.Log, u"[]");  // one update around the whole assignment
  Plain.Move(0, 1);
  EXPECT_EQ(Plain.FItems, (std::vector<UnicodeString>{u"q", u"p"}));
  EXPECT_EQ(ErrorText([&] { Plain.Move(0, 2); }), "List index out of bounds (2)");
  EXPECT_EQ(Plain.Count(), 2);
}

// Counts live instances in an int that must outlive them; the virtual destructor keeps the count
// right when a list deletes one through TObject*.
class TCounted : public TObject {
 public:
  explicit TCounted(int& Alive) : FAlive(Alive) { ++FAlive; }
  ~TCounted() override { --FAlive; }

 private:
  int& FAlive;
};

TEST(TStringList, OwnsObjectsOnlyWhenAsked) {
  int Alive = 0;
  TCounted Kept(Alive);
  {
    TStringList List;
    List.AddObject(u"a", &Kept);
  }
  EXPECT_EQ(Alive, 1);
  {
    TStringList List(true);
    List.AddObject(u"a", new TCounted(Alive));
    List.AddObject(u"b", new TCounted(Alive));
    List.AddObject(u"c", new TCounted(Alive));
    List.Delete(0);
    // Kept plus three owned objects makes 4, and Delete frees one. The list's destructor then
    // frees the other two, leaving Kept.
    EXPECT_EQ(Alive, 3);
  }
  EXPECT_EQ(Alive, 1);
}

TEST(TStrings, SavesUtf8LinesAndLoadsUtf8OrUtf16) {
  PlatformTesting::TTempDir Dir;
  const std::string Name = Dir.File("lines.txt");
  TStringList List;
  List.Add(u"caf\u00e9");
  List.Add(u"");
  List.SaveToFile(Utf8ToUnicode(Name));
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Name), "caf\xc3\xa9\n\n");

  PlatformTesting::WriteFileBytes(Name, "\xef\xbb\xbfone\r\ntwo");
  List.LoadFromFile(Utf8ToUnicode(Name));
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u"one", u"two"}));

  TMemoryStream Stream;
  // The length is given because the data holds zero bytes: mark FF FE, then 61 00, AC 20 and 0A
  // 00, 8 bytes in all. The literal is split so that the 'a' is not read as another hex digit of
  // \xfe.
  Stream.WriteBuffer(
      "\xff\xfe"
      "a\0\xac\x20\n\0",
      8);
  // LoadFromStream reads from the current position to the end, so without this it would find
  // nothing.
  Stream.SetPosition(0);
  List.LoadFromStream(Stream);
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u"a\u20ac"}));
}

}  // namespace
}  // namespace Platform
