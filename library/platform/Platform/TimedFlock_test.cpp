// An open that waits in the kernel for a share lock another process holds: it takes the file
// without asking again and again, is refused as a polling open is once its whole wait is
// spent, and leaves the waits to the pauses while a test's pause is in force.

#include "Platform/TimedFlock.h"

#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/MonotonicClock.h"
#include "Platform/SystemCallCounter.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/FileTestSupport.h"
#include "PlatformTesting/PausedClock.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using FileTesting::U;
using PlatformTesting::TChildProcess;
using PlatformTesting::TPausedClock;
using PlatformTesting::TTempDir;
using PlatformTesting::WriteFileBytes;

constexpr std::uint16_t Exclusive = fmOpenReadWrite | fmShareExclusive;

// A child that holds FileName exclusively until the parent releases it, then closes it.
std::function<int(TChildProcess&)> HoldUntilReleased(const std::string& FileName) {
  return [FileName](TChildProcess& Self) {
    TFileStream Stream(U(FileName), Exclusive);
    Self.Signal();
    Self.WaitForParent();
    return 0;
  };
}

std::uint64_t FlocksDuring(const std::function<void()>& Work) {
  const TSystemCallCounts Before = SystemCallCounts();
  Work();
  return (SystemCallCounts() - Before)[TSystemCall::Flock];
}

// Held through the whole wait: refused with the text of an open that polled, after the whole
// wait and not before, with one ask and one wait in the kernel (a polling open asks hundreds
// of times in the same time).
TEST(TimedFlock, AWaitSpentInTheKernelIsRefusedAfterItsWholeTimeWithOneWait) {
  ASSERT_TRUE(TimedFlockAvailable());
  TTempDir Dir;
  const std::string Name = Dir.File("held.bin");
  WriteFileBytes(Name, "held");
  TChildProcess Holder(HoldUntilReleased(Name));
  Holder.WaitForSignal();
  std::string Refusal;
  const std::int64_t Start = MonotonicMilliseconds();
  const std::uint64_t Flocks = FlocksDuring([&] {
    try {
      TFileStream Stream(U(Name), Exclusive, TShareWait{300, 2, true});
    } catch (const EFOpenError& E) {
      Refusal = E.what();
    }
  });
  EXPECT_GE(MonotonicMilliseconds() - Start, 300);
  EXPECT_EQ(Refusal, "Cannot open file \"" + Name +
                         "\". The process cannot access the file because it is being used by "
                         "another process.");
  EXPECT_EQ(Flocks, 2u);
  Holder.Release();
  EXPECT_EQ(Holder.Wait(), 0);
}

// Let go while the open waits (or just before it asks): the open has the file, having asked
// at most once before its wait in the kernel, and a signal sent to the thread by the timer
// after that leaves nothing behind (the next wait works alike).
TEST(TimedFlock, AnOpenWaitingInTheKernelTakesTheFileOnceTheHolderLetsGo) {
  TTempDir Dir;
  const std::string Name = Dir.File("held.bin");
  WriteFileBytes(Name, "held");
  for (int Round = 0; Round < 3; ++Round) {
    SCOPED_TRACE(Round);
    TChildProcess Holder(HoldUntilReleased(Name));
    Holder.WaitForSignal();
    Holder.Release();
    const std::uint64_t Flocks = FlocksDuring([&] {
      TFileStream Waiting(U(Name), Exclusive, TShareWait{60000, 2, true});
      EXPECT_EQ(Waiting.Size(), 4);
    });
    EXPECT_LE(Flocks, 2u);
    EXPECT_EQ(Holder.Wait(), 0);
  }
}

// While a test's pause is in force, the wait is the pauses', as without InKernel: the test's
// clock decides when it ends.
TEST(TimedFlock, UnderATestsPauseTheWaitIsTakenInPauses) {
  TTempDir Dir;
  const std::string Name = Dir.File("held.bin");
  WriteFileBytes(Name, "held");
  TChildProcess Holder(HoldUntilReleased(Name));
  Holder.WaitForSignal();
  {
    TPausedClock Clock;
    EXPECT_THROW(TFileStream(U(Name), Exclusive, TShareWait{500, 1, true}), EFOpenError);
    EXPECT_EQ(Clock.Paused(), 500);
  }
  Holder.Release();
  EXPECT_EQ(Holder.Wait(), 0);
}

}  // namespace
}  // namespace Platform
