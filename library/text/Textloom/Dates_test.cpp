#include "Textloom/Dates.h"

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Platform/FormatSettings.h"
#include "Platform/StrToTime.h"

namespace Textloom {
namespace {

using Platform::EncodeDate;
using Platform::EncodeTime;

// "Today" is 10 June 2026 and the process reads dates the British way (day/month/year).
class DatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = Platform::FormatSettings();
    Platform::FormatSettings() = Platform::TFormatSettings::Create(u"en-GB");
    Platform::SetClock([] { return EncodeDate(2026, 6, 10); });
  }
  void TearDown() override {
    Platform::SetClock(nullptr);
    Platform::FormatSettings() = FSaved;
  }

 private:
  Platform::TFormatSettings FSaved;
};

constexpr TDateTime Default = 12345;  // 18 October 1933

TEST_F(DatesTest, KVStrToDateRecoveryReadsLocaleDatesAndRepairsSeparators) {
  struct TCase {
    const char16_t* Text;
    TDateTime Expected;
  };
  for (const TCase& Case : {
           TCase{u"25/12/2020", EncodeDate(2020, 12, 25)},
           TCase{u" (25/12/2020). ", EncodeDate(2020, 12, 25)},  // ends trimmed to digits
           TCase{u"25-12-2020", EncodeDate(2020, 12, 25)},       // '-' as the separator
           TCase{u"25.12.2020", EncodeDate(2020, 12, 25)},
           TCase{u"25 12 2020", EncodeDate(2020, 12, 25)},
           TCase{u"2020-12-25", EncodeDate(2020, 12, 25)},  // year first, by the fields
           TCase{u"12.25.2020", EncodeDate(2020, 12, 25)},  // month first: 25 is no month
           TCase{u"2020.25.12", EncodeDate(2020, 12, 25)},  // year, day, month
           TCase{u"5.13.20", EncodeDate(2020, 5, 13)},      // two-digit year expanded
           TCase{u"1-2-99", EncodeDate(1999, 2, 1)},        // the locale's own window
           TCase{u"1990", EncodeDate(1990, 1, 1)},          // a bare year
           TCase{u"85", EncodeDate(1985, 1, 1)},
       }) {
    EXPECT_EQ(KVStrToDateRecovery(Case.Text, 0, Default), Case.Expected)
        << Platform::UnicodeToUtf8(Case.Text);
  }
}

TEST_F(DatesTest, KVStrToDateRecoveryGivesTheDefaultWhenNothingReads) {
  for (const char16_t* Text : {
           u"",            // nothing
           u"1850",        // a year before 1900 is no date
           u"2020/12/25",  // holds the locale's separator: no repair, no field reading
           u"hello",
           u"3000",      // past 2100: no year
           u"1-2",       // too short for the repair
           u"5.5.5.5",   // four fields
           u"5.40.5",    // nothing decided
           u"0.5.2020",  // a first field of 0 decides nothing
       }) {
    EXPECT_EQ(KVStrToDateRecovery(Text, 0, Default), Default) << Platform::UnicodeToUtf8(Text);
  }
}

TEST_F(DatesTest, KVStrToDateRecoveryLetsImpossibleFieldDatesRaise) {
  for (const char16_t* Text : {u"31.2.2020", u"2020-45-10", u"40.40.2020"}) {
    EXPECT_THROW(KVStrToDateRecovery(Text, 0, Default), Platform::EConvertError)
        << Platform::UnicodeToUtf8(Text);
  }
}

TEST_F(DatesTest, KVStrToDateRecoveryMovesDatesAfterTheLatestBackACentury) {
  const TDateTime Latest = EncodeDate(2000, 1, 1);
  EXPECT_EQ(KVStrToDateRecovery(u"15/6/2035", Latest, 0), EncodeDate(1935, 6, 15));
  EXPECT_EQ(KVStrToDateRecovery(u"15/6/2235", Latest, 0), EncodeDate(1935, 6, 15));
  EXPECT_EQ(KVStrToDateRecovery(u"1/1/2000", Latest, 0), Latest);
  EXPECT_EQ(KVStrToDateRecovery(u"2035", Latest, 0), EncodeDate(1935, 1, 1));
  // A default date is returned as it is, even when it lies after the latest date.
  EXPECT_EQ(KVStrToDateRecovery(u"5.40.5", Latest, EncodeDate(2030, 1, 1)), EncodeDate(2030, 1, 1));
  // 1924 has a 29 February; 1900 has none.
  EXPECT_EQ(KVStrToDateRecovery(u"29/2/2024", Latest, 0), EncodeDate(1924, 2, 29));
  EXPECT_THROW(KVStrToDateRecovery(u"29/2/2000", EncodeDate(1950, 1, 1), 0),
               Platform::EConvertError);
}

TEST_F(DatesTest, KVStrToDateRecoveryFollowsTheProcessLocale) {
  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"en-US");
  EXPECT_EQ(KVStrToDateRecovery(u"12/25/2020", 0, 0), EncodeDate(2020, 12, 25));
  EXPECT_EQ(KVStrToDateRecovery(u"3-4-2020", 0, 0), EncodeDate(2020, 3, 4));
  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"de-DE");
  EXPECT_EQ(KVStrToDateRecovery(u"3/4/2020", 0, 0), EncodeDate(2020, 4, 3));
}

TEST_F(DatesTest, StringToDateTimeRecoveryReadsDateAndTimeInEitherOrder) {
  struct TCase {
    const char16_t* Text;
    TDateTime Expected;
  };
  const TDateTime Christmas = EncodeDate(2020, 12, 25);
  for (const TCase& Case : {
           TCase{u"25/12/2020", Christmas},
           TCase{u"25/12/2020 10:30", Christmas + EncodeTime(10, 30, 0, 0)},
           TCase{u"25/12/2020 10:30:15", Christmas + EncodeTime(10, 30, 15, 0)},
           TCase{u"10:30 PM 25/12/2020", Christmas + EncodeTime(22, 30, 0, 0)},
           TCase{u"10:30:05 25/12/2020", Christmas + EncodeTime(10, 30, 5, 0)},
           TCase{u"10:30", EncodeTime(10, 30, 0, 0)},
           TCase{u"25/12/2020 10:xx", Christmas},  // a bad time: midnight
           TCase{u"12/xx/2020", 0},
           TCase{u"31/2/2020", 0},
           TCase{u"25/12/99", EncodeDate(99, 12, 25)},  // years as written
           TCase{u"", 0},
           TCase{u"25/12", 0},
       }) {
    EXPECT_DOUBLE_EQ(StringToDateTimeRecovery(Case.Text), Case.Expected)
        << Platform::UnicodeToUtf8(Case.Text);
  }
}

}  // namespace
}  // namespace Textloom
