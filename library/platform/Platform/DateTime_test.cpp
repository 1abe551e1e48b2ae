/*
 * Tests the date-time arithmetic, and with it the replaceable clock, the re-entrant lock and the
 * debug output. Fixed day numbers pin the count to the calendar, and round trips then check that
 * encoding and decoding undo each other over the whole range. The clock is shared by the process,
 * so the test that replaces it puts the system clock back before it ends.
 */
#include "Platform/DateTime.h"

#include <cmath>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/CriticalSection.h"
#include "Platform/DebugOutput.h"
#include "Platform/Exception.h"
#include "Platform/Process.h"
#include "PlatformTesting/ScopedEnvironment.h"

namespace Platform {
namespace {

// Round trips alone would miss an error made alike in both directions, so known dates are compared
// with literal day numbers.
TEST(DateTime, AnchorsOfTheDayCount) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(EncodeDate(2000, 1, 1), 36526);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
  EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7);  // Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);    // Monday
  EXPECT_EQ(DayOfWeek(-1.5), 6);                      // Friday 29 December 1899, noon
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
}

TEST(DateTime, DaysRoundTripThroughTheirParts) {
  // Every day from 1600 to 2500, and every 29th day of the rest of years 1 to 9999.
  const auto Next = [](int Day) { return Day + (Day > -109574 && Day < 219146 ? 1 : 29); };
  int Last = 0;
  for (int Day = -693593; Day <= 2958465; Day = Next(Day)) {
    // For day -1 the value decoded is -1.75, whose whole part is -1 again. Adding 0.75 instead
    // would give -0.25, which belongs to day 0.
    std::uint16_t Y, M, D;
    // 18:00 of that day; before day 0 the fraction counts forward from midnight too.
    DecodeDate(Day < 0 ? Day - 0.75 : Day + 0.75, Y, M, D);
    TDateTime Back;
    ASSERT_TRUE(TryEncodeDate(Y, M, D, Back)) << Day;
    ASSERT_EQ(Back, Day) << Y << "-" << M << "-" << D;
    Last = Day;
  }
  // Steps of 29 can pass over the final day, so the loop may end up to 28 days short of it, but no
  // more.
  EXPECT_GT(Last, 2958465 - 29);
}

TEST(DateTime, TimesRoundTripToTheMillisecondWithoutSpillingIntoTheNextDay) {
  // The last millisecond of a day: the sum is not exact in a double, so decoding has to round to
  // 999 without reaching midnight.
  const TDateTime Value = EncodeDate(2023, 6, 30) + EncodeTime(23, 59, 59, 999);
  std::uint16_t Y, M, D, H, N, S, MS;
  DecodeDate(Value, Y, M, D);
  DecodeTime(Value, H, N, S, MS);
  EXPECT_EQ((std::vector<int>{Y, M, D, H, N, S, MS}),
            (std::vector<int>{2023, 6, 30, 23, 59, 59, 999}));

  // Before day 0 the date counts back and the fraction still counts forward from midnight.
  DecodeDate(-1.25, Y, M, D);
  DecodeTime(-1.25, H, N, S, MS);
  EXPECT_EQ((std::vector<int>{Y, M, D, H, N}), (std::vector<int>{1899, 12, 29, 6, 0}));

  // The step is 1 minute 26.399 seconds, so hours, minutes, seconds and milliseconds all vary over
  // the 1001 samples.
  for (int MSec = 0; MSec < 86400000; MSec += 86399) {
    const TDateTime T =
        EncodeTime(MSec / 3600000, MSec / 60000 % 60, MSec / 1000 % 60, MSec % 1000);
    // A present-day date in front leaves fewer bits of the double for the time of day, the harder
    // case for the rounding.
    DecodeTime(T + 44000, H, N, S, MS);
    ASSERT_EQ(((H * 60 + N) * 60 + S) * 1000 + MS, MSec);
  }
}

TEST(DateTime, InvalidPartsAreRefused) {
  TDateTime Value = 7;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, Value));
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29, Value));
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, Value));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, Value));
  EXPECT_FALSE(TryEncodeDate(2024, 13, 1, Value));
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, Value));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, Value));
  EXPECT_FALSE(TryEncodeTime(0, -1, 0, 0, Value));
  try {
    EncodeDate(2023, 4, 31);
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "Invalid argument to date encode");
  }
  EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);

  // Started at 1 so that the zeros below can only have come from DecodeDate.
  std::uint16_t Y = 1, M = 1, D = 1;
  DecodeDate(std::nan(""), Y, M, D);
  EXPECT_EQ(Y + M + D, 0);
  // Finite, so it passes a NaN or infinity test; the range check has to stop it before it is
  // turned into an integer.
  DecodeDate(1e300, Y, M, D);
  EXPECT_EQ(Y + M + D, 0);
}

TEST(DateTime, FileDatesConvertThroughLocalTime) {
  // Whole seconds, since file dates hold nothing finer. The local time in between is not spelled
  // out because it depends on the machine's zone.
  for (std::int64_t Seconds : {std::int64_t{1000000000}, std::int64_t{1700000000}}) {
    EXPECT_EQ(DateTimeToFileDate(FileDateToDateTime(Seconds)), Seconds);
  }
}

TEST(Clock, NowAndDateReadTheClockInForce) {
  const TDateTime Fixed = EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 8);
  SetClock([Fixed] { return Fixed; });
  EXPECT_EQ(Now(), Fixed);
  EXPECT_EQ(Date(), EncodeDate(2021, 3, 4));
  // Rounding down would give day -2 here; Date cuts towards zero and gives -1.
  SetClock([] { return -1.25; });  // 29 December 1899, 06:00
  EXPECT_EQ(Date(), EncodeDate(1899, 12, 29));
  // An empty function brings the system clock back, for this test's last checks and for later
  // tests.
  SetClock({});
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
  EXPECT_LT(std::fabs(Now() - SystemNow()), 1.0);
}

TEST(CriticalSection, TheHolderMayReenterAndOthersWaitForTheLastLeave) {
  TCriticalSection Lock;
  // Asks from a second thread, because the holder's own TryEnter would succeed. The join comes
  // before Got is read, and the lock is given back by the thread that took it.
  const auto OtherThreadGetsIn = [&] {
    bool Got = false;
    std::thread Other([&] {
      Got = Lock.TryEnter();
      if (Got) Lock.Leave();
    });
    Other.join();
    return Got;
  };
  Lock.Enter();
  Lock.Enter();
  EXPECT_FALSE(OtherThreadGetsIn());
  // One Leave for two Enters: the lock is still held, so the other thread must fail again.
  Lock.Leave();
  EXPECT_FALSE(OtherThreadGetsIn());
  Lock.Leave();
  EXPECT_TRUE(OtherThreadGetsIn());
}

TEST(DebugOutput, WritesToStandardErrorOnlyWhenAskedFor) {
  {
    // The inner block ends Quiet before Asked is made for the same variable.
    const PlatformTesting::TScopedEnvironment Quiet("KV_DEBUG_OUTPUT");
    testing::internal::CaptureStderr();
    OutputDebugString(u"hidden");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  const PlatformTesting::TScopedEnvironment Asked("KV_DEBUG_OUTPUT", "1");
  testing::internal::CaptureStderr();
  OutputDebugString(u"5 objects still alive \u00e9");
  // The text goes out as UTF-8 with a line end added: the one UTF-16 unit 00E9 becomes the bytes
  // C3 A9.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "5 objects still alive \xc3\xa9\n");
  EXPECT_GT(GetCurrentProcessId(), 0u);
}

}  // namespace
}  // namespace Platform
