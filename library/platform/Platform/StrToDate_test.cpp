/*
 * Pins the clock to one moment and checks date reading against it, so that two-number dates and
 * short years have fixed answers. Tables of texts go through TryStrToDate under settings built
 * from locale names. Refused texts are also given to StrToDateDef, and one of them to StrToDate
 * for its message. The last test assigns the process-wide settings and calls the overloads that
 * take none.
 */
#include "Platform/StrToDate.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/PlatformText.h"

namespace Platform {
namespace {

// Every case reads "now" as 15 March 2025, 10:00.
class StrToDateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock([] { return EncodeDate(2025, 3, 15) + EncodeTime(10, 0, 0, 0); });
  }
  void TearDown() override { SetClock(nullptr); }
};

TEST_F(StrToDateTest, FollowsTheFieldOrderOfTheLocale) {
  struct TCase {
    const char16_t* Locale;
    std::u16string Text;
    TDateTime Expected;
  };
  const TCase Cases[] = {
      {u"en-US", u"12/25/2020", EncodeDate(2020, 12, 25)},
      {u"en-GB", u"25/12/2020", EncodeDate(2020, 12, 25)},
      {u"en-GB", u" 5 / 1 / 2020 ", EncodeDate(2020, 1, 5)},
      {u"en-GB", u"5/1/2020/", EncodeDate(2020, 1, 5)},
      {u"en-CA", u"2020-12-25", EncodeDate(2020, 12, 25)},
      {u"de-DE", u"25.12.2020", EncodeDate(2020, 12, 25)},
      {u"en-GB", u"25/12", EncodeDate(2025, 12, 25)},
      {u"en-US", u"12/25", EncodeDate(2025, 12, 25)},
      {u"en-GB", u"29/2/2024", EncodeDate(2024, 2, 29)},
  };
  for (const TCase& Case : Cases) {
    // No case expects -1, so a true answer that stored nothing would still fail the comparison.
    TDateTime Value = -1;
    EXPECT_TRUE(TryStrToDate(Case.Text, Value, TFormatSettings::Create(Case.Locale)))
        << UnicodeToUtf8(Case.Text);
    EXPECT_EQ(Value, Case.Expected) << UnicodeToUtf8(Case.Text);
  }
}

TEST_F(StrToDateTest, PlacesShortYearsInTheCenturyWindow) {
  const TFormatSettings GB = TFormatSettings::Create(u"en-GB");
  // Window 50 in 2025: from 1975 on.
  EXPECT_EQ(StrToDate(u"1/1/76", GB), EncodeDate(1976, 1, 1));
  // 2025 - 50 = 1975 is the first year of the window, so 75 stays in the 1900s. 74 would be 1974,
  // one year too early, and moves up a century to 2074.
  EXPECT_EQ(StrToDate(u"1/1/75", GB), EncodeDate(1975, 1, 1));
  EXPECT_EQ(StrToDate(u"1/1/74", GB), EncodeDate(2074, 1, 1));
  EXPECT_EQ(StrToDate(u"1/1/0", GB), EncodeDate(2000, 1, 1));
  EXPECT_EQ(StrToDate(u"1/1/0099", GB), EncodeDate(99, 1, 1));  // four digits: as written
}

TEST_F(StrToDateTest, RefusesWhatIsNotADate) {
  const TFormatSettings GB = TFormatSettings::Create(u"en-GB");
  // The texts break different rules: 31/2 has a plausible day and month but no such date, 20201
  // has a fifth digit, and 25//2020 has no number between its separators.
  for (const char16_t* Text :
       {u"", u"2020", u"25-12-2020", u"31/2/2020", u"25/13/2020", u"0/1/2020", u"25/12/2020 10:30",
        u"25/12/20201", u"a/b/c", u"25//2020"}) {
    // 7 here and 3 as the default below differ, so a refusal that wrote to Value can't pass for
    // one that returned the default.
    TDateTime Value = 7;
    EXPECT_FALSE(TryStrToDate(Text, Value, GB)) << UnicodeToUtf8(Text);
    EXPECT_EQ(Value, 7);
    EXPECT_EQ(StrToDateDef(Text, 3, GB), 3);
  }
  try {
    StrToDate(u"31/2/2020", GB);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'31/2/2020' is not a valid date");
  }
}

TEST_F(StrToDateTest, UsesTheProcessSettingsByDefault) {
  FormatSettings() = TFormatSettings::Create(u"en-GB");
  // Day first gives 2 January; month first would give 1 February, so the result shows which
  // settings were read.
  EXPECT_EQ(StrToDate(u"2/1/2020"), EncodeDate(2020, 1, 2));
  EXPECT_EQ(StrToDateDef(u"x", 0), 0);
}

}  // namespace
}  // namespace Platform
