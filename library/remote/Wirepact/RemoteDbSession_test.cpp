// The server's database object around its sessions: the handler table, the session start and
// end, and the register lock a session holds between requests.

#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "Platform/Clock.h"
#include "Platform/RangeLockPoll.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/EngineClasses.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TRemDbControlObj.h"
#include "Wirepact/RemoteDb.h"
#include "Wirepact/ServedDbTestSupport.h"

namespace {

using Wirepact::AnsiString;
using Wirepact::TRemoteDb;
using Wirepact::TTransactionData;
using Wirepact::TTransactionTypes;

class RemoteDbSession : public WirepactTesting::ServedDbTest {
 protected:
  void TearDown() override {
    Platform::SetClock(nullptr);
    ServedDbTest::TearDown();
  }
  // The register lock, taken by another process: true when it could have it.
  bool OtherProcessGetsTheRegisterLock() {
    PlatformTesting::TChildProcess Child([this](PlatformTesting::TChildProcess&) {
      Sharevault::TKVMultiUserDBObjectFile Other;
      Other.Open(AnsiString(Base().c_str()), Sharevault::DbOpenReadWrite);
      std::unique_ptr<Platform::TStream> Lock;
      if (!Other.LoadRegisterList(Lock, true)) return 1;
      Other.BuildNewLockFile(Lock);  // given back, its holding cleared
      return 0;
    });
    return Child.Wait() == 0;
  }
};

TEST_F(RemoteDbSession, StartsWithTheExecutorsHandlersAndTakesTestOnes) {
  OpenDb();
  EXPECT_TRUE(static_cast<bool>(Db.HandlerFor(TTransactionTypes::GetTotalObj)));
  // Kinds the executor does not perform yet, and those that are never requests, have none.
  for (TTransactionTypes Kind : {TTransactionTypes::NewCon, TTransactionTypes::PartTrnData,
                                 TTransactionTypes::FlgError, TTransactionTypes::LogServerData})
    EXPECT_FALSE(static_cast<bool>(Db.HandlerFor(Kind)));

  const auto Txn = TTransactionData::Create(0, TTransactionTypes::GetTotalObj, "Got", nullptr);
  ASSERT_TRUE(Db.HandlerFor(TTransactionTypes::GetTotalObj)(Db, *Txn));
  EXPECT_TRUE(Txn->Answered());
  EXPECT_EQ(Txn->ResponseData, AnsiString(std::to_string(Db.TotalObjectsInDb())));

  Db.SetHandler(TTransactionTypes::GetTotalObj, {});
  EXPECT_FALSE(static_cast<bool>(Db.HandlerFor(TTransactionTypes::GetTotalObj)));
  EXPECT_EQ(Db.IndexStateChar(), 'S');
}

TEST_F(RemoteDbSession, TheRegisterLockOfASessionEndsWithThatSessionOnly) {
  OpenDb();
  Sharevault::TKVSessionObj A(nullptr, nullptr);
  Sharevault::TKVSessionObj B(nullptr, nullptr);
  Db.NewSessionNoLocks(&A);
  Db.NewSessionNoLocks(&B);
  std::unique_ptr<Platform::TStream> Lock;
  ASSERT_TRUE(Db.LoadRegisterList(Lock, true));
  Db.TakeRemoteLock(std::move(Lock), &A);
  EXPECT_EQ(Db.RemoteLockOwner(), &A);
  EXPECT_FALSE(OtherProcessGetsTheRegisterLock());

  Db.EndSession(&B);
  EXPECT_TRUE(Db.HoldsRemoteLock());
  EXPECT_FALSE(OtherProcessGetsTheRegisterLock());
  Db.EndSession(&A);
  EXPECT_FALSE(Db.HoldsRemoteLock());
  EXPECT_TRUE(OtherProcessGetsTheRegisterLock());
}

TEST_F(RemoteDbSession, TheLockWatchReleasesAHoldAtItsDeadline) {
  OpenDb();
  Sharevault::TKVSessionObj Session(nullptr, nullptr);
  Db.NewSessionNoLocks(&Session);
  double Now = 46000.5;
  Platform::SetClock([&Now] { return Now; });
  for (const bool Bulk : {false, true}) {
    std::unique_ptr<Platform::TStream> Lock;
    ASSERT_TRUE(Db.LoadRegisterList(Lock, true));
    Db.TakeRemoteLock(std::move(Lock), &Session);
    Db.StartWatchTimerEvent(Bulk);
    EXPECT_NEAR(Db.LockTimeOut() - Now, Bulk ? 20.0 / 1440 : 10.0 / 86400, 1e-9);
    Now = Db.LockTimeOut() - 1.0 / 86400;  // a second before the deadline
    Db.TimerEventCheckReleaseLocks(false);
    EXPECT_TRUE(Db.HoldsRemoteLock()) << Bulk;
    Now = Db.LockTimeOut();
    Db.TimerEventCheckReleaseLocks(false);
    EXPECT_FALSE(Db.HoldsRemoteLock()) << Bulk;
    EXPECT_EQ(Db.LockTimeOut(), 0.0);
    EXPECT_TRUE(OtherProcessGetsTheRegisterLock());
  }
  EXPECT_NE(LogText().find("TimerEventCheckReleaseLocks Locks Released"), std::string::npos);
  // With nothing held a forced check changes nothing and logs nothing more.
  const std::string Before = LogText();
  Db.TimerEventCheckReleaseLocks(true);
  EXPECT_EQ(LogText(), Before);
}

TEST_F(RemoteDbSession, ASessionsRecordLocksAreGivenUpWhenItEnds) {
  OpenDb();
  Sharevault::TKVIndexObject* Mine = SharevaultTesting::NewIndex(Db);
  Sharevault::TKVIndexObject* Other = SharevaultTesting::NewIndex(Db);
  Sharevault::TKVSessionObj A(nullptr, nullptr);
  Sharevault::TKVSessionObj B(nullptr, nullptr);
  // Each session locks through its "Lut", whose reply shows it the record locked by its id.
  const auto LockFor = [this](Sharevault::TKVSessionObj& Session, Sharevault::TKVIndexObject* Index,
                              std::uint32_t Id) {
    std::string Body = Index->Serialized().ToStdString();
    for (int I = 0; I < 4; ++I)
      Body[28 + static_cast<std::size_t>(I)] = static_cast<char>(Id >> (8 * I));
    const auto Lut = TTransactionData::Create(0, TTransactionTypes::LkUkInxRc, "Lut", &Session);
    Lut->TrnData = AnsiString(std::string_view(Body + "L" + std::to_string(Id)));
    Db.ProcessLockUnlockIndexTxn(*Lut);
    return Lut->Key() == AnsiString("Lut");
  };
  ASSERT_TRUE(LockFor(A, Mine, 77));
  ASSERT_TRUE(LockFor(B, Other, 88));
  // What another database object reads from the prime index file.
  const auto LockOnDisk = [this](Sharevault::TKVIndexObject* Index) {
    Sharevault::TKVMultiUserDBObjectFile Reader;
    Reader.Open(AnsiString(Base().c_str()), Sharevault::DbOpenReadWrite);
    Sharevault::TKVIndexObject* Seen = Reader.RecoverIndexObject(Index->index());
    Reader.UpdateIndexRecord(Seen);
    return Seen->LockID();
  };
  EXPECT_EQ(LockOnDisk(Mine), 77u);
  Db.EndSession(&A);
  EXPECT_EQ(LockOnDisk(Mine), 0u);
  EXPECT_EQ(LockOnDisk(Other), 88u);  // another session's lock stays
}

TEST_F(RemoteDbSession, ALockIdBelongsToTheFirstSessionThatUsesIt) {
  OpenDb();
  Sharevault::TKVSessionObj A(nullptr, nullptr);
  Sharevault::TKVSessionObj B(nullptr, nullptr);
  EXPECT_TRUE(Db.BindSessionLockId(&A, 77));
  EXPECT_TRUE(Db.BindSessionLockId(&A, 77));
  EXPECT_FALSE(Db.BindSessionLockId(&B, 77));
  EXPECT_TRUE(Db.BindSessionLockId(&B, 0));  // no id at all is nobody's
  Db.EndSession(&A);
  EXPECT_TRUE(Db.BindSessionLockId(&B, 77));  // freed with its session
}

// A whole-database lock the control object records for a stored session object: it stands
// against other processes until that session starts again, ends, or a restarted server walks
// the stored session objects at its start.
TEST_F(RemoteDbSession, AStoredSessionsWholeDatabaseLockIsClearedAtItsStartEndAndAtRestart) {
  OpenDb();
  ASSERT_NE(Db.DBRemControlObj(), nullptr);
  auto* Session = new Sharevault::TKVSessionObj(nullptr, nullptr);
  ASSERT_TRUE(Db.WriteIndexedObject(Session));  // held by its index object from here
  const std::int32_t Number = Session->index();
  ASSERT_GT(Number, 1);
  const auto HoldForTheSession = [&] {
    Db.SetLockIdObject(Session);
    std::unique_ptr<Platform::TStream> Lock;
    ASSERT_TRUE(Db.LoadRegisterList(Lock, true, 600));  // recorded for 10 minutes
    EXPECT_EQ(Db.DBRemControlObj()->FWholeDbLockIndex, Number);
    Lock.reset();  // the file closes, the recorded holding stays
    Db.SetLockIdObject(nullptr);
    EXPECT_FALSE(OtherProcessGetsTheRegisterLock());
  };

  HoldForTheSession();
  Db.NewSessionNoLocks(Session);
  EXPECT_EQ(Db.LockIDObj(), Session);
  EXPECT_EQ(Db.DBRemControlObj()->FWholeDbLockIndex, 0);
  EXPECT_TRUE(OtherProcessGetsTheRegisterLock());

  HoldForTheSession();
  Db.EndSession(Session);
  EXPECT_EQ(Db.LockIDObj(), nullptr);
  EXPECT_TRUE(OtherProcessGetsTheRegisterLock());

  HoldForTheSession();
  TRemoteDb Restarted;
  Restarted.Open(AnsiString(Base().c_str()), Sharevault::DbOpenReadWrite);
  EXPECT_EQ(Restarted.ClearStaleSessions(), std::vector<std::int32_t>{Number});
  EXPECT_EQ(Restarted.LockIDObj(), nullptr);
  EXPECT_TRUE(OtherProcessGetsTheRegisterLock());
}

// A session's "Lrt" request with the clock injected: an "LE" bulk update holds the register
// lock through unforced checks for 20 minutes and is ended by the first one after that.
TEST_F(RemoteDbSession, ABulkUpdateTakenByRequestLastsTwentyMinutes) {
  OpenDb();
  Sharevault::TKVSessionObj Session(nullptr, nullptr);
  Db.NewSessionNoLocks(&Session);
  const double T = 46000.5;
  double Now = T;
  Platform::SetClock([&Now] { return Now; });
  const auto Lrt = TTransactionData::Create(2, TTransactionTypes::GetRegObj, "Lrt", &Session);
  Lrt->TrnData = AnsiString("LE");
  ASSERT_TRUE(Db.ProcessGetRegObjTxnCanLock(*Lrt));
  ASSERT_TRUE(Db.BulkUpdateInProgress());
  for (const double Minutes : {10.0, 19.0 + 59.0 / 60}) {
    Now = T + Minutes / 1440;
    Db.TimerEventCheckReleaseLocks(false);
    EXPECT_TRUE(Db.BulkUpdateInProgress()) << Minutes;
    EXPECT_EQ(Db.LockHolder(), &Session);
  }
  EXPECT_FALSE(OtherProcessGetsTheRegisterLock());
  Now = T + 20.0 / 1440;
  Db.TimerEventCheckReleaseLocks(false);
  EXPECT_FALSE(Db.BulkUpdateInProgress());
  EXPECT_EQ(Db.LockHolder(), nullptr);
  EXPECT_EQ(Db.LockTimeOut(), 0.0);
  EXPECT_NE(LogText().find("TimerEventCheckReleaseLocks Locks Released"), std::string::npos);
  EXPECT_TRUE(OtherProcessGetsTheRegisterLock());
}

// The control object cannot store its release (another open of the prime index holds its
// record's range past every poll): the failure is logged, the copy dropped, the lock file
// closed all the same; the next operation on the register lock finds the control object again
// by walking its class.
TEST_F(RemoteDbSession, AControlObjectThatFailsToReleaseIsDroppedAndFoundAgain) {
  OpenDb();
  Sharevault::TKVSessionObj Session(nullptr, nullptr);
  Db.NewSessionNoLocks(&Session);
  const auto Lrt = [&] {
    const auto Txn = TTransactionData::Create(1, TTransactionTypes::GetRegObj, "Lrt", &Session);
    Txn->TrnData = AnsiString("L");
    return Db.ProcessGetRegObjTxnCanLock(*Txn);
  };
  ASSERT_TRUE(Lrt());
  ASSERT_NE(Db.DBRemControlObj(), nullptr);

  Platform::TFileStream Blocker(Platform::Utf8ToUnicode(Base() + ".VIX"),
                                Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
  Platform::TPolledRangeLock Control(Blocker.Handle(), 24, 24, Platform::TRangeLockKind::Exclusive,
                                     Platform::TRangeLockPoll{});
  ASSERT_TRUE(Control.Locked());
  Db.TimerEventCheckReleaseLocks(true);
  EXPECT_NE(LogText().find("TimerEventCheckReleaseLocks Exception:ReleaseRegisterLock 4::"),
            std::string::npos);
  EXPECT_EQ(Db.DBRemControlObj(), nullptr);
  EXPECT_FALSE(Db.HoldsRemoteLock());
  EXPECT_EQ(Db.LockIDObj(), nullptr);
  Control.Release();
  EXPECT_TRUE(OtherProcessGetsTheRegisterLock());

  ASSERT_TRUE(Lrt());
  ASSERT_NE(Db.DBRemControlObj(), nullptr);
  EXPECT_EQ(Db.DBRemControlObj()->index(), 1);
  EXPECT_FALSE(OtherProcessGetsTheRegisterLock());
  const std::string Before = LogText();
  Db.TimerEventCheckReleaseLocks(true);  // stored this time
  EXPECT_EQ(LogText().find("TimerEventCheckReleaseLocks Exception:", Before.size()),
            std::string::npos);
  EXPECT_NE(Db.DBRemControlObj(), nullptr);
  EXPECT_TRUE(OtherProcessGetsTheRegisterLock());
}

// The "Lut" query reads the record as it lies in the prime index file, never the copy in
// memory; a record past the file's end cannot be read, and the query's reply says so.
TEST_F(RemoteDbSession, TheLatestRecordIsReadFromTheFileAndNotPastItsEnd) {
  OpenDb();
  Sharevault::TKVIndexObject* Index = SharevaultTesting::NewIndex(Db);
  SharevaultTesting::Save(Db, Index, "latest");
  const Sharevault::RObjRef OnDisk = Index->CurrentIndexRecord();
  Index->SetLockId(4242);  // in memory only
  const Sharevault::RObjRef Read = Db.LatestIndexRecord(Index);
  EXPECT_EQ(Read.FileOffset, OnDisk.FileOffset);
  EXPECT_EQ(Read.LastWrite, OnDisk.LastWrite);
  EXPECT_EQ(Read.LockID, 0u);
  EXPECT_EQ(Index->LockID(), 4242u);  // the copy is left as it was
  Index->SetLockId(0);
  EXPECT_EQ(Db.LatestIndexRecord(nullptr).FileOffset, 0);

  // An entry of the list whose record the file does not hold yet.
  Sharevault::TIndexObjectList& List = Db.GetListofIndexObjects();
  const std::int32_t Past = List.Count() + 3;
  List.ExtendTo(Past + 1);
  const std::string Failure = "Failed to Read LatestIndex " + std::to_string(Past);
  EXPECT_EQ(SharevaultTesting::MessageOf([&] { Db.LatestIndexRecord(List.At(Past)); }), Failure);
  const auto Lut = TTransactionData::Create(0, TTransactionTypes::LkUkInxRc, "Lut", nullptr);
  Lut->TrnData = List.At(Past)->Serialized() + AnsiString("Q0");
  Db.ProcessLockUnlockIndexTxn(*Lut);
  EXPECT_EQ(Lut->Key(), AnsiString("Err"));
  EXPECT_EQ(Lut->ResponseData, AnsiString("Error: Txn=Lut::N::" + Failure));
}

}  // namespace
