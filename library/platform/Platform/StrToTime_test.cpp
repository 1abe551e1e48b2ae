/*
 * Compares parsed times with values built by EncodeTime, for en-US, for de-DE, whose marker
 * strings are empty, and for settings with a changed time separator. Refused texts must leave the
 * output variable alone and make StrToTimeDef return its default.
 */
#include "Platform/StrToTime.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/PlatformText.h"

namespace Platform {
namespace {

// Lets the tables name clock times instead of day fractions, such as 10:30 for 0.4375.
double At(int Hour, int Min, int Sec = 0, int MSec = 0) { return EncodeTime(Hour, Min, Sec, MSec); }

TEST(StrToTime, ReadsHoursMinutesSecondsAndMarkers) {
  const TFormatSettings US = TFormatSettings::Create(u"en-US");
  struct TCase {
    std::u16string Text;
    double Expected;
  };
  const TCase Cases[] = {
      {u"10:30", At(10, 30)},
      {u" 9:05:07 ", At(9, 5, 7)},
      {u"23:59:59.999", At(23, 59, 59, 999)},
      {u"10", At(10, 0)},
      {u"12:00 AM", At(0, 0)},
      {u"12:15 pm", At(12, 15)},
      {u"1:15PM", At(13, 15)},
      {u"0:00", 0},
  };
  for (const TCase& Case : Cases) {
    TDateTime Value = -1;
    EXPECT_TRUE(TryStrToTime(Case.Text, Value, US)) << UnicodeToUtf8(Case.Text);
    EXPECT_DOUBLE_EQ(Value, Case.Expected) << UnicodeToUtf8(Case.Text);
  }
}

TEST(StrToTime, RefusesWhatIsNotATime) {
  const TFormatSettings US = TFormatSettings::Create(u"en-US");
  // "13:00 PM" fails on the 12-hour limit although 13:00 alone is a time. In "12/05/2020 10:30"
  // the 12 is taken as the hour, and the slash then fits nothing that may follow.
  for (const char16_t* Text : {u"", u"noon", u"24:00", u"10:60", u"13:00 PM", u"10:", u"10:30 x",
                               u"12/05/2020 10:30", u"99999999:00"}) {
    // A time of day is never negative, so -1 can't be mistaken for a parsed result.
    TDateTime Value = -1;
    EXPECT_FALSE(TryStrToTime(Text, Value, US)) << UnicodeToUtf8(Text);
    EXPECT_EQ(Value, -1);
    EXPECT_EQ(StrToTimeDef(Text, 0.75, US), 0.75);
  }
  try {
    StrToTime(u"noon", US);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "'noon' is not a valid time");
  }
}

TEST(StrToTime, UsesTheTimeSeparatorOfTheSettings) {
  TFormatSettings Settings = TFormatSettings::Create(u"en-GB");
  // '.' also introduces the milliseconds, but after the hour only the time separator is looked
  // for, so "10.30" gives 30 minutes.
  Settings.TimeSeparator = u'.';
  EXPECT_DOUBLE_EQ(StrToTimeDef(u"10.30", -1, Settings), At(10, 30));
  EXPECT_EQ(StrToTimeDef(u"10:30", -1, Settings), -1);
  FormatSettings() = Settings;
  // This overload takes no settings, so "7.45" is readable only through the process-wide ones
  // assigned above.
  EXPECT_DOUBLE_EQ(StrToTimeDef(u"7.45", -1), At(7, 45));
}

TEST(StrToTime, ALocaleWithoutMarkersReadsTwentyFourHourTimes) {
  // de-DE has empty AM and PM strings: an empty marker must not count as a match, or every
  // hour above 12 would be refused as a 12-hour time.
  const TFormatSettings DE = TFormatSettings::Create(u"de-DE");
  EXPECT_DOUBLE_EQ(StrToTimeDef(u"14:30", -1, DE), At(14, 30));
  EXPECT_DOUBLE_EQ(StrToTimeDef(u"0:05:09", -1, DE), At(0, 5, 9));
  // The plain "PM" is accepted despite the empty locale strings, and 2 + 12 gives hour 14.
  EXPECT_DOUBLE_EQ(StrToTimeDef(u"2:30 PM", -1, DE), At(14, 30));
}

}  // namespace
}  // namespace Platform
