/*
 * Checks the field cutters and the backward scan, mostly by running the same text through the
 * UTF-16 and the byte form. Each expected step pairs the text a call returns with the cursor's
 * offset from the start afterwards, where -1 stands for nil. Repeated calls on one cursor show how
 * a loop over fields ends, which is where the two forms of SepStrg differ. FieldSep ends alike in
 * both forms, so its cases share one table.
 */
#include "Textloom/Fields.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Textloom/TwinCursorTesting.h"

namespace Textloom {
namespace {

using Testing::RunAnsi;
using Testing::RunWide;
using Testing::TStep;
using Steps = std::vector<TStep>;

TEST(SepStrg, Utf16CursorBecomesNilWhenTheSeparatorEndsTheText) {
  const auto Take = [](PWideChar& P) { return SepStrg(P, u"--"); };
  EXPECT_EQ(RunWide("a--b--", 3, Take), (Steps{{"a", 3}, {"b", -1}, {"", -1}}));
  EXPECT_EQ(RunWide("a-b", 1, Take), (Steps{{"a-b", -1}}));
  // The lone '-' at offset 1 is only half a separator; the match at offset 3 leaves the cursor at
  // 5.
  EXPECT_EQ(RunWide("a-x--b", 2, Take), (Steps{{"a-x", 5}, {"b", -1}}));
  // The leftmost match wins: "--" is taken at offset 2, and the third '-' starts the next field.
  EXPECT_EQ(RunWide("ab---c", 2, Take), (Steps{{"ab", 4}, {"-c", -1}}));
  EXPECT_EQ(RunWide("abc-", 1, Take), (Steps{{"abc-", -1}}));
  EXPECT_EQ(RunWide("", 1, Take), (Steps{{"", -1}}));
  EXPECT_EQ(RunWide("a--b", 1, [](PWideChar& P) { return SepStrg(P, u""); }),
            (Steps{{"a--b", -1}}));
}

TEST(SepStrg, Utf16SeparatorHoldingAZeroIsNeverMatchedPastTheTerminator) {
  // The explicit length 2 keeps the zero in the separator. If the terminator could match it, the
  // cursor would move to offset 3, beyond the end of "a-".
  const UnicodeString Sep(u"-\0", 2);
  EXPECT_EQ(RunWide("a-", 1, [&](PWideChar& P) { return SepStrg(P, Sep); }), (Steps{{"a-", -1}}));
}

TEST(SepStrg, ByteCursorStaysOnTheTerminatorAfterATrailingSeparator) {
  const auto Take = [](PAnsiChar& P) { return SepStrg(P, "--"); };
  // The text is six bytes long, so offset 6 is the terminator. A further call returns an empty
  // text and stays there, where the UTF-16 form reports -1.
  EXPECT_EQ(RunAnsi("a--b--", 3, Take), (Steps{{"a", 3}, {"b", 6}, {"", 6}}));
  // A missing separator makes even the byte cursor nil; only a separator that ends the text leaves
  // it on the terminator.
  EXPECT_EQ(RunAnsi("a-b", 1, Take), (Steps{{"a-b", -1}}));
  EXPECT_EQ(RunAnsi("a-x--b", 2, Take), (Steps{{"a-x", 5}, {"b", -1}}));
  EXPECT_EQ(RunAnsi("abc-", 1, Take), (Steps{{"abc-", -1}}));
  EXPECT_EQ(RunAnsi("a--b", 1, [](PAnsiChar& P) { return SepStrg(P, ""); }), (Steps{{"a--b", -1}}));
  PAnsiChar Nil;
  EXPECT_EQ(SepStrg(Nil, "--"), AnsiString());
  EXPECT_TRUE(Nil.IsNil());
}

TEST(SepStrg, StringVariableKeepsWhatFollowsTheSeparator) {
  struct TCase {
    const char* Text;
    const char* Sep;
    const char* Result;
    const char* Left;
  };
  // "ab," and "abc" both leave S empty, so what remains in S does not tell whether a separator was
  // found.
  for (const TCase& Case :
       {TCase{"ab,c", ",", "ab", "c"}, TCase{"ab,", ",", "ab", ""}, TCase{"abc", ",", "abc", ""},
        TCase{"a--b--c", "--", "a", "b--c"}, TCase{"abc", "", "abc", ""}, TCase{"", ",", "", ""}}) {
    AnsiString S = Case.Text;
    EXPECT_EQ(SepStrg(S, Case.Sep), AnsiString(Case.Result)) << Case.Text;
    EXPECT_EQ(S, AnsiString(Case.Left)) << Case.Text;
  }
}

struct TFieldCase {
  std::string Text;
  char Sep;
  int Calls;
  Steps Expected;
};

TEST(FieldSep, BothFormsSkipRunsOfSeparatorsAndEndWithANilCursor) {
  const TFieldCase Cases[] = {
      {",,a,,b", ',', 2, {{"a", 4}, {"b", -1}}},
      {"a,", ',', 2, {{"a", 2}, {"", -1}}},
      {"a,,b,", ',', 3, {{"a", 2}, {"b", 5}, {"", -1}}},
      {",a", ',', 1, {{"a", -1}}},
      {"abc", ',', 1, {{"abc", -1}}},
      {"a\"b,c\"", ',', 2, {{"a\"b", 4}, {"c\"", -1}}},  // quotes are not special
  };
  for (const TFieldCase& Case : Cases) {
    // Going through unsigned char keeps a byte above 127 from being sign-extended into a different
    // UTF-16 code.
    const WideChar WideSep = static_cast<unsigned char>(Case.Sep);
    EXPECT_EQ(RunWide(Case.Text, Case.Calls, [&](PWideChar& P) { return FieldSep(P, WideSep); }),
              Case.Expected)
        << Case.Text;
    EXPECT_EQ(RunAnsi(Case.Text, Case.Calls,
                      [&](PAnsiChar& P) { return FieldSep(P, AnsiChar(Case.Sep)); }),
              Case.Expected)
        << Case.Text;
  }
}

TEST(FieldSep, ZeroSeparatorOrNilCursorGivesNothingAndLeavesTheCursor) {
  // Offset 0 with an empty text means that the call consumed nothing, so a loop that waits for nil
  // would not end on a zero separator.
  EXPECT_EQ(RunWide("a,b", 1, [](PWideChar& P) { return FieldSep(P, u'\0'); }), (Steps{{"", 0}}));
  EXPECT_EQ(RunAnsi("a,b", 1, [](PAnsiChar& P) { return FieldSep(P, AnsiChar(0)); }),
            (Steps{{"", 0}}));
  PWideChar WideNil = nullptr;
  EXPECT_EQ(FieldSep(WideNil, u','), u"");
  EXPECT_EQ(WideNil, nullptr);
  PAnsiChar AnsiNil;
  EXPECT_EQ(FieldSep(AnsiNil, ','), AnsiString());
  EXPECT_TRUE(AnsiNil.IsNil());
}

TEST(FirstField, DoesNotMoveTheCallersCursor) {
  const AnsiString Text = ",a,b";
  const PAnsiChar P(Text);
  // The leading comma is skipped, so the first field is "a" and not the empty text before it.
  EXPECT_EQ(FirstField(P, ','), AnsiString("a"));
  EXPECT_EQ(P.Address(), Text.Pointer());
  EXPECT_EQ(FirstField(PAnsiChar(), ','), AnsiString());
}

TEST(BackScanFromHere, ExaminesAtMostCountCharactersEndingAtTheCursor) {
  // "ab,cde": the comma stands three characters before the 'e'.
  const UnicodeString Wide = u"ab,cde";
  const AnsiString Bytes = "ab,cde";
  const PWideChar WideE = Wide.c_str() + 5;
  const PAnsiChar AnsiE = PAnsiChar(Bytes) + 5;
  const TSysCharSet Comma{','};
  struct TCase {
    int Count;
    std::int64_t Expected;  // offset of the result, -1 for nil
  };
  // Counting back from offset 5, three characters reach offset 3 and miss the comma at 2, while
  // four just include it. Six stops there as well, because the nearest member ends the scan.
  for (const TCase& Case : {TCase{3, -1}, TCase{4, 2}, TCase{6, 2}, TCase{0, -1}, TCase{-2, -1}}) {
    const PWideChar W = BackScanFromHere(WideE, Comma, Case.Count);
    EXPECT_EQ(W == nullptr ? -1 : W - Wide.c_str(), Case.Expected) << Case.Count;
    const PAnsiChar A = BackScanFromHere(AnsiE, Comma, Case.Count);
    EXPECT_EQ(A.IsNil() ? -1 : A - PAnsiChar(Bytes), Case.Expected) << Case.Count;
  }
  // The character at the cursor itself counts; an empty set gives the cursor back.
  EXPECT_EQ(BackScanFromHere(WideE, TSysCharSet{'e'}, 1), WideE);
  EXPECT_EQ(BackScanFromHere(AnsiE, TSysCharSet{'e'}, 1), AnsiE);
  // The empty set is tested before the count, so even a count of 0 gives the cursor back instead
  // of nil.
  EXPECT_EQ(BackScanFromHere(WideE, TSysCharSet(), 0), WideE);
  EXPECT_EQ(BackScanFromHere(AnsiE, TSysCharSet(), 0), AnsiE);
  EXPECT_EQ(BackScanFromHere(PWideChar(nullptr), Comma, 3), nullptr);
  EXPECT_TRUE(BackScanFromHere(PAnsiChar(), Comma, 3).IsNil());
}

}  // namespace
}  // namespace Textloom
