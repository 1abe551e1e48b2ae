/*
 * Holds file operations to exact numbers of system calls by taking the difference of two snapshots
 * around each one. The counters belong to the whole process, so file calls from another thread
 * during a measured action would be counted too. The last test checks the snapshot arithmetic on
 * hand-filled counts, without touching a file.
 */
#include "Platform/SystemCallCounter.h"

#include <memory>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/PlatformText.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLock.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using PlatformTesting::TTempDir;

// The calls made by Action, by kind.
template <typename F>
TSystemCallCounts CallsOf(F Action) {
  const TSystemCallCounts Before = SystemCallCounts();
  Action();
  return SystemCallCounts() - Before;
}

TEST(SystemCallCounter, EachFileCallOfTheSeamCountsOnceUnderItsKind) {
  TTempDir Dir;
  const UnicodeString Name = Utf8ToUnicode(Dir.File("counted.dat"));
  TSystemCallCounts Opened;
  {
    TFileStream* Raw = nullptr;
    // Only the constructor runs inside the measured action; the raw pointer carries the stream out
    // to the unique_ptr that owns it from the next line on.
    Opened = CallsOf([&] { Raw = new TFileStream(Name, fmCreate | fmShareDenyNone); });
    std::unique_ptr<TFileStream> File(Raw);
    // Fetched outside the measured actions, because Handle() can itself make an lseek when a seek
    // is pending.
    const std::intptr_t Handle = File->Handle();
    const char Bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    char Back[8] = {};
    const TSystemCallCounts Written = CallsOf([&] { WriteAt(*File, 16, Bytes, 8); });
    const TSystemCallCounts Read = CallsOf([&] { ReadAt(*File, 16, Back, 8); });
    // The two locks cover bytes 0 to 23 and 24 to 47, so the single unlock of 48 bytes below
    // releases both.
    const TSystemCallCounts Locked = CallsOf([&] {
      TryLockRange(Handle, 0, 24);
      TryLockRangeShared(Handle, 24, 24);
    });
    const TSystemCallCounts Unlocked = CallsOf([&] { UnlockRange(Handle, 0, 48); });
    const TSystemCallCounts Sized = CallsOf([&] { File->Size(); });
    // Resetting the pointer destroys the stream here, which puts the destructor's close inside the
    // measurement.
    const TSystemCallCounts Closed = CallsOf([&] { File.reset(); });
    for (const auto& [Counts, Kind, Expected] :
         {std::tuple{Written, TSystemCall::Pwrite, 1}, std::tuple{Read, TSystemCall::Pread, 1},
          std::tuple{Locked, TSystemCall::Lock, 2}, std::tuple{Unlocked, TSystemCall::Unlock, 1},
          std::tuple{Sized, TSystemCall::Fstat, 1}, std::tuple{Closed, TSystemCall::Close, 1}}) {
      EXPECT_EQ(Counts[Kind], static_cast<std::uint64_t>(Expected)) << SystemCallName(Kind);
      // A total equal to the expected kind's count shows that no call of another kind slipped in.
      EXPECT_EQ(Counts.Total(), static_cast<std::uint64_t>(Expected)) << SystemCallName(Kind);
    }
  }
  // A create: the open, the look at what was opened, its share lock, the look that the name
  // still stands for the file locked, and the emptying.
  EXPECT_EQ(Opened[TSystemCall::Open], 1u);
  EXPECT_EQ(Opened[TSystemCall::Fstat], 1u);
  EXPECT_EQ(Opened[TSystemCall::Flock], 1u);
  EXPECT_EQ(Opened[TSystemCall::Stat], 1u);
  EXPECT_EQ(Opened[TSystemCall::Ftruncate], 1u);
  // Five single calls and a total of five leave no room for a second lock attempt or a reopening
  // of the name.
  EXPECT_EQ(Opened.Total(), 5u);
}

TEST(SystemCallCounter, ARefusedOpenCountsItsCallsAndTheClose) {
  TTempDir Dir;
  const UnicodeString Name = Utf8ToUnicode(Dir.File("held.dat"));
  // flock locks belong to the open file description, so this holder refuses a second open even
  // within the same process.
  TFileStream Holder(Name, fmCreate | fmShareExclusive);
  const TSystemCallCounts Refused = CallsOf([&] {
    EXPECT_THROW({ TFileStream Second(Name, fmOpenRead | fmShareDenyNone); }, EFOpenError);
  });
  EXPECT_EQ(Refused[TSystemCall::Open], 1u);
  // One flock call means the refusal was final at the first attempt; an open that waited by
  // polling would count more.
  EXPECT_EQ(Refused[TSystemCall::Flock], 1u);
  // A constructor that throws gets no destructor call, so the descriptor has to be closed on the
  // failing path, and this count proves it was.
  EXPECT_EQ(Refused[TSystemCall::Close], 1u);
}

TEST(SystemCallCounter, SnapshotsAddAndSubtractKindByKind) {
  TSystemCallCounts A;
  TSystemCallCounts B;
  A.Calls[static_cast<std::size_t>(TSystemCall::Pread)] = 5;
  A.Calls[static_cast<std::size_t>(TSystemCall::Lock)] = 3;
  B.Calls[static_cast<std::size_t>(TSystemCall::Pread)] = 2;
  const TSystemCallCounts D = A - B;
  EXPECT_EQ(D[TSystemCall::Pread], 3u);
  // B has no locks, so the 3 from A comes through whole; with 5 - 2 = 3 reads the total is 6.
  EXPECT_EQ(D[TSystemCall::Lock], 3u);
  EXPECT_EQ(D.Total(), 6u);
  TSystemCallCounts Sum = B;
  Sum += D;
  // Adding the difference back to B must restore A in all kinds, including those left at zero.
  EXPECT_EQ(Sum.Calls, A.Calls);
  // Walks the kinds by index, so raising SystemCallKinds without naming the new kind fails here.
  for (std::size_t I = 0; I < SystemCallKinds; ++I) {
    EXPECT_STRNE(SystemCallName(static_cast<TSystemCall>(I)), "?");
  }
}

}  // namespace
}  // namespace Platform
