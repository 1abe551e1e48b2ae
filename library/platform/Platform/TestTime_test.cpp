// The time a test sets for a program it starts, taken from the environment at the program's
// start. Each case runs in a child process: the setting stays in force for a process's life.

#include "Platform/TestTime.h"

#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/MonotonicClock.h"
#include "PlatformTesting/ChildClock.h"
#include "PlatformTesting/ChildProcess.h"

namespace Platform {
namespace {

using PlatformTesting::TChildProcess;

constexpr double Hour = 1.0 / 24;
// A day count holds a moment to well under a millisecond but not exactly: the difference of
// two counts an hour apart may fall short of Hour by a rounding step.
constexpr double Millisecond = 1.0 / (24 * 60 * 60 * 1000);

TEST(TestTime, PassingPausesMoveBothClocksOnWithoutSleeping) {
  TChildProcess Child([](TChildProcess&) {
    setenv("KV_TEST_PAUSES", "pass", 1);
    if (!TakeTestTimeFromEnvironment()) return 1;
    const std::int64_t Before = MonotonicMilliseconds();
    const TDateTime NowBefore = Now();
    Delay(3600 * 1000);  // a sleep of an hour would run past the test's time limit
    DelayMicroseconds(1500);
    if (MonotonicMilliseconds() - Before < 3600 * 1000 + 2) return 2;
    return Now() - NowBefore >= Hour ? 0 : 3;
  });
  EXPECT_EQ(Child.Wait(), 0);
}

TEST(TestTime, AClockFileRunsBothClocksAheadByWhatTheTestSets) {
  PlatformTesting::TChildClock Clock;
  TChildProcess Child([&Clock](TChildProcess& Self) {
    setenv(Clock.Setting().first.c_str(), Clock.Setting().second.c_str(), 1);
    if (!TakeTestTimeFromEnvironment()) return 1;
    const std::int64_t Before = MonotonicMilliseconds();
    const TDateTime NowBefore = Now();
    Self.Signal();
    Self.WaitForParent();
    if (MonotonicMilliseconds() - Before < 3600 * 1000) return 2;
    return Now() - NowBefore >= Hour - Millisecond ? 0 : 3;
  });
  Child.WaitForSignal();
  Clock.Advance(3600 * 1000);
  Child.Release();
  EXPECT_EQ(Child.Wait(), 0);
}

TEST(TestTime, WithoutASettingOrWithAClockFileMissingNothingChanges) {
  for (const char* File : {"", "/no/such/clock"}) {
    TChildProcess Child([File](TChildProcess&) {
      unsetenv("KV_TEST_PAUSES");
      if (*File != '\0') setenv("KV_TEST_CLOCK", File, 1);
      return TakeTestTimeFromEnvironment() ? 1 : 0;
    });
    EXPECT_EQ(Child.Wait(), 0) << File;
  }
}

}  // namespace
}  // namespace Platform
