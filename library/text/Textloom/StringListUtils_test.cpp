/*
 * Runs the four list routines on small in-memory lists and mostly compares the whole resulting
 * list at once. Load fills a list from literals and Items copies its strings out for the
 * comparison; items that need an object are added with AddObject instead. Several tests keep
 * working on the same list, so their later steps depend on what the earlier ones left in it.
 */
#include "Textloom/StringListUtils.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/TList.h"

namespace Textloom {
namespace {

using Platform::TStringList;

// Strings alone are copied out, so tests that care about an item's object check Objects
// separately.
std::vector<UnicodeString> Items(const Platform::TStrings& List) {
  std::vector<UnicodeString> Result;
  for (int I = 0; I < List.Count(); ++I) Result.push_back(List.Get(I));
  return Result;
}

void Load(Platform::TStrings& List, std::initializer_list<const char16_t*> Lines) {
  // Clearing first lets one test load the same list several times without leftovers.
  List.Clear();
  for (const char16_t* Line : Lines) List.Add(Line);
}

TEST(ListCompareAsciiOrder, SortsByCharacterCode) {
  TStringList List;
  Load(List, {u"ab", u"a", u"B", u"b", u"A"});
  List.CustomSort(ListCompareAsciiOrder);
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u"A", u"B", u"a", u"ab", u"b"}));
  // After the sort, items 1 and 2 are "B" (66) and "a" (97), so the result is negative although a
  // dictionary order would put "a" first.
  EXPECT_LT(ListCompareAsciiOrder(List, 1, 2), 0);
  EXPECT_EQ(ListCompareAsciiOrder(List, 0, 0), 0);
  // Index 5 is one past the end of the five items; the list's own index error must come through.
  EXPECT_THROW(ListCompareAsciiOrder(List, 0, 5), Platform::EStringListError);
}

TEST(WrapListText, CutsBeforeSeparatorsOrAtTheMaximum) {
  TStringList List;
  // The marker gives the first item an object, so the loop at the end can show that wrapping
  // dropped it.
  Platform::TObject Marker;
  List.AddObject(u"ab cd ef", &Marker);
  List.Add(u"abcdefghij");
  List.Add(u"abcde");
  List.Add(u"");
  List.Add(u"abcdef ghijklm");
  WrapListText(List, TSysCharSet{' '}, 5);
  // In "ab cd ef" the second blank is character 6, one past the maximum of 5, so the cut falls
  // before it and " ef" keeps the blank. "abcdef ghijklm" has no blank among its first six
  // characters and is cut at 5; the rest, "f ghijklm", then breaks before its blank.
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u"ab cd", u" ef", u"abcde", u"fghij", u"abcde",
                                                     u"", u"abcde", u"f", u" ghij", u"klm"}));
  for (int I = 0; I < List.Count(); ++I) EXPECT_EQ(List.Objects(I), nullptr);
}

TEST(WrapListText, ASeparatorInFirstPlaceIsNoBreakAndWideCharactersNeverAre) {
  TStringList List;
  Load(List, {u" abcdefg", u"abc\u012Cdefgh"});
  // 0x2C is also the low byte of U+012C, so a set test on that byte alone would take the wide
  // character for a separator.
  WrapListText(List, TSysCharSet{' ', 0x2C}, 3);
  EXPECT_EQ(Items(List),
            (std::vector<UnicodeString>{u" ab", u"cde", u"fg", u"abc", u"\u012Cde", u"fgh"}));
}

TEST(WrapListText, AnEmptyListAndAZeroMaximumEnd) {
  TStringList List;
  WrapListText(List, TSysCharSet{' '}, 5);
  EXPECT_EQ(List.Count(), 0);
  Load(List, {u"a long line", u""});
  WrapListText(List, TSysCharSet{' '}, 0);
  // With a maximum of 0 a loop that cuts pieces would make no progress, so the items must come
  // back whole.
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u"a long line", u""}));
}

TEST(CopyStringsOnly, AppendsStringsWithoutObjects) {
  TStringList Source, Destination;
  Platform::TObject Marker;
  Source.AddObject(u"a", &Marker);
  Source.Add(u"b");
  Destination.Add(u"x");
  CopyStringsOnly(&Destination, &Source);
  EXPECT_EQ(Items(Destination), (std::vector<UnicodeString>{u"x", u"a", u"b"}));
  EXPECT_EQ(Destination.Objects(1), nullptr);

  // With the list as its own source, the count has to be fixed before appending; a loop that read
  // it again after each Add would not end.
  CopyStringsOnly(&Source, &Source);
  EXPECT_EQ(Items(Source), (std::vector<UnicodeString>{u"a", u"b", u"a", u"b"}));

  CopyStringsOnly(&Destination, nullptr);
  CopyStringsOnly(nullptr, &Source);
  Platform::TList NotStrings;
  CopyStringsOnly(&NotStrings, &Source);
  EXPECT_EQ(NotStrings.Count(), 0);
  // Still the three items of the first copy: the call with a nullptr source added nothing.
  EXPECT_EQ(Destination.Count(), 3);
}

TEST(TrimLeadingAndTrailingBlankLines, KeepsTheBlankLinesInBetween) {
  TStringList List;
  Load(List, {u"", u" ", u"a", u"", u"b", u" ", u"\t"});
  TrimLeadingAndTrailingBlankLines(List);
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u"a", u"", u"b"}));

  // With blank items alone, trimming from one end uses up the list, and the other end must cope
  // with finding nothing left.
  Load(List, {u"", u" ", u"\r"});
  TrimLeadingAndTrailingBlankLines(List);
  EXPECT_EQ(List.Count(), 0);

  Load(List, {u" x "});
  TrimLeadingAndTrailingBlankLines(List);
  // Trim decides whether an item is blank but does not change it, so the blanks around "x" stay.
  EXPECT_EQ(Items(List), (std::vector<UnicodeString>{u" x "}));

  TrimLeadingAndTrailingBlankLines(List);
  List.Clear();
  TrimLeadingAndTrailingBlankLines(List);
  EXPECT_EQ(List.Count(), 0);
}

}  // namespace
}  // namespace Textloom
