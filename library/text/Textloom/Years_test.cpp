/*
 * Pins the year rules to a fixed clock, since the results of ExpandYear and KvTxtToYear move with
 * the current year. The cases are tables that sit on both sides of each boundary, and each failure
 * prints the text or numbers that caused it. The range tests also check what is left in the output
 * arguments after a False.
 */
#include "Textloom/Years.h"

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Exception.h"

namespace Textloom {
namespace {

// Fixes "today" at 10 June 2026.
class YearsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::SetClock([] { return Platform::EncodeDate(2026, 6, 10); });
  }
  // Drops the fixed clock so that the date does not carry over into later tests.
  void TearDown() override { Platform::SetClock(nullptr); }
};

TEST_F(YearsTest, ExpandYearTakesTheLatestYearNotAfterTheLimit) {
  struct TCase {
    int Year, Offset, Expected;
  };
  // The limits are 2026, 2031, 2025 and 2076 for offsets 0, 5, -1 and 50. An offset of -1
  // therefore pushes 26 back to 1926, and 2019 ignores its offset because it is already a full
  // year.
  for (const TCase& Case :
       {TCase{26, 0, 2026}, TCase{27, 0, 1927}, TCase{0, 0, 2000}, TCase{99, 0, 1999},
        TCase{31, 5, 2031}, TCase{32, 5, 1932}, TCase{26, -1, 1926}, TCase{100, 0, 100},
        TCase{2019, -50, 2019}, TCase{75, 50, 2075}, TCase{77, 50, 1977}}) {
    EXPECT_EQ(ExpandYear(Case.Year, Case.Offset), Case.Expected) << Case.Year << " " << Case.Offset;
  }
}

TEST_F(YearsTest, ExpandYearReadsTheYearAtTheStartOfAText) {
  struct TCase {
    const char16_t* Text;
    int Expected;
  };
  // "5/12/2020" is no whole number, so it is cut to "5/" and read as 5, whereas " 2019 " is whole
  // once trimmed and is kept.
  for (const TCase& Case :
       {TCase{u"26", 2026}, TCase{u"27", 1927}, TCase{u" 5", 2005}, TCase{u"9x", 2009},
        TCase{u" 95 ", 1995}, TCase{u"5/12/2020", 2005}, TCase{u"1995", 1995},
        TCase{u" 2019 ", 2019}, TCase{u"199x", 2019}, TCase{u"x9", 0}, TCase{u"", 0}}) {
    EXPECT_EQ(ExpandYear(Case.Text, 0), Case.Expected) << Platform::UnicodeToUtf8(Case.Text);
  }
}

// Needs no fixture, because month names do not depend on the clock.
TEST(MonthAsInt, FirstLettersDecideInAnyCase) {
  struct TCase {
    const char16_t* Text;
    int Expected;
  };
  // The last entries give 0 for different reasons: too short, empty, or a first letter that starts
  // no month.
  for (const TCase& Case :
       {TCase{u"jan", 1}, TCase{u"February", 2}, TCase{u"MAR", 3}, TCase{u"apr", 4},
        TCase{u"May", 5}, TCase{u"june", 6}, TCase{u"Jul", 7}, TCase{u"aug", 8}, TCase{u"Sept", 9},
        TCase{u"oct", 10}, TCase{u"Nov", 11}, TCase{u"december", 12}, TCase{u"Ja", 0},
        TCase{u"", 0}, TCase{u"Xyz", 0}, TCase{u"123", 0}, TCase{u"\u00C4pr", 0}}) {
    EXPECT_EQ(MonthAsInt(Case.Text), Case.Expected) << Platform::UnicodeToUtf8(Case.Text);
  }
}

TEST_F(YearsTest, KvTxtToYearPivotsTwoDigitYears) {
  // In 2026 the pivot is 36.
  struct TCase {
    const char16_t* Text;
    int Expected;
  };
  // 35 and 36 straddle the pivot, and 2100 is the last year accepted. "19 90" is not an integer as
  // a whole, so it gives 0.
  for (const TCase& Case :
       {TCase{u"", 0}, TCase{u"0", 0}, TCase{u"word", 0}, TCase{u"5", 2005}, TCase{u"35", 2035},
        TCase{u"36", 1936}, TCase{u"99", 1999}, TCase{u"-5", 1995}, TCase{u"1850", 1850},
        TCase{u"2100", 2100}, TCase{u"19 90", 0}}) {
    EXPECT_EQ(KvTxtToYear(Case.Text), Case.Expected) << Platform::UnicodeToUtf8(Case.Text);
  }
  try {
    KvTxtToYear(u"2101");
    // Reached only when no exception was raised, which would otherwise let the test pass
    // unnoticed.
    FAIL();
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), "Error KvTxtToYear 2101");
  }
}

TEST_F(YearsTest, KvTxtToYearPivotMovesWithTheClock) {
  // The pivot is the current year - 1990: 5 is below it from 1996 on.
  Platform::SetClock([] { return Platform::EncodeDate(1995, 12, 31); });
  // 1995 - 1990 is 5, and 5 is not below 5, so the year falls in the 1900s.
  EXPECT_EQ(KvTxtToYear(u"5"), 1905);
  Platform::SetClock([] { return Platform::EncodeDate(1996, 1, 1); });
  EXPECT_EQ(KvTxtToYear(u"5"), 2005);
}

TEST_F(YearsTest, KVDecodeDashYearsReadsSingleYearsAndRanges) {
  struct TCase {
    const char16_t* Text;
    bool Result;
    int First, Second;
  };
  // "1990.95" has an accepted length but no accepted separator, "199" has no matching length, and
  // "19901" has a digit where the separator belongs. In "1990-2101" the first year is stored
  // before the second one raises.
  for (const TCase& Case : {
           TCase{u"1990", true, 1990, 0},
           TCase{u"90", true, 1990, 0},
           TCase{u"1990-95", true, 1990, 1995},
           TCase{u"1990/1995", true, 1990, 1995},
           TCase{u"(1990-1995)", true, 1990, 1995},
           TCase{u"90-95", true, 1990, 1995},
           TCase{u"05 10", true, 2005, 2010},
           TCase{u"circa 1990 AD", true, 1990, 0},
           TCase{u"1990.95", false, 0, 0},
           TCase{u"1990_95", false, 0, 0},
           TCase{u"199", false, 0, 0},
           TCase{u"19901", false, 0, 0},
           TCase{u"1990-2101", false, 1990, 0},
       }) {
    // Starting from -1 shows that a misfit shape sets both years to 0 instead of leaving them.
    int First = -1, Second = -1;
    EXPECT_EQ(KVDecodeDashYears(Case.Text, First, Second), Case.Result)
        << Platform::UnicodeToUtf8(Case.Text);
    EXPECT_EQ(First, Case.First) << Platform::UnicodeToUtf8(Case.Text);
    EXPECT_EQ(Second, Case.Second) << Platform::UnicodeToUtf8(Case.Text);
  }
}

TEST_F(YearsTest, KVDecodeDashYearsLeavesTheYearsAloneForTextsOfTheWrongLength) {
  // After filtering, these keep 1, 0, 0, 10 and 11 characters, all outside the accepted 2 to 9.
  for (const char16_t* Text : {u"1", u"", u"abc", u"1990-19955", u"1990 - 1995"}) {
    int First = 7, Second = 8;
    EXPECT_FALSE(KVDecodeDashYears(Text, First, Second)) << Platform::UnicodeToUtf8(Text);
    EXPECT_EQ(First, 7);
    EXPECT_EQ(Second, 8);
  }
}

}  // namespace
}  // namespace Textloom
