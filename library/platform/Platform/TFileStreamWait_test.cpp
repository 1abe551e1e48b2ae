// An open that waits for a share lock another process holds: it takes the file in the pause
// where the holder lets go, gives up once its wait is spent, and never ends up holding a file
// that was removed under its name while it waited.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/FileTestSupport.h"
#include "PlatformTesting/PausedClock.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using FileTesting::U;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::TPausedClock;
using PlatformTesting::TTempDir;
using PlatformTesting::WriteFileBytes;

// A child that holds FileName exclusively until the parent releases it, then closes it and
// signals again.
std::function<int(TChildProcess&)> HoldExclusivelyUntilReleased(const std::string& FileName) {
  return [FileName](TChildProcess& Self) {
    {
      TFileStream Stream(U(FileName), fmOpenReadWrite | fmShareExclusive);
      Self.Signal();
      Self.WaitForParent();
    }
    Self.Signal();
    return 0;
  };
}

TEST(TFileStreamWait, TheOpenTakesTheFileInThePauseWhereTheHolderLetsGo) {
  TTempDir Dir;
  const std::string Name = Dir.File("index.bin");
  WriteFileBytes(Name, "held");
  // Every mode that an exclusive holder refuses, the exclusive one and a create included.
  for (const std::uint16_t Mode :
       {std::uint16_t(fmOpenReadWrite | fmShareExclusive),
        std::uint16_t(fmOpenRead | fmShareDenyWrite), std::uint16_t(fmCreate | fmShareExclusive)}) {
    SCOPED_TRACE(Mode);
    TChildProcess Holder(HoldExclusivelyUntilReleased(Name));
    Holder.WaitForSignal();
    std::int64_t LetGoAt = -1;
    TPausedClock Clock([&](std::int64_t Ms, std::int64_t Paused) {
      EXPECT_LE(Ms, 2);
      if (LetGoAt < 0 && Paused >= 40) {
        LetGoAt = Paused;
        Holder.Release();
        Holder.WaitForSignal();
      }
    });
    TFileStream Waiting(U(Name), Mode, TShareWait{500, 2});
    // Taken at the first ask after the holder let go, long before the wait was spent.
    EXPECT_EQ(Clock.Paused(), LetGoAt);
    EXPECT_EQ(Waiting.Size(), Mode == (fmCreate | fmShareExclusive) ? 0 : 4);
    EXPECT_EQ(Holder.Wait(), 0);
    WriteFileBytes(Name, "held");
  }
}

// The pauses start well under a millisecond (a test's pause is handed whole milliseconds,
// rounded up) and double up to the longest pause asked for, which then repeats until the
// wait is spent.
TEST(TFileStreamWait, ThePausesGrowFromUnderAMillisecondToTheLongestPause) {
  TTempDir Dir;
  const std::string Name = Dir.File("index.bin");
  WriteFileBytes(Name, "held");
  TChildProcess Holder(HoldExclusivelyUntilReleased(Name));
  Holder.WaitForSignal();
  std::vector<std::int64_t> Pauses;
  {
    TPausedClock Clock([&](std::int64_t Ms, std::int64_t) { Pauses.push_back(Ms); });
    EXPECT_THROW(TFileStream(U(Name), fmOpenReadWrite | fmShareExclusive, TShareWait{200, 8}),
                 EFOpenError);
    EXPECT_GE(Clock.Paused(), 200);
    EXPECT_LT(Clock.Paused(), 208);
  }
  // 25, 50, 100, 200, 400 and 800 microseconds, then 1.6, 3.2 and 6.4 ms, then 8 ms each.
  const std::vector<std::int64_t> First = {1, 1, 1, 1, 1, 1, 2, 4, 7, 8, 8};
  ASSERT_GT(Pauses.size(), First.size());
  EXPECT_EQ(std::vector<std::int64_t>(Pauses.begin(), Pauses.begin() + 11), First);
  for (std::size_t I = First.size(); I + 1 < Pauses.size(); ++I) EXPECT_EQ(Pauses[I], 8);
  Holder.Release();
  Holder.WaitForSignal();
  EXPECT_EQ(Holder.Wait(), 0);
}

TEST(TFileStreamWait, AWaitSpentWhileTheFileStaysHeldIsRefusedAsAnOpenWithoutOneIs) {
  TTempDir Dir;
  const std::string Name = Dir.File("index.bin");
  WriteFileBytes(Name, "held");
  TChildProcess Holder(HoldExclusivelyUntilReleased(Name));
  Holder.WaitForSignal();
  TPausedClock Clock;
  const auto Refusal = [&](const TShareWait& Wait) -> std::string {
    try {
      TFileStream Stream(U(Name), fmOpenReadWrite | fmShareExclusive, Wait);
    } catch (const EFOpenError& E) {
      return E.what();
    }
    return "(opened)";
  };
  const std::string InUse = "Cannot open file \"" + Name +
                            "\". The process cannot access the file because it is being used "
                            "by another process.";
  EXPECT_EQ(Refusal(TShareWait{500, 1}), InUse);
  EXPECT_EQ(Clock.Paused(), 500);
  EXPECT_EQ(Clock.Pauses(), 500);
  // Without a wait: one ask and no pause at all.
  Clock.Reset();
  EXPECT_EQ(Refusal(TShareWait{}), InUse);
  EXPECT_EQ(Clock.Pauses(), 0);
  EXPECT_EQ(ReadFileBytes(Name), "held");
  Holder.Release();
  Holder.WaitForSignal();
  EXPECT_EQ(Holder.Wait(), 0);
}

TEST(TFileStreamWait, AFileRemovedWhileTheOpenWaitedIsOpenedAgainByItsName) {
  TTempDir Dir;
  const std::string Name = Dir.File("index.bin");
  WriteFileBytes(Name, "old");
  TChildProcess Holder(HoldExclusivelyUntilReleased(Name));
  Holder.WaitForSignal();
  int Pauses = 0;
  TPausedClock Clock([&](std::int64_t, std::int64_t) {
    if (++Pauses != 3) return;
    // The name now stands for another file; the old one is let go only afterwards, so the
    // waiting open is granted the lock on a file nobody can reach by name any more.
    std::filesystem::remove(Name);
    WriteFileBytes(Name, "new file");
    Holder.Release();
    Holder.WaitForSignal();
  });
  TFileStream Waiting(U(Name), fmOpenReadWrite | fmShareExclusive, TShareWait{500, 1});
  std::string Bytes(8, '\0');
  ASSERT_EQ(Waiting.Read(Bytes.data(), 8), 8);
  EXPECT_EQ(Bytes, "new file");
  // The lock is on the file under the name: another open of it is refused.
  EXPECT_THROW(TFileStream(U(Name), fmOpenRead | fmShareDenyWrite), EFOpenError);
  EXPECT_EQ(Holder.Wait(), 0);
}

// An open granted its lock at once, without a wait, on a file another process put a new one
// in the place of between the open of the name and the lock (a writer that puts its new image
// in place and lets go just then): the open holds the file the name stands for, and reads the
// new image, in every mode.
TEST(TFileStreamWait, AFileReplacedBetweenTheOpenAndTheLockIsOpenedAgainByItsName) {
  TTempDir Dir;
  const std::string Name = Dir.File("index.bin");
  for (const std::uint16_t Mode : {std::uint16_t(fmOpenReadWrite | fmShareExclusive),
                                   std::uint16_t(fmOpenRead | fmShareDenyWrite),
                                   std::uint16_t(fmOpenRead | fmShareDenyNone)}) {
    SCOPED_TRACE(Mode);
    WriteFileBytes(Name, "old image");
    TChildProcess Writer([&Name](TChildProcess& Self) {
      Self.WaitForParent();
      WriteFileBytes(Name + ".new", "new image");
      std::filesystem::rename(Name + ".new", Name);
      Self.Signal();
      return 0;
    });
    bool Replaced = false;
    SetOpenToLockHook([&](const UnicodeString&) {
      if (Replaced) return;
      Replaced = true;
      Writer.Release();
      Writer.WaitForSignal();
    });
    TFileStream Reading(U(Name), Mode);
    SetOpenToLockHook({});
    EXPECT_TRUE(Replaced);
    std::string Bytes(9, '\0');
    ASSERT_EQ(Reading.Read(Bytes.data(), 9), 9);
    EXPECT_EQ(Bytes, "new image");
    EXPECT_EQ(Writer.Wait(), 0);
  }
}

// Whether another process can open Name exclusively right now.
bool AnotherProcessOpensExclusively(const std::string& Name) {
  TChildProcess Other([Name](TChildProcess&) {
    try {
      TFileStream Stream(U(Name), fmOpenReadWrite | fmShareExclusive);
      return 0;
    } catch (const EStreamError&) {
      return 1;
    }
  });
  return Other.Wait() == 0;
}

// A share lock let go while the file stays open admits every other open, as a close would;
// taken again, it waits for another holder as an open does (refused the same way once the
// wait is spent), and once granted keeps every other process out again.
TEST(TFileStreamWait, AShareLockLetGoAdmitsOthersAndIsTakenAgainAsAnOpenTakesIt) {
  TTempDir Dir;
  const std::string Name = Dir.File("lock.bin");
  WriteFileBytes(Name, "held");
  TFileStream Mine(U(Name), fmOpenReadWrite | fmShareExclusive);
  EXPECT_FALSE(AnotherProcessOpensExclusively(Name));
  Mine.LetGoShareLock();
  EXPECT_TRUE(AnotherProcessOpensExclusively(Name));

  TChildProcess Holder(HoldExclusivelyUntilReleased(Name));
  Holder.WaitForSignal();
  {
    TPausedClock Clock;
    std::string Refused;
    try {
      Mine.RetakeShareLock(TShareWait{500, 2});
    } catch (const EFOpenError& E) {
      Refused = E.what();
    }
    EXPECT_NE(Refused.find("being used by another process"), std::string::npos) << Refused;
    EXPECT_GE(Clock.Paused(), 500);
  }
  Holder.Release();
  Holder.WaitForSignal();
  EXPECT_EQ(Holder.Wait(), 0);
  EXPECT_TRUE(Mine.RetakeShareLock(TShareWait{500, 2}));
  EXPECT_FALSE(AnotherProcessOpensExclusively(Name));
  Mine.LetGoShareLock();
  EXPECT_TRUE(AnotherProcessOpensExclusively(Name));
}

// A file removed, or moved away with another put under its name, while its share lock was let
// go: taking it again answers False and holds nothing, so the file the name stands for now is
// free for an open by its name.
TEST(TFileStreamWait, AShareLockTakenAgainOnAFileNoLongerUnderItsNameHoldsNothing) {
  TTempDir Dir;
  const std::string Name = Dir.File("lock.bin");
  for (const bool PutAnother : {false, true}) {
    SCOPED_TRACE(PutAnother ? "moved away, another in its place" : "removed");
    WriteFileBytes(Name, "first");
    TFileStream Mine(U(Name), fmOpenReadWrite | fmShareExclusive);
    Mine.LetGoShareLock();
    if (PutAnother) {
      std::filesystem::rename(Name, Name + ".aside");
      WriteFileBytes(Name, "second");
    } else {
      std::filesystem::remove(Name);
    }
    EXPECT_FALSE(Mine.RetakeShareLock(TShareWait{500, 2}));
    if (PutAnother) {
      EXPECT_TRUE(AnotherProcessOpensExclusively(Name));
      // Nor is the file moved away held.
      EXPECT_TRUE(AnotherProcessOpensExclusively(Name + ".aside"));
      std::filesystem::remove(Name + ".aside");
    }
  }
}

}  // namespace
}  // namespace Platform
