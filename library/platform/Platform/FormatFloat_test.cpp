/*
 * Checks FormatFloat with tables of pattern, value and expected text. Most tests pass settings
 * built from a locale name, so the machine's own locale cannot change the result. The last one
 * writes the process-wide record and then calls the overload without a settings argument.
 */
#include "Platform/FormatFloat.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Platform/PlatformText.h"

namespace Platform {
namespace {

TEST(FormatFloat, MoneyPatternGroupsThousandsAndKeepsTwoDecimals) {
  const TFormatSettings US = TFormatSettings::Create(u"en-US");
  struct TCase {
    double Value;
    std::u16string Expected;
  };
  // 999.995 must carry through all its digits and so gain a thousands separator, and -0.004 must
  // lose its sign because it rounds to zero.
  const TCase Cases[] = {
      {1234.5, u"$1,234.50"},
      {0, u"$0.00"},
      {0.004, u"$0.00"},
      {0.005, u"$0.01"},
      {1.005, u"$1.01"},
      {999.995, u"$1,000.00"},
      {123, u"$123.00"},
      {1234567.891, u"$1,234,567.89"},
      {-1234.5, u"-$1,234.50"},
      {-0.004, u"$0.00"},
      {1e15, u"$1,000,000,000,000,000.00"},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(FormatFloat(u"\"$\",0.00", Case.Value, US), Case.Expected) << Case.Value;
}

TEST(FormatFloat, WritesTheSettingsSeparators) {
  const TFormatSettings DE = TFormatSettings::Create(u"de-DE");
  // German swaps the two US separators, so a '.' or ',' copied straight from the pattern would
  // fail here.
  EXPECT_EQ(FormatFloat(u"\"$\",0.00", 1234567.5, DE), u"$1.234.567,50");
  EXPECT_EQ(FormatFloat(u"0.00", 2.5, DE), u"2,50");
}

TEST(FormatFloat, OptionalDigitsSectionsAndLiterals) {
  const TFormatSettings US = TFormatSettings::Create(u"en-US");
  struct TCase {
    const char16_t* Format;
    double Value;
    std::u16string Expected;
  };
  // "#.##" drops the zero before the separator, and "0.##" drops the separator when no decimal
  // follows. 12.25 becomes 12.3, where rounding half to even would give 12.2.
  const TCase Cases[] = {
      {u"0", 2.5, u"3"},
      {u"0", -2.5, u"-3"},
      {u"#.##", 0.5, u".5"},
      {u"0.##", 3, u"3"},
      {u"0.0#", 3.14159, u"3.14"},
      {u"000", 7, u"007"},
      {u"#,##0", 1234567, u"1,234,567"},
      {u"0.00;(0.00)", -5, u"(5.00)"},
      {u"0.00;(0.00);'zero'", 0.001, u"zero"},
      {u"0.00;;'zero'", -3, u"-3.00"},
      {u"'Total: '0.0' kg'", 12.25, u"Total: 12.3 kg"},
      {u"0.000", 1e-7, u"0.000"},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(FormatFloat(Case.Format, Case.Value, US), Case.Expected)
        << UnicodeToUtf8(Case.Format) << " " << Case.Value;
}

TEST(FormatFloat, SpecialValues) {
  const TFormatSettings US = TFormatSettings::Create(u"en-US");
  EXPECT_EQ(FormatFloat(u"0.00", std::numeric_limits<double>::quiet_NaN(), US), u"NAN");
  EXPECT_EQ(FormatFloat(u"0.00", HUGE_VAL, US), u"INF");
  EXPECT_EQ(FormatFloat(u"0.00", -HUGE_VAL, US), u"-INF");
}

TEST(FormatFloat, UsesTheProcessSettingsByDefault) {
  // Must precede the call, which reads the process-wide record.
  FormatSettings() = TFormatSettings::Create(u"de-DE");
  EXPECT_EQ(FormatFloat(u",0.00", 1000), u"1.000,00");
}

}  // namespace
}  // namespace Platform
