/*
 * Pins the splitting rules of the tokenizers by comparing whole result lists with expected ones.
 * Results of both the byte and the UTF-16 form are turned into plain lists of UTF-16 strings, so
 * one expected list can serve both. The two split helpers run a case through both forms; tests
 * that call a tokenizer directly cover inputs where the forms differ or only one applies. The
 * tests share no state, and each builds its own input.
 */
#include "Rowmill/ArrayTokenizers.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/TStringList.h"

namespace Rowmill {
namespace {

using TTexts = std::vector<std::u16string>;

TTexts Texts(const TArrayOfUnicodeStrings& Arr) { return TTexts(Arr.begin(), Arr.end()); }
TTexts Texts(const TArrayOfAnsiStrings& Arr) {
  TTexts Result;
  for (const AnsiString& S : Arr) Result.push_back(S.UnCompressedToUnicode());
  return Result;
}

// Filled by position in the tables below, so the order of the members matters: the three flags
// stand in the same order as the tokenizers' parameters.
struct TSplitCase {
  std::u16string Text;
  bool Quoted, Trim, SkipBlank;
  TTexts Expected;
};

// Both forms of GetArrayFromString must give the same fields for byte-sized text.
void ExpectCharSplit(const TSplitCase& Case, char16_t Separator = u',') {
  // Names the failing text in the output. Each UTF-16 unit is narrowed to a char, which is enough
  // for a label because the case texts are ASCII.
  SCOPED_TRACE(std::string(Case.Text.begin(), Case.Text.end()));
  EXPECT_EQ(Texts(GetArrayFromString(Case.Text, Separator, Case.Quoted, Case.Trim, Case.SkipBlank)),
            Case.Expected);
  EXPECT_EQ(Texts(GetArrayFromString(AnsiString(Case.Text), AnsiChar(Separator), Case.Quoted,
                                     Case.Trim, Case.SkipBlank)),
            Case.Expected);
}

// A final separator leaves the cursor on the terminator, not at nil, so one more empty field is
// read: "," gives two empty fields. With SkipBlank, "a,,b," loses both the middle and the last
// one.
TEST(GetArrayFromString, EmptyFieldsAndTheFinalSeparator) {
  const TSplitCase Cases[] = {
      {u"a,,b", false, false, false, {u"a", u"", u"b"}},
      {u"a,b,", false, false, false, {u"a", u"b", u""}},
      {u",", false, false, false, {u"", u""}},
      {u",a", false, false, false, {u"", u"a"}},
      {u"a,,b,", false, false, true, {u"a", u"b"}},
      {u"abc", false, false, false, {u"abc"}},
      {u"", false, false, false, {}},
  };
  for (const TSplitCase& Case : Cases) ExpectCharSplit(Case);
}

// In "(a(b)c),d" the first ')' stands at offset 4 and is followed by 'c', so no group counts and
// the field is read plainly, brackets included. In "{y}," the partner is followed by the
// separator, which leaves the cursor on the terminator and adds an empty field; "x,[y]" ends with
// the group and adds none.
TEST(GetArrayFromString, QuotedGroupsCountOnlyBeforeASeparatorOrTheEnd) {
  const TSplitCase Cases[] = {
      {u"\"a,b\",c", true, false, false, {u"a,b", u"c"}},
      {u"\"\",x", true, false, false, {u"", u"x"}},
      {u"\"a\"b,c", true, false, false, {u"\"a\"b", u"c"}},
      {u"(a(b)c),d", true, false, false, {u"(a(b)c)", u"d"}},
      {u"(a,b", true, false, false, {u"(a", u"b"}},
      {u"x,[y]", true, false, false, {u"x", u"y"}},
      {u"{y},", true, false, false, {u"y", u""}},
      {u"<a,b>", true, false, false, {u"a,b"}},
      {u"'a,b',c", false, false, false, {u"'a", u"b'", u"c"}},
  };
  for (const TSplitCase& Case : Cases) ExpectCharSplit(Case);
}

TEST(GetArrayFromString, TrimAndSkipBlank) {
  ExpectCharSplit({u"  a , b ", false, true, false, {u"a", u"b"}});
  ExpectCharSplit({u"a,   ,b", false, true, false, {u"a", u"", u"b"}});
  // Trimming comes before the blank test, so a field of three blanks counts as empty and is
  // dropped.
  ExpectCharSplit({u"a,   ,b", false, true, true, {u"a", u"b"}});
  // The field starts with a blank, so no opening character stands at the cursor and the quotes are
  // kept; trimming happens only after the field is read.
  ExpectCharSplit({u" \" x \" ,y", true, true, false, {u"\" x \"", u"y"}});
}

TEST(GetArrayFromString, ZeroSeparatorGivesTheWholeTextAndEnds) {
  ExpectCharSplit({u" a,b ", false, true, false, {u"a,b"}}, u'\0');
  // The one field is trimmed to nothing and then skipped, so the array is empty.
  ExpectCharSplit({u"   ", false, true, true, {}}, u'\0');
}

TEST(GetArrayFromString, TextEndsAtACharacterOfCodeZero) {
  // The length is given because construction from the literal alone would stop at the embedded
  // zero.
  const std::u16string Text(u"a,b\0c,d", 7);
  EXPECT_EQ(Texts(GetArrayFromString(Text, u',', false, false, false)), (TTexts{u"a", u"b"}));
  EXPECT_EQ(Texts(GetArrayFromString(AnsiString(Text), ',', false, false, false)),
            (TTexts{u"a", u"b"}));
}

TEST(GetArrayFromString, AnsiNameIsTheByteForm) {
  EXPECT_EQ(Texts(GetAnsiArrayFromString("a;b", ';', false, false, false)), (TTexts{u"a", u"b"}));
}

TEST(GetArrayFromString, UnicodeFormKeepsCharactersAboveByteRange) {
  EXPECT_EQ(Texts(GetArrayFromString(u"\u20ac1,\u0141", u',', false, false, false)),
            (TTexts{u"\u20ac1", u"\u0141"}));
}

// For cases where both forms agree; a quoted last field followed by a final separator is not one
// of them.
void ExpectTextSplit(const TSplitCase& Case, const std::u16string& Separator) {
  SCOPED_TRACE(std::string(Case.Text.begin(), Case.Text.end()));
  EXPECT_EQ(
      Texts(GetArrayStrSepString(Case.Text, Separator, Case.Quoted, Case.Trim, Case.SkipBlank)),
      Case.Expected);
  EXPECT_EQ(Texts(GetArrayStrSepString(AnsiString(Case.Text), AnsiString(Separator), Case.Quoted,
                                       Case.Trim, Case.SkipBlank)),
            Case.Expected);
}

TEST(GetArrayStrSepString, LeadingEmptyFieldsDropAndLaterOnesStay) {
  ExpectTextSplit({u"a; b; c", false, false, false, {u"a", u"b", u"c"}}, u"; ");
  ExpectTextSplit({u";; a", false, false, false, {u" a"}}, u";");
  ExpectTextSplit({u"a;;b", false, false, false, {u"a", u"", u"b"}}, u";");
  ExpectTextSplit({u"a;;b", false, false, true, {u"a", u"b"}}, u";");
  ExpectTextSplit({u"a;", false, false, false, {u"a"}}, u";");
  ExpectTextSplit({u"a; ;b", false, true, false, {u"a", u"", u"b"}}, u";");
  ExpectTextSplit({u"", false, false, false, {}}, u";");
  ExpectTextSplit({u"a--b-c", false, false, false, {u"a", u"b-c"}}, u"--");
}

// In the last case the comma after the quotes matches, but the text ends before the blank of the
// separator. The group therefore does not count, and the quotes and comma stay in the field.
TEST(GetArrayStrSepString, QuotedGroups) {
  ExpectTextSplit({u"\"x\", y", true, false, false, {u"x", u"y"}}, u", ");
  ExpectTextSplit({u"\"x\"y, z", true, false, false, {u"\"x\"y", u"z"}}, u", ");
  ExpectTextSplit({u"a, (b, c)", true, false, false, {u"a", u"b, c"}}, u", ");
  ExpectTextSplit({u"\"x\",", true, false, false, {u"\"x\","}}, u", ");
}

TEST(GetArrayStrSepString, EmptySeparatorGivesTheWholeTextUntrimmed) {
  ExpectTextSplit({u" a;b ", true, true, true, {u" a;b "}}, u"");
}

// The closing quote is at offset 2, so the cursor moves by 2 + 1 + 1 = 4 onto the terminator. The
// byte loop stops there, while the UTF-16 loop runs until the cursor is nil and reads an empty
// field, which SkipBlank drops.
TEST(GetArrayStrSepString, UnicodeFormReadsOneMoreFieldAfterAQuotedLastField) {
  EXPECT_EQ(Texts(GetArrayStrSepString(u"\"a\";", u";", true, false, false)), (TTexts{u"a", u""}));
  EXPECT_EQ(Texts(GetArrayStrSepString(AnsiString("\"a\";"), AnsiString(";"), true, false, false)),
            (TTexts{u"a"}));
  EXPECT_EQ(Texts(GetArrayStrSepString(u"\"a\";", u";", true, false, true)), (TTexts{u"a"}));
}

// In "cd (cd)" the group's content is first found at position 1, so the run before it measures 1 -
// 1 - 0 = 0 characters and only the group remains. Unlike quoted mode, the bracket reader matches
// nested pairs: "(b(c))" gives "b(c)".
TEST(GetArrayBracketSepString, RunsAndGroupsInOrder) {
  struct TCase {
    const char* Text;
    TTexts Expected;
  } Cases[] = {
      {"ab (cd) ef [gh] ij", {u"ab", u"cd", u"ef", u"gh", u"ij"}},
      {"(x)", {u"x"}},
      {"plain", {u"plain"}},
      {"cd (cd)", {u"cd"}},
      {"'q' { r }", {u"'q'", u"r"}},
      {"a (b(c)) d", {u"a", u"b(c)", u"d"}},
      {"", {}},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(Texts(GetArrayBracketSepString(Case.Text)), Case.Expected) << Case.Text;
}

// The run "a" before the open group is lost too, since the exception leaves before an array is
// returned.
TEST(GetArrayBracketSepString, UnclosedGroupRaises) {
  try {
    GetArrayBracketSepString("a (b");
    FAIL() << "no exception";
  } catch (const Platform::Exception& E) {
    EXPECT_STREQ(E.what(), "Mismatched Brackets in >>(b");
  }
}

// SplitAll changes nothing for "12.5kg", because each boundary there has a digit on one side. The
// character of code 233 counts as other, not as a letter, so SplitAll cuts around it.
TEST(GetArrayFromAlphaNumericString, BoundariesByCharacterClass) {
  struct TCase {
    const char16_t* Text;
    bool SplitAll, Signs, Dollar;
    TTexts Expected;
  } Cases[] = {
      {u"ab-c12", false, false, false, {u"ab-c", u"12"}},
      {u"ab-c12", true, false, false, {u"ab", u"-", u"c", u"12"}},
      {u"12.5kg", false, false, false, {u"12", u".", u"5", u"kg"}},
      {u"12.5kg", true, true, true, {u"12", u".", u"5", u"kg"}},
      {u"-5", false, false, false, {u"-", u"5"}},
      {u"-5", false, true, false, {u"-5"}},
      {u"$10", false, false, false, {u"$", u"10"}},
      {u"$10", false, false, true, {u"$10"}},
      {u"x", false, false, false, {u"x"}},
      {u"a\u00e9b", true, false, false, {u"a", u"\u00e9", u"b"}},
      {u"", false, false, false, {}},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(Texts(GetArrayFromAlphaNumericString(std::u16string(Case.Text), Case.SplitAll,
                                                   Case.Signs, Case.Dollar)),
              Case.Expected);
    EXPECT_EQ(Texts(GetArrayFromAlphaNumericString(AnsiString(Case.Text), Case.SplitAll, Case.Signs,
                                                   Case.Dollar)),
              Case.Expected);
  }
}

// The conversion to bytes fails for the text as a whole, so even the digit 5 yields no piece.
TEST(GetArrayFromAlphaNumericString, UnicodeTextOutsideBytesGivesNoPieces) {
  EXPECT_TRUE(GetArrayFromAlphaNumericString(u"\u20ac5", false, false, false).IsEmpty());
}

TEST(GetArrayFromAlphaNumericString, StringListFormsGiveOneRowPerString) {
  Platform::TStringList List;
  List.Add(u"ab12");
  List.Add(u"");
  List.Add(u"\u20ac5");
  const TTwoDArrayOfUnicodeString Wide =
      GetUnicodeArrayFromAlphaNumericStringList(&List, false, false, false);
  // Strings without pieces still get a row, which keeps row numbers equal to list indexes. The
  // assertion ends the test before a missing row could be indexed.
  ASSERT_EQ(Wide.Length(), 3);
  EXPECT_EQ(Texts(Wide[0]), (TTexts{u"ab", u"12"}));
  EXPECT_TRUE(Wide[1].IsEmpty());
  EXPECT_TRUE(Wide[2].IsEmpty());
  const TTwoDArrayOfAnsiString Bytes =
      GetAnsiArrayFromAlphaNumericStringList(&List, false, false, false);
  ASSERT_EQ(Bytes.Length(), 3);
  EXPECT_EQ(Texts(Bytes[0]), (TTexts{u"ab", u"12"}));
  EXPECT_TRUE(Bytes[2].IsEmpty());

  EXPECT_TRUE(GetAnsiArrayFromAlphaNumericStringList(nullptr, true, true, true).IsEmpty());
  Platform::TStringList Empty;
  EXPECT_TRUE(GetUnicodeArrayFromAlphaNumericStringList(&Empty, true, true, true).IsEmpty());
  // A list holding one empty string gives one empty row, unlike a list without strings, which
  // gives no rows.
  Platform::TStringList OneEmpty;
  OneEmpty.Add(u"");
  const TTwoDArrayOfAnsiString One =
      GetAnsiArrayFromAlphaNumericStringList(&OneEmpty, false, false, false);
  ASSERT_EQ(One.Length(), 1);
  EXPECT_TRUE(One[0].IsEmpty());
}

}  // namespace
}  // namespace Rowmill
