/*
 * Checks the range locks on a real file, against a second stream in this process and against a
 * second process. One opener takes a range and another tries to overlap it; the locks must then
 * end by unlocking or by freeing the stream, and must survive CloseHandle.
 */
#include "Hostshim/FileLocks.h"

#include <memory>

#include <gtest/gtest.h>

#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"

namespace Hostshim {
namespace {

using Platform::TFileStream;
using PlatformTesting::TChildProcess;

// Opens without denying access to others, so a refusal seen in a test comes from a range lock and
// not from the open.
std::unique_ptr<TFileStream> OpenShared(const std::string& Name) {
  return std::make_unique<TFileStream>(Platform::Utf8ToUnicode(Name),
                                       Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
}

THandle HandleOf(const TFileStream& Stream) { return static_cast<THandle>(Stream.Handle()); }

class FileLocks : public ::testing::Test {
 protected:
  // The file has only 64 bytes, so the ranges from 4 GiB on lie past its end; locking them must
  // work all the same.
  void SetUp() override { PlatformTesting::WriteFileBytes(FName, std::string(64, 'x')); }

  PlatformTesting::TTempDir FDir;
  const std::string FName = FDir.File("base.dat");
};

TEST_F(FileLocks, AnotherProcessIsRefusedAnOverlappingRangeUntilItIsUnlocked) {
  auto Stream = OpenShared(FName);
  ASSERT_TRUE(LockFile(HandleOf(*Stream), 24, 0, 24, 0));
  ASSERT_TRUE(LockFile(HandleOf(*Stream), 8, 1, 1, 0));  // at 4 GiB + 8

  // Failures are collected as bits, so a nonzero result tells the parent which check went wrong;
  // the lock and unlock at 8 GiB share bit 16.
  TChildProcess Child([&](TChildProcess& Self) {
    auto Own = OpenShared(FName);
    int Failures = 0;
    if (LockFile(HandleOf(*Own), 47, 0, 1, 0)) Failures |= 1;     // last byte of the range
    if (LockFile(HandleOf(*Own), 0, 0, 25, 0)) Failures |= 2;     // first byte of the range
    if (LockFile(HandleOf(*Own), 0, 1, 16, 0)) Failures |= 4;     // the range past 4 GiB
    if (!LockFile(HandleOf(*Own), 48, 0, 8, 0)) Failures |= 8;    // beside it: free
    if (!LockFile(HandleOf(*Own), 0, 2, 0, 1)) Failures |= 16;    // 4 GiB from 8 GiB ...
    if (!UnlockFile(HandleOf(*Own), 0, 2, 0, 1)) Failures |= 16;  // ... released again
    // Signals while still holding bytes 48 to 55, so that the parent's try at byte 50 meets a live
    // lock. The parent unlocks 24 to 47 before it calls Release, which is why the last lock below
    // must succeed.
    Self.Signal();
    Self.WaitForParent();
    if (!LockFile(HandleOf(*Own), 24, 0, 24, 0)) Failures |= 32;  // unlocked by now
    return Failures;
  });
  Child.WaitForSignal();
  EXPECT_FALSE(LockFile(HandleOf(*Stream), 50, 0, 1, 0));  // the child's range holds too
  EXPECT_TRUE(UnlockFile(HandleOf(*Stream), 24, 0, 24, 0));
  Child.Release();
  EXPECT_EQ(Child.Wait(), 0);
}

TEST_F(FileLocks, TwoStreamsOnOneFileInOneProcessExcludeEachOther) {
  auto First = OpenShared(FName);
  auto Second = OpenShared(FName);
  ASSERT_TRUE(LockFile(HandleOf(*First), 0, 0, 24, 0));
  EXPECT_FALSE(LockFile(HandleOf(*Second), 10, 0, 1, 0));
  First.reset();  // freeing the stream releases its locks
  EXPECT_TRUE(LockFile(HandleOf(*Second), 10, 0, 1, 0));
}

TEST_F(FileLocks, CloseHandleLeavesTheStreamAndItsLocksAlone) {
  auto Stream = OpenShared(FName);
  ASSERT_TRUE(LockFile(HandleOf(*Stream), 0, 0, 8, 0));
  EXPECT_TRUE(CloseHandle(HandleOf(*Stream)));
  auto Other = OpenShared(FName);
  EXPECT_FALSE(LockFile(HandleOf(*Other), 0, 0, 8, 0));
  char Byte = 0;
  Stream->SetPosition(0);
  EXPECT_EQ(Stream->Read(&Byte, 1), 1);
  EXPECT_EQ(Byte, 'x');
}

TEST_F(FileLocks, BadHandlesAreRefused) {
  EXPECT_FALSE(LockFile(INVALID_HANDLE_VALUE, 0, 0, 1, 0));
  EXPECT_FALSE(UnlockFile(INVALID_HANDLE_VALUE, 0, 0, 1, 0));
  // The low 32 bits of this handle are all 0, so narrowing it to a 32-bit descriptor would turn it
  // into descriptor 0.
  EXPECT_FALSE(LockFile(THandle{1} << 40, 0, 0, 1, 0));
}

}  // namespace
}  // namespace Hostshim
