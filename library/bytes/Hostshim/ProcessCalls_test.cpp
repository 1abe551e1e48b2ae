#include "Hostshim/ProcessCalls.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Delay.h"
#include "Platform/MonotonicClock.h"

namespace Hostshim {
namespace {

TEST(ProcessCalls, StandInsAnswerAtOnce) {
  EXPECT_EQ(RecoverSpecialFileDirectory(0), u"users/Me");
  EXPECT_EQ(RecoverSpecialFileDirectory(5), u"users");
  EXPECT_EQ(RecoverSpecialFileDirectory(0xFFFF), u"users");
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0xFFFFFFFF), 0u);
  EXPECT_EQ(ShellExecuteA(0, "open", "x", nullptr, nullptr, 1), 0u);
  OutputDebugString(u"ignored");
  OutputDebugStringA("ignored");
  OutputDebugStringA(nullptr);
}

TEST(ProcessCalls, TickCountNeverRunsBackwards) {
  const std::uint32_t First = GetTickCount();
  OutputDebugStringA("pause");  // at least 10 ms
  const std::uint32_t Second = GetTickCount();
  EXPECT_GE(static_cast<std::uint32_t>(Second - First), 10u);
}

// Ticks and pauses go through the platform's clock and sleep, so a test sets the time and
// sees the pauses asked for without waiting.
TEST(ProcessCalls, TicksAndPausesGoThroughThePlatform) {
  std::int64_t Now = 0;
  std::vector<std::int64_t> Pauses;
  Platform::SetMonotonicClock([&Now] { return Now; });
  Platform::SetDelay([&Pauses](std::int64_t Milliseconds) { Pauses.push_back(Milliseconds); });
  const struct {
    std::int64_t Milliseconds;
    std::uint32_t Ticks;
  } Cases[] = {
      {0, 0},
      {1234, 1234},
      {0xFFFFFFFFLL, 0xFFFFFFFFu},
      {0x100000005LL, 5},  // past 2^32 milliseconds the count wraps around
  };
  for (const auto& Case : Cases) {
    Now = Case.Milliseconds;
    EXPECT_EQ(GetTickCount(), Case.Ticks) << Case.Milliseconds;
  }
  OutputDebugString(u"text");
  OutputDebugStringA("text");
  Platform::SetMonotonicClock(nullptr);
  Platform::SetDelay(nullptr);
  EXPECT_EQ(Pauses, (std::vector<std::int64_t>{10, 10}));
}

}  // namespace
}  // namespace Hostshim
