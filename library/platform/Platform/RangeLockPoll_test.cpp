#include "Platform/RangeLockPoll.h"

#include <gtest/gtest.h>

#include "Platform/Delay.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLock.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/FileTestSupport.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using FileTesting::U;
using PlatformTesting::TChildProcess;
using PlatformTesting::TTempDir;

constexpr std::uint16_t SharedReadWrite = fmOpenReadWrite | fmShareDenyNone;

// A child that opens Name, locks Length bytes from Offset (exclusively or shared), signals,
// waits for the parent, unlocks, signals again and waits until the parent lets it end.
TChildProcess HoldRange(const std::string& Name, std::uint64_t Offset, std::uint64_t Length,
                        bool Shared) {
  return TChildProcess([=](TChildProcess& Self) {
    TFileStream File(U(Name), SharedReadWrite);
    const bool Got = Shared ? TryLockRangeShared(File.Handle(), Offset, Length)
                            : TryLockRange(File.Handle(), Offset, Length);
    if (!Got) return 1;
    Self.Signal();
    Self.WaitForParent();
    UnlockRange(File.Handle(), Offset, Length);
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
}

class RangeLockPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Name = Dir.File("db.VIX");
    TFileStream Create(U(Name), fmCreate);
  }
  void TearDown() override { SetDelay(nullptr); }
  TTempDir Dir;
  std::string Name;
};

TEST_F(RangeLockPollTest, ARangeReleasedDuringThePollIsObtainedAndOneHeldThroughoutIsRefused) {
  TChildProcess Holder = HoldRange(Name, 48, 24, false);
  Holder.WaitForSignal();
  TFileStream File(U(Name), SharedReadWrite);

  // Held throughout: every pause of the poll is taken (1 ms each, 100 ms in all), then refused.
  int Pauses = 0;
  SetDelay([&](std::int64_t Ms) {
    EXPECT_EQ(Ms, 1);
    ++Pauses;
  });
  {
    TPolledRangeLock Lock(File.Handle(), 50, 4, TRangeLockKind::Exclusive, TRangeLockPoll{});
    EXPECT_FALSE(Lock.Locked());
  }
  EXPECT_EQ(Pauses, 100);

  // Released by the other process at the first pause: obtained on the next attempt.
  Pauses = 0;
  SetDelay([&](std::int64_t) {
    if (Pauses++ == 0) {
      Holder.Release();
      Holder.WaitForSignal();  // the child has unlocked
    }
  });
  {
    TPolledRangeLock Lock(File.Handle(), 50, 4, TRangeLockKind::Exclusive, TRangeLockPoll{});
    EXPECT_TRUE(Lock.Locked());
    EXPECT_EQ(Pauses, 1);
  }
  Holder.Release();
  EXPECT_EQ(Holder.Wait(), 0);
}

TEST_F(RangeLockPollTest, ASharedLockAdmitsReadersButNotAWriter) {
  TChildProcess Reader = HoldRange(Name, 0, 24, true);
  Reader.WaitForSignal();
  SetDelay([](std::int64_t) {});
  TFileStream File(U(Name), SharedReadWrite);
  {
    TPolledRangeLock Read(File.Handle(), 0, 24, TRangeLockKind::Shared, TRangeLockPoll{});
    EXPECT_TRUE(Read.Locked());
  }
  {
    TPolledRangeLock Write(File.Handle(), 10, 1, TRangeLockKind::Exclusive, TRangeLockPoll{});
    EXPECT_FALSE(Write.Locked());
  }
  Reader.Release();
  Reader.WaitForSignal();
  {
    // The reader is gone: a writer now gets the range, and a reader in turn is kept out.
    TPolledRangeLock Write(File.Handle(), 10, 1, TRangeLockKind::Exclusive, TRangeLockPoll{});
    EXPECT_TRUE(Write.Locked());
    TChildProcess Other([&](TChildProcess&) {
      TFileStream Own(U(Name), SharedReadWrite);
      TPolledRangeLock Read(Own.Handle(), 0, 24, TRangeLockKind::Shared, TRangeLockPoll{});
      return Read.Locked() ? 1 : 0;
    });
    EXPECT_EQ(Other.Wait(), 0);
  }
  Reader.Release();
  EXPECT_EQ(Reader.Wait(), 0);
}

TEST_F(RangeLockPollTest, PositionedReadsAndWritesLeaveTheStreamPositionAlone) {
  TFileStream File(U(Name), SharedReadWrite);
  File.SetPosition(3);
  EXPECT_EQ(WriteAt(File, 10, "abcd", 4), 4);
  EXPECT_EQ(WriteAt(File, 0, "XY", 2), 2);
  EXPECT_EQ(File.Position(), 3);
  EXPECT_EQ(File.Size(), 14);
  char Buffer[8] = {};
  EXPECT_EQ(ReadAt(File, 10, Buffer, 8), 4);  // short at the end of the file
  EXPECT_EQ(std::string(Buffer, 4), "abcd");
  EXPECT_EQ(ReadAt(File, 1, Buffer, 2), 2);
  EXPECT_EQ(std::string(Buffer, 2), std::string("Y\0", 2));  // the gap reads as zeros
  EXPECT_EQ(ReadAt(File, -1, Buffer, 2), 0);
  EXPECT_EQ(WriteAt(File, -1, Buffer, 2), 0);
  EXPECT_EQ(File.Position(), 3);
}

}  // namespace
}  // namespace Platform
