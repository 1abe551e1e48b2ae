// Record locks and the status word, with real processes holding the locks.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;

const Platform::TDateTime LockTestNow = Platform::EncodeDate(2026, 12, 16) + 0.5;

class RecordLockTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    Platform::SetClock([] { return LockTestNow; });
    auto Db = OpenDb(DbCreate);
    for (int I = 0; I < 4; ++I) {
      TKVMultiUserDbBaseObj Object(nullptr, nullptr);
      Db->AllocateNewIndex(&Object);
    }
  }
  void TearDown() override {
    Platform::SetClock(nullptr);
    SharevaultTest::TearDown();
  }
  std::string IndexBytes() const { return ReadFileBytes(Base() + ".VIX"); }
  // The record of object number N as it is on disk.
  RObjRef OnDisk(int N) const {
    const std::string Bytes = IndexBytes();
    return DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Bytes.data()) + 24 * N);
  }
  // A child that opens the database, locks record N, signals and waits for the parent; on
  // release it unlocks, signals again and waits to be let go.
  TChildProcess HoldRecord(int N) {
    return TChildProcess([this, N](TChildProcess& Self) {
      auto Db = OpenDb(DbOpenReadWrite);
      TKVIndexObject* Index = Db->IndexObjByRefNo(N);
      if (!Db->LockUnlockIndex(Index, true, 0)) return 1;
      Self.Signal();
      Self.WaitForParent();
      if (!Index->ReleaseLock()) return 2;
      Self.Signal();
      Self.WaitForParent();
      return 0;
    });
  }
};

TEST_F(RecordLockTest, ARecordLockedElsewhereRefusesEveryOtherHolder) {
  auto A = OpenDb(DbOpenReadWrite);
  TKVIndexObject* Mine = A->IndexObjByRefNo(2);
  ASSERT_TRUE(A->LockUnlockIndex(Mine, true, 0));
  EXPECT_EQ(OnDisk(2).LockID, A->ProcessLockID());
  EXPECT_TRUE(Mine->IsLockedBySelf());
  EXPECT_TRUE(A->LockUnlockIndex(Mine, true, 0));  // own lock again: same id
  const std::string Locked = IndexBytes();

  TChildProcess B([this](TChildProcess&) {
    auto Db = OpenDb(DbOpenReadWrite);
    TKVIndexObject* Theirs = Db->IndexObjByRefNo(2);
    const RObjRef Current = Theirs->CurrentIndexRecord();
    const RObjRef Old = Theirs->OldIndexRecord();
    if (Db->LockUnlockIndex(Theirs, true, 0)) return 1;
    if (Db->LockUnlockIndex(Theirs, false, 0)) return 2;
    if (!(Theirs->CurrentIndexRecord() == Current) || !(Theirs->OldIndexRecord() == Old)) return 3;
    if (!Theirs->IsLockedByOther()) return 4;
    return 0;
  });
  EXPECT_EQ(B.Wait(), 0);
  EXPECT_EQ(IndexBytes(), Locked);

  // A second database object of this process is another holder.
  auto Second = OpenDb(DbOpenReadWrite);
  EXPECT_FALSE(Second->LockUnlockIndex(Second->IndexObjByRefNo(2), true, 0));
  EXPECT_EQ(IndexBytes(), Locked);

  // The unlock writes back what the holder changed meanwhile, unlocked.
  Mine->SetCurrentOffset(4242);
  ASSERT_TRUE(Mine->ReleaseLock());
  EXPECT_EQ(OnDisk(2).FileOffset, 4242);
  EXPECT_EQ(OnDisk(2).LockID, 0u);
  EXPECT_EQ(OnDisk(2).LastWrite, LockTestNow);
  // Unlocking a record that carries no lock writes nothing, whatever memory holds.
  Mine->SetCurrentOffset(9999);
  const std::string Unlocked = IndexBytes();
  EXPECT_TRUE(Mine->ReleaseLock());
  EXPECT_EQ(IndexBytes(), Unlocked);
}

TEST_F(RecordLockTest, OnlyTheHolderOfTheRegisterLockMayLockPastTheEnd) {
  auto Db = OpenDb(DbOpenReadWrite);
  TKVIndexObject Far(7, Db.get());
  const std::string Before = IndexBytes();
  EXPECT_FALSE(Db->LockUnlockIndex(&Far, true, 0));
  EXPECT_EQ(IndexBytes(), Before);
  std::unique_ptr<Platform::TStream> Lock;
  ASSERT_TRUE(Db->LoadRegisterList(Lock, true));
  EXPECT_TRUE(Db->LockUnlockIndex(&Far, true, 0));
  Db->BuildNewLockFile(Lock);
  ASSERT_EQ(IndexBytes().size(), 8u * 24);
  // The records before as they were, but for the control object's stamp: the register lock's
  // take and release wrote its holding.
  EXPECT_EQ(IndexBytes().substr(0, 32), Before.substr(0, 32));
  EXPECT_EQ(IndexBytes().substr(40, Before.size() - 40), Before.substr(40));
  EXPECT_EQ(IndexBytes().substr(Before.size(), 24), std::string(24, '\0'));  // record 6
  EXPECT_EQ(OnDisk(7).LockID, Db->ProcessLockID());
}

TEST_F(RecordLockTest, AForcedReleaseWaitsForTheHolderAndThenClearsItsLock) {
  auto Db = OpenDb(DbOpenReadWrite);
  TKVIndexObject* Index = Db->IndexObjByRefNo(1);
  {
    // A holder that dies holding the lock: killed, it never unlocks.
    TChildProcess Dead = HoldRecord(1);
    Dead.WaitForSignal();
  }
  ASSERT_NE(OnDisk(1).LockID, 0u);
  const Platform::TDateTime Held = OnDisk(1).LastWrite;
  int Pauses = 0;
  Platform::SetDelay([&](std::int64_t Ms) {
    EXPECT_EQ(Ms, 1000);
    ++Pauses;
  });
  Db->ForceLockReleaseIn(Index, 3);
  EXPECT_EQ(Pauses, 2);  // read three times, one second apart
  EXPECT_EQ(OnDisk(1).LockID, 0u);
  EXPECT_EQ(OnDisk(1).Status, 0);
  // Stamped anew, and later than the stamp it replaced, though the clock stands still.
  EXPECT_GT(OnDisk(1).LastWrite, Held);
  EXPECT_GE(OnDisk(1).LastWrite, LockTestNow);
  EXPECT_TRUE(Db->LockUnlockIndex(Index, true, 0));
  Index->ReleaseLock();

  // A holder that lets go during the wait is not forced.
  TChildProcess Live = HoldRecord(2);
  Live.WaitForSignal();
  Pauses = 0;
  Platform::SetDelay([&](std::int64_t) {
    if (Pauses++ == 0) {
      Live.Release();
      Live.WaitForSignal();
    }
  });
  Platform::SetClock([] { return LockTestNow + 1.0; });
  Db->ForceLockReleaseIn(Db->IndexObjByRefNo(2), 5);
  EXPECT_EQ(Pauses, 2);  // the read after the first pause sees it free; one more pause
  EXPECT_EQ(OnDisk(2).LockID, 0u);
  EXPECT_EQ(OnDisk(2).LastWrite, 0);  // the holder's own unlock, no forced stamp
  Live.Release();
  EXPECT_EQ(Live.Wait(), 0);

  // No time at all: forced at once, whoever holds it.
  ASSERT_TRUE(Db->LockUnlockIndex(Db->IndexObjByRefNo(3), true, 0));
  Db->ForceLockReleaseIn(Db->IndexObjByRefNo(3), 0);
  EXPECT_EQ(OnDisk(3).LockID, 0u);
  EXPECT_EQ(OnDisk(3).LastWrite, LockTestNow + 1.0);
}

TEST_F(RecordLockTest, ClosingADatabaseReleasesEveryLockItHolds) {
  auto Other = OpenDb(DbOpenReadWrite);
  ASSERT_TRUE(Other->LockUnlockIndex(Other->IndexObjByRefNo(4), true, 0));
  {
    auto Db = OpenDb(DbOpenReadWrite);
    for (int N = 1; N <= 3; ++N) ASSERT_TRUE(Db->LockUnlockIndex(Db->IndexObjByRefNo(N), true, 0));
    for (int N = 1; N <= 3; ++N) ASSERT_EQ(OnDisk(N).LockID, Db->ProcessLockID());
  }
  for (int N = 1; N <= 3; ++N) EXPECT_EQ(OnDisk(N).LockID, 0u) << N;
  EXPECT_EQ(OnDisk(4).LockID, Other->ProcessLockID());
}

TEST_F(RecordLockTest, AStatusSetElsewhereStaysItsOwnForHalfADay) {
  auto First = OpenDb(DbOpenReadWrite);
  auto Second = OpenDb(DbOpenReadWrite);
  First->IndexObjByRefNo(1);
  Second->IndexObjByRefNo(2);
  // Another process sets status 2 on both records, written an hour and 13 hours ago.
  TChildProcess Setter([this](TChildProcess&) {
    auto Db = OpenDb(DbOpenReadWrite);
    const double Ago[] = {0, 1.0 / 24, 13.0 / 24};
    for (int N = 1; N <= 2; ++N) {
      TKVIndexObject* Index = Db->IndexObjByRefNo(N);
      if (!Index->SetObjStatus(2)) return N;
      if (!Db->LockUnlockIndex(Index, true, 0)) return 10 + N;
      RObjRef Record = Index->CurrentIndexRecord();
      Record.LastWrite = LockTestNow - Ago[N];
      Index->SetCurrentIndexRecord(Record);
      if (!Index->ReleaseLock()) return 20 + N;
    }
    return 0;
  });
  ASSERT_EQ(Setter.Wait(), 0);
  TKVIndexObject* Recent = First->RecoverIndexObject(1);
  TKVIndexObject* Old = Second->RecoverIndexObject(2);
  EXPECT_FALSE(Recent->SetObjStatus(1));
  EXPECT_EQ(OnDisk(1).Status, 2);
  EXPECT_EQ(OnDisk(1).LockID, 0u);
  EXPECT_TRUE(Old->SetObjStatus(1));
  EXPECT_EQ(OnDisk(2).Status, 1);
  // The status this object has now seen may be changed at once.
  EXPECT_TRUE(Recent->SetObjStatus(3));
  EXPECT_EQ(OnDisk(1).Status, 3);
  EXPECT_TRUE(Recent->IsRecent());
}

}  // namespace
}  // namespace Sharevault
