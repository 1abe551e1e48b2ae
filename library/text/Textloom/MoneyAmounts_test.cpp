/*
 * Checks money text in both directions, whole cents, the separator rewrite and the array forms.
 * The fixture sets the process-wide separators, which the writer follows, and the default locale,
 * which the reader uses when no locale is named. A test that needs other separators overwrites the
 * settings and relies on the teardown to restore them.
 */
#include "Textloom/MoneyAmounts.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Textloom {
namespace {

using Bytewell::AnsiString;

// The process writes money the American way, and the user's default locale is en-US.
class MoneyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the assignment below, which overwrites the record.
    FSaved = Platform::FormatSettings();
    Platform::FormatSettings() = Platform::TFormatSettings::Create(u"en-US");
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
  }
  void TearDown() override {
    ::unsetenv("LC_ALL");
    // The settings belong to the whole process; without this, the German separators of one test
    // would reach the tests after it.
    Platform::FormatSettings() = FSaved;
  }

 private:
  Platform::TFormatSettings FSaved;
};

TEST_F(MoneyTest, DollarAmountWritesCentsAndParenthesesForNegatives) {
  struct TCase {
    double Amount;
    const char16_t* Text;
    bool Positive;
  };
  // -0.005 is the edge: it is not above the limit, so it counts as negative and rounds away from
  // zero to one cent. 0.125 is exact in binary, a true half, and gives 0.13 where rounding to even
  // would give 0.12.
  for (const TCase& Case : {
           TCase{1234.5, u"$1,234.50", true},
           TCase{-1234.5, u"($1,234.50)", false},
           TCase{-0.004, u"$0.00", true},
           TCase{-0.005, u"($0.01)", false},
           TCase{0, u"$0.00", true},
           TCase{0.125, u"$0.13", true},
           TCase{1234567.891, u"$1,234,567.89", true},
       }) {
    // Starts as the opposite of the expected value, so a call that leaves it unset fails.
    bool Positive = !Case.Positive;
    EXPECT_EQ(DollarAmount(Case.Amount, Positive), Case.Text) << Case.Amount;
    EXPECT_EQ(Positive, Case.Positive) << Case.Amount;
    EXPECT_EQ(DollarAmount(Case.Amount), Case.Text);
  }
}

TEST_F(MoneyTest, DollarAmountFollowsTheProcessSeparators) {
  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"de-DE");
  EXPECT_EQ(DollarAmount(-1234.5), u"($1.234,50)");
}

TEST_F(MoneyTest, DollarAmountPaddedLinesUpTheDecimalPoints) {
  // Width counts the characters before the point: "$5" has 2 and gets 4 blanks, "($5" has 3 and
  // gets 3, and "$1,234" already exceeds a width of 3.
  EXPECT_EQ(DollarAmountPadded(5, 6), u"    $5.00");
  EXPECT_EQ(DollarAmountPadded(-5, 6), u"   ($5.00)");
  EXPECT_EQ(DollarAmountPadded(1234.5, 3), u"$1,234.50");
  EXPECT_EQ(DollarAmountPadded(5, 0), u"$5.00");
}

TEST_F(MoneyTest, RealFromDollarAmountReadsMoneyAndTypedAmounts) {
  struct TCase {
    const char16_t* Text;
    double Expected;
  };
  // The comma's distance from the end decides its meaning: in "12,50" two digits follow and it is
  // the point, in "1,250" three follow and it is skipped. "(5)" stays positive because its ')' is
  // at position 3, while "(12)" has it at 4. In "5-3" the minus comes after a digit and is
  // dropped.
  for (const TCase& Case : {
           TCase{u"$1,234.56", 1234.56},
           TCase{u"($1,234.56)", -1234.56},
           TCase{u"(5)", 5},
           TCase{u"1.234,56", 1234.56},
           TCase{u"12,50", 12.5},
           TCase{u"1,250", 1250},
           TCase{u"-12", -12},
           TCase{u"abc", 0},
           TCase{u"", 0},
           TCase{u"  $7.25 ", 7.25},
           TCase{u"12,34.", 12.34},
           TCase{u"1,5", 1.5},
           TCase{u"1.2.3", 1.23},
           TCase{u"5-3", 53},
           TCase{u"+4", 4},
           TCase{u"(12) owing", -12},
           TCase{u"USD 99", 99},
       }) {
    EXPECT_DOUBLE_EQ(RealFromDollarAmount(Case.Text, u""), Case.Expected)
        << Platform::UnicodeToUtf8(Case.Text);
    // Both locales have '.' as decimal separator, so the text is not rewritten and the results
    // must agree.
    EXPECT_DOUBLE_EQ(RealFromDollarAmount(Case.Text, u"en-GB"), Case.Expected)
        << Platform::UnicodeToUtf8(Case.Text);
  }
}

TEST_F(MoneyTest, RealFromDollarAmountWithACommaLocale) {
  EXPECT_DOUBLE_EQ(RealFromDollarAmount(u"1 234,56", u"de-DE"), 1234.56);
  // The German separators are rewritten first, giving "1 234.56"; the blank is then skipped.
  EXPECT_DOUBLE_EQ(RealFromDollarAmount(u"1.234,56", u"de-DE"), 1234.56);
  EXPECT_DOUBLE_EQ(RealFromDollarAmount(u"-0,5", u"de-DE"), -0.5);
}

TEST_F(MoneyTest, RealFromDollarAmountRaisesForASignOrPointWithoutDigits) {
  // "(abc)" raises although "abc" gives 0: the parenthesis has already put a "-" in the number,
  // and no digit follows it.
  for (const char16_t* Text : {u"-", u".", u"$-.", u"(abc)"}) {
    EXPECT_THROW(RealFromDollarAmount(Text, u""), Platform::EConvertError)
        << Platform::UnicodeToUtf8(Text);
  }
  EXPECT_THROW(CentsFromDollarAmount(u"-"), Platform::EConvertError);
}

TEST_F(MoneyTest, CentsFromDollarAmountRoundsAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(CentsFromDollarAmount(u"$10.25"), 1025);
  // 0.07 * 100 is slightly above 7 as a double, so the cents need rounding before the conversion
  // to an integer.
  EXPECT_EQ(CentsFromDollarAmount(u"($0.07)"), -7);
  EXPECT_EQ(CentsFromDollarAmount(u"21474836.47"), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(CentsFromDollarAmount(u"-21474836.48"), -2147483647 - 1);
  // The first is one cent too many; the last exceeds even a 64-bit integer, so the range has to be
  // tested on the double, before the cast.
  for (const char16_t* Text :
       {u"21474836.48", u"$99,999,999.00", u"$1,000,000,000,000,000,000,000,000,000,000.00"}) {
    try {
      CentsFromDollarAmount(Text);
      FAIL() << Platform::UnicodeToUtf8(Text);
    } catch (const Platform::ERangeError& E) {
      EXPECT_EQ(E.Message(), "Range check error");
    }
  }
}

TEST(ConvertToGBFloatFormat, RewritesSeparatorsAndSwitchesTheSettings) {
  Platform::TFormatSettings Settings = Platform::TFormatSettings::Create(u"de-DE");
  // The thousands separators must go first: a '.' made from the decimal comma would otherwise be
  // taken for one and turned into a blank.
  EXPECT_EQ(ConvertToGBFloatFormat(u"1.234.567,89", Settings), u"1 234 567.89");
  EXPECT_EQ(Settings.DecimalSeparator, u'.');
  // The date pattern shows that the whole record is switched, not just the separators.
  EXPECT_EQ(Settings.ShortDateFormat, Platform::TFormatSettings::Create(u"en-GB").ShortDateFormat);

  Platform::TFormatSettings US = Platform::TFormatSettings::Create(u"en-US");
  EXPECT_EQ(ConvertToGBFloatFormat(u"1,234.5", US), u"1 234.5");
}

TEST_F(MoneyTest, FormatCurrencyStringArrayKeepsTheShape) {
  EXPECT_EQ(FormatCurrencyStringArray(Rowmill::TArrayOfReal()).Length(), 0);
  const Rowmill::TArrayOfAnsiStrings Row =
      FormatCurrencyStringArray(Rowmill::TArrayOfReal{1, -2.5});
  EXPECT_EQ(Row, (Rowmill::TArrayOfAnsiStrings{"$1.00", "($2.50)"}));

  // The empty middle row must come back as a row of length 0, so that later rows keep their index.
  const Rowmill::TTwoDArrayofReal Grid{Rowmill::TArrayOfReal{1000}, Rowmill::TArrayOfReal{},
                                       Rowmill::TArrayOfReal{0.5, 2}};
  const Rowmill::TTwoDArrayOfAnsiString Texts = FormatCurrencyStringArray(Grid);
  ASSERT_EQ(Texts.Length(), 3);
  EXPECT_EQ(Texts[0], (Rowmill::TArrayOfAnsiStrings{"$1,000.00"}));
  EXPECT_EQ(Texts[1].Length(), 0);
  EXPECT_EQ(Texts[2], (Rowmill::TArrayOfAnsiStrings{"$0.50", "$2.00"}));
}

}  // namespace
}  // namespace Textloom
