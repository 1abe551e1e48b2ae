/*
 * Pins the financial-year and age texts at their boundaries, using fixed dates and day spans only.
 */
#include "Textloom/DateForms.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(DateAsFinancialYear, TheYearStartsOnTheFirstOfJuly) {
  using Platform::EncodeDate;
  EXPECT_EQ(DateAsFinancialYear(EncodeDate(2020, 3, 15)), u"2019/2020");
  EXPECT_EQ(DateAsFinancialYear(EncodeDate(2020, 6, 30)), u"2019/2020");
  EXPECT_EQ(DateAsFinancialYear(EncodeDate(2020, 7, 1)), u"2020/2021");
  // The 0.99 is a time of day late on 31 December, which must not tip the date into January.
  EXPECT_EQ(DateAsFinancialYear(EncodeDate(2020, 12, 31) + 0.99), u"2020/2021");
  // Both halves are padded separately: 999 becomes "0999", while 1000 already has four digits.
  EXPECT_EQ(DateAsFinancialYear(EncodeDate(999, 8, 1)), u"0999/1000");
}

TEST(TimeToAgeString, YearsAndMonthsOfAnAge) {
  // Multiples of the divisor the code itself uses come back as exact years, so 106 * Year lands on
  // the limit and still passes, since only ages above it are refused.
  const double Year = 365.25;
  struct TCase {
    double Age;
    int MaxYears;
    const char16_t* Expected;
  };
  for (const TCase& Case : {
           TCase{0.05, 0, u""},
           TCase{9.99 * Year, 0, u"10 Yrs"},  // 11.88 months round to a whole year
           TCase{20 * Year, 0, u"20 Yrs"},
           TCase{6 * Year, 5, u""},
           TCase{6 * Year, 6, u"6 Yrs"},
           TCase{107 * Year, 0, u""},
           TCase{107 * Year, 200, u""},
           TCase{106 * Year, 0, u"106 Yrs"},
           TCase{5.5 * Year, 0, u"5 Yrs 6 Mths"},
           TCase{2.0 / 24 * Year, 0, u"0 Yrs 1 Mths"},
           TCase{3.125 * Year, 0, u"3 Yrs 2 Mths"},  // 1.5 months: to the even 2
           TCase{3.375 * Year, 0, u"3 Yrs 4 Mths"},  // 4.5 months: to the even 4
           TCase{17.5 * Year, 0, u"17 Yrs 6 Mths"},
           TCase{18.5 * Year, 0, u"18 Yrs"},  // no months from 18 years on
           TCase{10, 0, u"0 Yrs"},
       }) {
    EXPECT_EQ(TimeToAgeString(Case.Age, Case.MaxYears), Case.Expected) << Case.Age;
  }
}

}  // namespace
}  // namespace Textloom
