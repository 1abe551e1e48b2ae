#include "Platform/RangeLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using PlatformTesting::TChildProcess;
using PlatformTesting::TTempDir;

// One open of a file, closed with the object.
class TOpenFile {
 public:
  explicit TOpenFile(const std::string& Name) : FFd(open(Name.c_str(), O_RDWR | O_CREAT, 0644)) {}
  ~TOpenFile() {
    if (FFd >= 0) close(FFd);
  }
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;
  std::intptr_t Handle() const { return FFd; }

 private:
  int FFd;
};

constexpr std::uint64_t Beyond4GiB = 0x100000000ULL;

TEST(RangeLock, AnotherProcessCannotLockAnOverlappingRangeUntilItIsReleased) {
  TTempDir Dir;
  const std::string Name = Dir.File("db.dat");
  TOpenFile File(Name);
  ASSERT_TRUE(TryLockRange(File.Handle(), 100, 10));
  ASSERT_TRUE(TryLockRange(File.Handle(), Beyond4GiB + 5, 1));

  TChildProcess Child([&](TChildProcess& Self) {
    TOpenFile Own(Name);
    int Failures = 0;
    if (TryLockRange(Own.Handle(), 105, 10)) Failures |= 1;        // overlaps the tail
    if (TryLockRange(Own.Handle(), 90, 11)) Failures |= 2;         // overlaps the head
    if (TryLockRange(Own.Handle(), Beyond4GiB, 8)) Failures |= 4;  // the lock above 4 GiB
    if (!TryLockRange(Own.Handle(), 110, 5)) Failures |= 8;        // just after: free
    if (!TryLockRange(Own.Handle(), 90, 10)) Failures |= 16;       // just before: free
    Self.Signal();
    Self.WaitForParent();
    if (!TryLockRange(Own.Handle(), 100, 10)) Failures |= 32;  // released by now
    return Failures;
  });
  Child.WaitForSignal();
  // The child's locks on the neighbouring ranges keep the parent out of them in turn.
  EXPECT_FALSE(TryLockRange(File.Handle(), 110, 1));
  EXPECT_TRUE(UnlockRange(File.Handle(), 100, 10));
  Child.Release();
  EXPECT_EQ(Child.Wait(), 0);
}

TEST(RangeLock, TwoOpensInOneProcessExcludeEachOther) {
  TTempDir Dir;
  TOpenFile First(Dir.File("db.dat"));
  TOpenFile Second(Dir.File("db.dat"));
  ASSERT_TRUE(TryLockRange(First.Handle(), 0, 24));
  EXPECT_FALSE(TryLockRange(Second.Handle(), 23, 1));
  EXPECT_TRUE(TryLockRange(First.Handle(), 0, 24));  // the holder itself may lock it again
  EXPECT_TRUE(UnlockRange(First.Handle(), 0, 24));
  EXPECT_TRUE(TryLockRange(Second.Handle(), 23, 1));
}

TEST(RangeLock, ClosingAnotherOpenOfTheFileKeepsTheLock) {
  TTempDir Dir;
  const std::string Name = Dir.File("db.dat");
  TOpenFile Holder(Name);
  ASSERT_TRUE(TryLockRange(Holder.Handle(), 0, 10));
  { TOpenFile Passing(Name); }  // drops every classic per-process lock of this process

  TChildProcess Child([&](TChildProcess&) {
    TOpenFile Own(Name);
    return TryLockRange(Own.Handle(), 0, 10) ? 1 : 0;
  });
  EXPECT_EQ(Child.Wait(), 0);
}

TEST(RangeLock, ClosingTheHoldingOpenReleasesItsLocks) {
  TTempDir Dir;
  const std::string Name = Dir.File("db.dat");
  auto Holder = std::make_unique<TOpenFile>(Name);
  ASSERT_TRUE(TryLockRange(Holder->Handle(), 0, 10));
  Holder.reset();
  TOpenFile Other(Name);
  EXPECT_TRUE(TryLockRange(Other.Handle(), 0, 10));
}

TEST(RangeLock, EmptyRangeLocksNothingAndHugeRangesAreAccepted) {
  TTempDir Dir;
  TOpenFile First(Dir.File("db.dat"));
  TOpenFile Second(Dir.File("db.dat"));
  EXPECT_TRUE(TryLockRange(First.Handle(), 0, 0));
  EXPECT_TRUE(TryLockRange(Second.Handle(), 0, 1000));  // the empty range held nothing
  EXPECT_TRUE(UnlockRange(Second.Handle(), 0, 1000));

  // A range running past the largest offset covers the whole tail from its start.
  EXPECT_TRUE(TryLockRange(First.Handle(), 1000, ~std::uint64_t{0}));
  EXPECT_FALSE(TryLockRange(Second.Handle(), Beyond4GiB * 1000, 1));
  EXPECT_TRUE(TryLockRange(Second.Handle(), 999, 1));
  EXPECT_TRUE(UnlockRange(First.Handle(), 1000, ~std::uint64_t{0}));
  EXPECT_TRUE(TryLockRange(Second.Handle(), Beyond4GiB * 1000, 1));
}

TEST(RangeLock, UnlockingARangeNeverLockedSucceeds) {
  TTempDir Dir;
  TOpenFile File(Dir.File("db.dat"));
  EXPECT_TRUE(UnlockRange(File.Handle(), 40, 8));
}

TEST(RangeLock, BadHandlesAndOffsetsFail) {
  EXPECT_FALSE(TryLockRange(-1, 0, 1));
  EXPECT_FALSE(UnlockRange(-1, 0, 1));
  EXPECT_FALSE(TryLockRange(-1, 0, 0));
  EXPECT_FALSE(TryLockRange(std::intptr_t{1} << 40, 0, 1));
  TTempDir Dir;
  TOpenFile File(Dir.File("db.dat"));
  EXPECT_FALSE(TryLockRange(File.Handle(), ~std::uint64_t{0}, 1));
}

}  // namespace
}  // namespace Platform
