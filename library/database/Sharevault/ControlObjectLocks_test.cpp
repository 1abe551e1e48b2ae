// The whole-database lock through the control object, with real processes: a live holder
// makes others wait, a holding whose holder is not there does not, a bulk update
// records its holding for half an hour, server sessions are cleared and taken again, and the
// control object's own stores are applied again to a fresh copy when another store came first.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Delay.h"
#include "Platform/KillPoint.h"
#include "Platform/SystemCallCounter.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/PausedClock.h"
#include "Sharevault/RegisterLockFile.h"
#include "Sharevault/StoredObjectTestSupport.h"
#include "Sharevault/TDbFreeSpaceObject.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {
namespace {

using PlatformTesting::TChildProcess;
using PlatformTesting::TPausedClock;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;
using SharevaultTesting::TTestOtherRecord;
using SharevaultTesting::TTestRecord;

// Seconds as a part of a day, reckoned as the engine reckons its time-outs.
Platform::TDateTime Secs(int Seconds) { return Seconds / 86400.0; }

// The holder and time-out that object 1 carries in the files.
struct THolding {
  std::int32_t Holder = 0;
  Platform::TDateTime TimeOut = 0;
};

class ControlObjectLocks : public SharevaultTesting::StoredObjectTest {
 protected:
  void TearDown() override {
    Platform::SetDelay(nullptr);
    StoredObjectTest::TearDown();
  }

  THolding Holding() const {
    const std::string Data = FileBytes(".VDB");
    const auto At = static_cast<std::size_t>(OnDisk(1).FileOffset);
    THolding Result;
    std::uint64_t Bits = 0;
    std::memcpy(&Bits, Data.data() + At + 12, 8);
    Result.TimeOut = std::bit_cast<Platform::TDateTime>(Bits);
    std::memcpy(&Result.Holder, Data.data() + At + 20, 4);
    return Result;
  }

  // Counts the pauses from here on; they pass at once.
  int& CountRounds() {
    Rounds = 0;
    Platform::SetDelay([this](std::int64_t) { ++Rounds; });
    return Rounds;
  }

  // Another process, whose lock-id object is record Session, takes the register lock for
  // Seconds and closes the lock file without giving the holding back, as a process that dies
  // holding it would.
  void HoldingLeftByAnotherProcess(std::int32_t Session, std::int32_t Seconds) {
    TChildProcess Other([this, Session, Seconds](TChildProcess&) {
      auto Db = OpenDb(DbOpenReadWrite);
      Db->SetLockIdObject(ReadRecord(*Db, Session));
      std::unique_ptr<Platform::TStream> Lock;
      if (!Db->LoadRegisterList(Lock, true, Seconds)) return 1;
      return 0;
    });
    ASSERT_EQ(Other.Wait(), 0);
    const THolding Left = Holding();
    ASSERT_EQ(Left.Holder, Session);
    ASSERT_EQ(Left.TimeOut, FNow + Secs(Seconds));
  }

  // Whether another process can take the register lock right now.
  bool AnotherProcessCanLock() const {
    TChildProcess Other([this](TChildProcess&) {
      try {
        TakeRegisterLock(AnsiString((Base() + ".VIL").c_str()));
        return 0;
      } catch (const Platform::Exception&) {
        return 1;
      }
    });
    return Other.Wait() == 0;
  }

  // A take of the register lock through Db waits its whole 5 s, in pauses that pass at once,
  // then fails with its text, holding nothing.
  static void ExpectATakeToFailAfterItsWholeWait(TKVMultiUserDBObjectFile& Db) {
    TPausedClock Clock;
    std::unique_ptr<Platform::TStream> Lock;
    EXPECT_EQ(MessageOf([&] { Db.LoadRegisterList(Lock, true); }),
              "LoadRegisterList::AquireRegisterLock::Unable to Lock File");
    EXPECT_GE(Clock.Paused(), 5000);
    EXPECT_LE(Clock.Paused(), 5002);
    EXPECT_EQ(Lock, nullptr);
    EXPECT_FALSE(Db.IsLocked());
  }

  int Rounds = 0;
};

// A holder that is alive has the lock file open: a take waits its whole time (5 s) for it,
// then fails, reporting the holding it waited for, and holds nothing; the moment the holder
// lets go, the next ask of a waiting take gets the lock.
TEST_F(ControlObjectLocks, ALiveHolderMakesATakeWaitItsWholeTimeThenFailHoldingNothing) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t Session = AddRecord(*Db, "session", 0);
  TChildProcess Holder([this, Session](TChildProcess& Self) {
    auto Own = OpenDb(DbOpenReadWrite);
    Own->SetLockIdObject(ReadRecord(*Own, Session));
    std::unique_ptr<Platform::TStream> Lock;
    if (!Own->LoadRegisterList(Lock, true, 60)) return 1;
    Self.Signal();
    Self.WaitForParent();
    return Own->BuildNewLockFile(Lock) ? 0 : 2;
  });
  Holder.WaitForSignal();
  ExpectATakeToFailAfterItsWholeWait(*Db);
  EXPECT_EQ(Holding().Holder, Session);
  std::unique_ptr<Platform::TStream> Lock;

  std::int64_t LetGoAt = -1;
  int Exit = -1;
  TPausedClock Clock([&](std::int64_t, std::int64_t Paused) {
    if (LetGoAt >= 0 || Paused < 100) return;
    LetGoAt = Paused;
    Holder.Release();
    Exit = Holder.Wait();
  });
  ASSERT_TRUE(Db->LoadRegisterList(Lock, true));
  EXPECT_EQ(Exit, 0);
  EXPECT_EQ(Clock.Paused(), LetGoAt);
  EXPECT_EQ(Holding().Holder, NoLockIdObjectIndex);
  EXPECT_TRUE(Db->BuildNewLockFile(Lock));
  EXPECT_EQ(Holding().Holder, 0);
}

// A session's holding found in object 1 while no process has the lock file (a server that died
// holding the lock for a session, until its restart clears it): a take that records a holding
// of its own waits its whole time for it, then fails, having held the lock file only to read
// the holding. (A new object's short hold does not wait for it: see below.)
TEST_F(ControlObjectLocks, ASessionsUnexpiredHoldingMakesATakeWaitItsWholeTimeThenFail) {
  std::int32_t Session = 0;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    Session = AddRecord(*Db, "session", 0);
  }
  HoldingLeftByAnotherProcess(Session, 60);

  auto Db = OpenDb(DbOpenReadWrite);
  ExpectATakeToFailAfterItsWholeWait(*Db);
  EXPECT_EQ(Holding().Holder, Session);
  EXPECT_TRUE(AnotherProcessCanLock());
}

// A holding recorded in object 1 by a caller other than a server's session keeps nobody out
// unless its holder still has the lock file: neither one's own, nor an expired one, nor the
// half an hour of a bulk update killed in the middle. The take gets the lock at once.
TEST_F(ControlObjectLocks, AHoldingWhoseHolderIsNotThereKeepsNobodyOut) {
  std::int32_t Session = 0;
  std::int32_t Server = 0;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    Session = AddRecord(*Db, "session", 0);
    Server = AddRecord(*Db, "server session", 0);
  }
  enum class TLeft { Own, Expired, KilledBulkUpdate };
  const struct {
    const char* Name;
    TLeft Left;
  } Cases[] = {{"own holding", TLeft::Own},
               {"expired holding", TLeft::Expired},
               {"bulk update killed in the middle", TLeft::KilledBulkUpdate}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    if (Case.Left == TLeft::KilledBulkUpdate) {
      TChildProcess Bulk([this](TChildProcess&) {
        auto Db = OpenDb(DbOpenReadWrite);
        if (!Db->StartBulkUpDate()) return 1;
        Platform::ArmKillPoint(1, false);
        AddRecord(*Db, "never", 0);
        return 2;
      });
      ASSERT_EQ(Bulk.Wait(), 128 + 9);
      ASSERT_EQ(Holding().Holder, NoLockIdObjectIndex);
      ASSERT_EQ(Holding().TimeOut, FNow + Secs(1800));
    } else {
      HoldingLeftByAnotherProcess(Session, 60);
    }
    auto Db = OpenDb(DbOpenReadWrite);
    // A server session's lock index: an ordinary process would share the killed one's.
    const std::int32_t Mine = Case.Left == TLeft::Own ? Session : Server;
    Db->SetLockIdObject(ReadRecord(*Db, Mine));
    if (Case.Left == TLeft::Expired) FNow += Secs(61);
    TPausedClock Clock;
    std::unique_ptr<Platform::TStream> Lock;
    ASSERT_TRUE(Db->LoadRegisterList(Lock, true));
    EXPECT_EQ(Clock.Paused(), 0);
    EXPECT_TRUE(Db->IsLocked());
    EXPECT_EQ(Holding().Holder, Mine);
    EXPECT_EQ(Holding().TimeOut, FNow + Secs(5));  // the default time-out
    EXPECT_FALSE(AnotherProcessCanLock());
    EXPECT_TRUE(Db->BuildNewLockFile(Lock));
    // The release clears the caller's own holding: the same lock index the take recorded.
    EXPECT_EQ(Holding().Holder, 0);
  }
}

// A new object's hold of the register lock, a short one, waits for whoever has the lock file
// and for nothing else: a session's holding that a server recorded and left when it died (its
// lock file closed with it) keeps no new object out, and stays as it was for the server's
// restart to clear; while a server still has the file for its session, a new object waits its
// whole 5 s and fails, leaving no record behind.
TEST_F(ControlObjectLocks, ANewObjectWaitsForTheLockFilesHolderAndForNoHoldingLeftBehind) {
  std::int32_t Session = 0;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    Session = AddRecord(*Db, "session", 0);
  }
  HoldingLeftByAnotherProcess(Session, 60);
  {
    auto Db = OpenDb(DbOpenReadWrite);
    TPausedClock Clock;
    const std::int32_t N = AddRecord(*Db, "after a server that died", 1);
    EXPECT_EQ(Clock.Paused(), 0);
    ASSERT_NE(ReadRecord(*Db, N), nullptr);
    EXPECT_EQ(ReadRecord(*Db, N)->Name, "after a server that died");
    EXPECT_EQ(Holding().Holder, Session);
    EXPECT_EQ(Holding().TimeOut, FNow + Secs(60));
  }

  auto Db = OpenDb(DbOpenReadWrite);
  TChildProcess Server([this, Session](TChildProcess& Self) {
    auto Own = OpenDb(DbOpenReadWrite);
    Own->SetLockIdObject(ReadRecord(*Own, Session));
    std::unique_ptr<Platform::TStream> Lock;
    if (!Own->LoadRegisterList(Lock, true, 60)) return 1;
    Self.Signal();
    Self.WaitForParent();
    return Own->BuildNewLockFile(Lock) ? 0 : 2;
  });
  Server.WaitForSignal();
  const std::size_t Records = FileBytes(".VIX").size();
  {
    TPausedClock Clock;
    auto Refused = std::make_unique<TTestRecord>(nullptr, nullptr);
    const std::string Message = MessageOf([&] { Db->WriteIndexedObject(Refused.get()); });
    EXPECT_NE(Message.find("Unable to Lock File"), std::string::npos) << Message;
    EXPECT_GE(Clock.Paused(), 5000);
    EXPECT_EQ(Refused->IndexObj(), nullptr);
  }
  EXPECT_EQ(FileBytes(".VIX").size(), Records);
  EXPECT_FALSE(Db->IsLocked());
  Server.Release();
  EXPECT_EQ(Server.Wait(), 0);
  EXPECT_EQ(Holding().Holder, 0);
  EXPECT_GT(AddRecord(*Db, "once the server let go", 2), 0);
}

TEST_F(ControlObjectLocks, ABulkUpdateHoldsTheLockForHalfAnHourUntilItsEnd) {
  std::int32_t Session = 0;
  auto Db = OpenDb(DbOpenReadWrite);
  Session = AddRecord(*Db, "session", 0);
  // A server session in another process, open before the bulk update starts.
  TChildProcess Server([this, Session](TChildProcess& Self) {
    auto Own = OpenDb(DbOpenReadWrite);
    Own->SetLockIdObject(ReadRecord(*Own, Session));
    Self.Signal();
    Self.WaitForParent();
    TPausedClock Clock;
    std::unique_ptr<Platform::TStream> Lock;
    const std::string Message = MessageOf([&] { Own->LoadRegisterList(Lock, true); });
    if (Message != "LoadRegisterList::AquireRegisterLock::Unable to Lock File") return 1;
    if (Clock.Paused() < 5000 || Lock != nullptr) return 2;
    Self.Signal();
    Self.WaitForParent();
    // After the end nothing is left to wait for.
    Clock.Reset();
    if (!Own->LoadRegisterList(Lock, true) || Clock.Paused() != 0) return 3;
    return Own->BuildNewLockFile(Lock) ? 0 : 4;
  });
  Server.WaitForSignal();

  ASSERT_TRUE(Db->StartBulkUpDate());
  EXPECT_EQ(Holding().Holder, NoLockIdObjectIndex);
  EXPECT_EQ(Holding().TimeOut, FNow + Secs(1800));
  Server.Release();
  Server.WaitForSignal();

  ASSERT_TRUE(Db->EndBulkUpDate());
  EXPECT_EQ(Holding().Holder, 0);
  // The reset found the control object again.
  ASSERT_NE(Db->DBRemControlObj(), nullptr);
  EXPECT_EQ(Db->DBRemControlObj()->index(), 1);
  Server.Release();
  EXPECT_EQ(Server.Wait(), 0);
}

// The holding is cleared in place, and only when the stored holder is the ending session:
// nothing else of object 1 changes, its record included.
TEST_F(ControlObjectLocks, NewSessionClearsOnlyItsOwnHolding) {
  std::int32_t Session = 0;
  std::int32_t Other = 0;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    Session = AddRecord(*Db, "session", 0);
    Other = AddRecord(*Db, "other", 0);
  }
  HoldingLeftByAnotherProcess(Session, 60);
  auto Db = OpenDb(DbOpenReadWrite);
  TRemDbControlObj* Control = Db->DBRemControlObj();
  ASSERT_NE(Control, nullptr);
  const RObjRef Record = OnDisk(1);
  const std::string Before = FileBytes(".VDB");
  const struct {
    const char* Name;
    TKVMultiUserDbBaseObj* Ending;
    std::int32_t HolderAfter;
  } Cases[] = {
      {"another session", ReadRecord(*Db, Other), Session},
      {"no session", nullptr, Session},
      {"the holding session", ReadRecord(*Db, Session), 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Tick();
    Control->NewSession(Case.Ending);
    EXPECT_EQ(Holding().Holder, Case.HolderAfter);
    EXPECT_EQ(OnDisk(1), Record);
  }
  std::string After = FileBytes(".VDB");
  const auto At = static_cast<std::size_t>(Record.FileOffset) + 20;
  After.replace(At, 4, Before.substr(At, 4));
  EXPECT_EQ(After, Before);
}

TEST_F(ControlObjectLocks, ARecoveredSessionTakesItsLockAgainWithoutWaiting) {
  std::int32_t Session = 0;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    Session = AddRecord(*Db, "session", 0);
  }
  HoldingLeftByAnotherProcess(Session, 60);
  const THolding Left = Holding();
  auto Db = OpenDb(DbOpenReadWrite);
  TRemDbControlObj* Control = Db->DBRemControlObj();
  ASSERT_NE(Control, nullptr);

  std::unique_ptr<Platform::TStream> Lock;
  Control->RecoverRegisterLocks(Lock);  // no lock-id object: nothing to recover
  EXPECT_EQ(Lock, nullptr);
  TTestRecord Unnumbered(nullptr, nullptr);
  Db->SetLockIdObject(&Unnumbered);
  EXPECT_EQ(MessageOf([&] { Control->RecoverRegisterLocks(Lock); }),
            "RecoverRegisterLocks 1::Illegal Lock Id");

  Db->SetLockIdObject(ReadRecord(*Db, Session));
  {
    // While another process holds the lock file, the session's lock cannot be had.
    TChildProcess Holder([this](TChildProcess& Self) {
      auto Held = TakeRegisterLock(AnsiString((Base() + ".VIL").c_str()));
      Self.Signal();
      Self.WaitForParent();
      return 0;
    });
    Holder.WaitForSignal();
    EXPECT_EQ(MessageOf([&] { Control->RecoverRegisterLocks(Lock); }),
              "RecoverRegisterLocks 1::Unable to Lock File from previous Session");
    EXPECT_FALSE(Db->SessionBasedLock());
    EXPECT_EQ(Lock, nullptr);
    Holder.Release();
    EXPECT_EQ(Holder.Wait(), 0);
  }

  FNow += Secs(10);
  int& Waited = CountRounds();
  Control->RecoverRegisterLocks(Lock);
  ASSERT_NE(Lock, nullptr);
  EXPECT_EQ(Waited, 0);
  EXPECT_TRUE(Db->SessionBasedLock());
  EXPECT_TRUE(Db->IsLocked());
  EXPECT_FALSE(AnotherProcessCanLock());
  EXPECT_EQ(Holding().Holder, Session);
  EXPECT_EQ(Holding().TimeOut, Left.TimeOut);  // kept as stored
  EXPECT_TRUE(Db->BuildNewLockFile(Lock));
  EXPECT_FALSE(Db->SessionBasedLock());
  EXPECT_EQ(Holding().Holder, 0);
}

TEST_F(ControlObjectLocks, ARefusedStoreIsAppliedAgainToAFreshCopy) {
  auto Db = OpenDb(DbOpenReadWrite);
  TRemDbControlObj* Control = Db->DBRemControlObj();
  ASSERT_NE(Control, nullptr);
  Tallyrack::TKVStringPtrList Longer;
  Longer.Assign(*Db->RegisterList());
  Longer.Add(u"TAddedElsewhere");
  // Another process stores the control object with a longer saved register list.
  TChildProcess Other([this, &Longer](TChildProcess&) {
    Tick();
    auto Own = OpenDb(DbOpenReadWrite);
    Own->DBRemControlObj()->RefreshLockFile(Longer);
    return 0;
  });
  ASSERT_EQ(Other.Wait(), 0);
  Tick();
  Tick();
  // This copy is stale: its first store of a list longer again is refused, the second goes
  // through on a fresh copy.
  Longer.Add(u"TAddedHere");
  Control->RefreshLockFile(Longer);
  EXPECT_NE(LogText().find("::exit>> Record changed::1\n\r"), std::string::npos);
  EXPECT_EQ(OnDisk(1).LastWrite, FNow);
  auto Check = OpenDb(DbOpenReadOnly);
  const Tallyrack::TKVStringPtrList& Saved = *Check->DBRemControlObj()->FRegisterListSaved;
  ASSERT_EQ(Saved.Count(), 4);
  EXPECT_EQ(Saved.Get(2), u"TAddedElsewhere");
  EXPECT_EQ(Saved.Get(3), u"TAddedHere");
}

// The holding is written in place, without the record lock of object 1: another process
// holding that lock keeps no take or release from recording its holding. A full store of the
// saved register list outside the register lock is still refused, every time, and fails with
// its text.
TEST_F(ControlObjectLocks, ARecordLockOnTheControlObjectStopsOnlyAStoreOutsideTheLock) {
  auto Db = OpenDb(DbOpenReadWrite);
  TRemDbControlObj* Control = Db->DBRemControlObj();
  ASSERT_NE(Control, nullptr);
  TChildProcess Other([this](TChildProcess& Self) {
    auto Own = OpenDb(DbOpenReadWrite);
    if (!Own->LockUnlockIndex(Own->IndexObjByRefNo(1), true, 0)) return 1;
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Other.WaitForSignal();
  std::unique_ptr<Platform::TStream> Lock;
  ASSERT_TRUE(Db->LoadRegisterList(Lock, true));
  EXPECT_EQ(Holding().Holder, NoLockIdObjectIndex);
  EXPECT_TRUE(Db->BuildNewLockFile(Lock));
  EXPECT_EQ(Holding().Holder, 0);

  Tallyrack::TKVStringPtrList Longer;
  Longer.Assign(*Db->RegisterList());
  Longer.Add(u"TAddedOutsideTheLock");
  EXPECT_EQ(MessageOf([&] { Control->RefreshLockFile(Longer); }),
            "ReleaseRegisterLock 4::ReleaseRegisterLock 3::Control Object not Stored");
  EXPECT_TRUE(AnotherProcessCanLock());
  Other.Release();
  EXPECT_EQ(Other.Wait(), 0);
  auto Check = OpenDb(DbOpenReadOnly);
  EXPECT_EQ(Check->DBRemControlObj()->FRegisterListSaved->Count(), 2);
}

// A process killed at any step of adding a class (the take, its holding, the lock file, the
// control object's full store of the longer saved list with its record lock, the release)
// leaves nothing that stops another: that one makes new objects and adds classes, the saved
// list follows, and the holding is cleared after.
TEST_F(ControlObjectLocks, AWriterKilledAtAnyStepOfAddingAClassStopsNobody) {
  const std::vector<Keepsake::TPFClass> Classes = SharevaultTesting::TestClasses();
  const auto Add = [](TKVMultiUserDBObjectFile& Db, Keepsake::TPFClass Class) {
    auto Instance = Keepsake::TKVPersistFileObject::NewPersistentObject(Class, nullptr, nullptr);
    return Db.RegisterObject(Instance.get());
  };
  int Killed = 0;
  bool Finished = false;
  for (std::uint64_t Step = 1; !Finished && Step < 100; ++Step) {
    SCOPED_TRACE(Step);
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".log"}) std::remove((Base() + Ext).c_str());
    OpenDb(DbCreate).reset();
    {
      auto Db = OpenDb(DbOpenReadWrite);
      AddRecord(*Db, "registers the class", 0);
    }
    TChildProcess Writer([&](TChildProcess&) {
      auto Db = OpenDb(DbOpenReadWrite);
      Platform::ArmKillPoint(Step, false);
      return Add(*Db, Classes[0]) >= 0 ? 0 : 1;
    });
    const int Exit = Writer.Wait();
    if (Exit == 0) {
      Finished = true;  // the addition ran through before that step: every step was tried
      continue;
    }
    ASSERT_EQ(Exit, 128 + 9);
    ++Killed;
    {
      auto Db = OpenDb(DbOpenReadWrite);
      EXPECT_GT(AddRecord(*Db, "after the kill", 0), 0);
      EXPECT_GE(Add(*Db, Classes[1]), 0);
      EXPECT_EQ(Holding().Holder, 0);
    }
    EXPECT_TRUE(AnotherProcessCanLock());
    auto Check = OpenDb(DbOpenReadOnly);
    const Tallyrack::TKVStringPtrList& Saved = *Check->DBRemControlObj()->FRegisterListSaved;
    ASSERT_GE(Saved.Count(), 4);
    EXPECT_EQ(Saved.Get(Saved.Count() - 1), u"TTestClass1");
  }
  EXPECT_TRUE(Finished);
  EXPECT_GT(Killed, 5);
}

TEST_F(ControlObjectLocks, AControlObjectThatOutgrowsItsBlockAppendsUnderTheHeldLock) {
  auto Db = OpenDb(DbOpenReadWrite);
  const auto DataSize = static_cast<std::int64_t>(FileBytes(".VDB").size());
  std::unique_ptr<Platform::TStream> Lock;
  ASSERT_TRUE(Db->LoadRegisterList(Lock, true));
  // Twenty classes added under the lock: the saved copy of the register list no longer fits
  // the control object's block when the lock is given back.
  for (Keepsake::TPFClass Class : SharevaultTesting::TestClasses()) {
    auto Instance = Keepsake::TKVPersistFileObject::NewPersistentObject(Class, nullptr, nullptr);
    Db->RegisterObject(Instance.get());
  }
  int& Waited = CountRounds();
  EXPECT_TRUE(Db->BuildNewLockFile(Lock));
  EXPECT_EQ(Waited, 0);                            // never waited for the lock file it held itself
  EXPECT_EQ(OnDisk(1).FileOffset, DataSize + 16);  // moved to a block appended at the end
  EXPECT_EQ(Db->DBRemControlObj()->FRegisterListSaved->Count(), 22);
  EXPECT_FALSE(Db->IsLocked());
}

// The calls one take and one release of the register lock make through the control object,
// kind by kind: the take opens the lock file without first asking whether it exists (and looks,
// once it holds it, that the name still stands for the file it opened), reads the holding
// recorded (a server's session may hold it) and writes its own in place, and reads the
// register list; the release writes the cleared holding in place and lets go of the
// file's share lock, keeping the file open for the next take (the list, unchanged, is not
// written back). Writing the holding in place is a hold of
// object 1's record, a read of it (the object may have moved), a hold of the bytes written
// and one write: object 1 is not read whole nor saved whole.
TEST_F(ControlObjectLocks, ATakeAndAReleaseMakeTheirCallsAndNoMore) {
  using Platform::TSystemCall;
  auto Db = OpenDb(DbOpenReadWrite);
  const auto Store = [](std::uint64_t Lock, std::uint64_t Pread, std::uint64_t Pwrite) {
    return std::array<std::uint64_t, 3>{Lock, Pread, Pwrite};
  };
  struct TExpected {
    const char* Step;
    std::array<std::uint64_t, 3> LockPreadPwrite;
    std::uint64_t Read, Open, Fstat, Flock, Stat, Close, Total;
  };
  const TExpected Take{"take", Store(2, 2, 1), 1, 1, 1, 1, 1, 0, 12};
  const TExpected Release{"release", Store(2, 1, 1), 0, 0, 0, 1, 0, 0, 7};
  std::unique_ptr<Platform::TStream> Lock;
  for (const TExpected* Step : {&Take, &Release}) {
    SCOPED_TRACE(Step->Step);
    const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
    if (Step == &Take) {
      ASSERT_TRUE(Db->LoadRegisterList(Lock, true));
    } else {
      ASSERT_TRUE(Db->BuildNewLockFile(Lock));
    }
    const Platform::TSystemCallCounts Calls = Platform::SystemCallCounts() - Before;
    EXPECT_EQ(Calls[TSystemCall::Lock], Step->LockPreadPwrite[0]);
    EXPECT_EQ(Calls[TSystemCall::Unlock], Step->LockPreadPwrite[0]);
    EXPECT_EQ(Calls[TSystemCall::Pread], Step->LockPreadPwrite[1]);
    EXPECT_EQ(Calls[TSystemCall::Pwrite], Step->LockPreadPwrite[2]);
    EXPECT_EQ(Calls[TSystemCall::Read], Step->Read);
    EXPECT_EQ(Calls[TSystemCall::Open], Step->Open);
    EXPECT_EQ(Calls[TSystemCall::Fstat], Step->Fstat);
    EXPECT_EQ(Calls[TSystemCall::Flock], Step->Flock);
    EXPECT_EQ(Calls[TSystemCall::Close], Step->Close);
    EXPECT_EQ(Calls[TSystemCall::Stat], Step->Stat);
    EXPECT_EQ(Calls.Total(), Step->Total);
  }
  EXPECT_EQ(Holding().Holder, 0);
}

// A new object is numbered and given its block under one take of the register lock: while
// its first save runs, another process finds the lock held, and no holding is recorded in
// object 1 for this short hold; after it, the lock is free, the block appended at the end of
// the data file, and a class first met in that save is in the lock file for every process. A
// new object of a class registered already writes nothing to object 1 nor to the lock file.
TEST_F(ControlObjectLocks, ANewObjectGetsItsNumberAndBlockUnderOneTake) {
  using Platform::TSystemCall;
  auto Db = OpenDb(DbOpenReadWrite);
  const auto DataSize = static_cast<std::int64_t>(FileBytes(".VDB").size());
  auto* First = new TTestRecord(nullptr, nullptr);
  First->Name = "first";
  bool Seen = false;
  First->OnStore = [&] {
    Seen = true;
    EXPECT_FALSE(AnotherProcessCanLock());
    EXPECT_EQ(Holding().Holder, 0);
  };
  ASSERT_TRUE(Db->WriteIndexedObject(First));
  ASSERT_TRUE(Seen);
  First->OnStore = nullptr;
  EXPECT_EQ(OnDisk(First->index()).FileOffset, DataSize + 16);
  EXPECT_EQ(Holding().Holder, 0);
  EXPECT_TRUE(AnotherProcessCanLock());

  // Counted apart from the looks above: the lock file kept open since the first take, its
  // share lock taken and let go, and one look that its name still stands for it.
  auto* Second = new TTestOtherRecord(nullptr, nullptr);
  Second->Label = "second";
  const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
  ASSERT_TRUE(Db->WriteIndexedObject(Second));
  const Platform::TSystemCallCounts Calls = Platform::SystemCallCounts() - Before;
  EXPECT_EQ(Calls[TSystemCall::Open], 0u);
  EXPECT_EQ(Calls[TSystemCall::Flock], 2u);
  EXPECT_EQ(Calls[TSystemCall::Close], 0u);
  EXPECT_EQ(Calls[TSystemCall::Stat], 1u);
  EXPECT_EQ(Holding().Holder, 0);
  EXPECT_TRUE(AnotherProcessCanLock());
  EXPECT_NE(FileBytes(".VIL").find("TTestOtherRecord"), std::string::npos);
  const std::int32_t N = Second->index();
  TChildProcess Reader([this, N](TChildProcess&) {
    auto Own = OpenDb(DbOpenReadOnly);
    auto* Read = dynamic_cast<TTestOtherRecord*>(Own->ReadFileObjectByIndex(N));
    return Read != nullptr && Read->Label == "second" ? 0 : 1;
  });
  EXPECT_EQ(Reader.Wait(), 0);

  const std::string ControlBefore =
      FileBytes(".VDB").substr(static_cast<std::size_t>(OnDisk(1).FileOffset), 300);
  const std::string ListBefore = FileBytes(".VIL");
  auto* Third = new TTestOtherRecord(nullptr, nullptr);
  Third->Label = "third";
  const Platform::TSystemCallCounts ThirdBefore = Platform::SystemCallCounts();
  ASSERT_TRUE(Db->WriteIndexedObject(Third));
  const Platform::TSystemCallCounts ThirdCalls = Platform::SystemCallCounts() - ThirdBefore;
  EXPECT_EQ(FileBytes(".VDB").substr(static_cast<std::size_t>(OnDisk(1).FileOffset), 300),
            ControlBefore);
  EXPECT_EQ(FileBytes(".VIL"), ListBefore);
  // The new record, the block with its stream and the record naming the block: nothing else
  // is written (no lock id goes into a record made under this hold).
  EXPECT_EQ(ThirdCalls[TSystemCall::Pwrite], 3u);
  EXPECT_EQ(ThirdCalls[TSystemCall::Write], 0u);
}

// A first save that appends no block still ends the lock its number was given under: one
// that fails before it writes (the number stays given, its record empty), and one that
// finds a free block of its size.
TEST_F(ControlObjectLocks, AFirstSaveWithoutAnAppendGivesTheLockBackAllTheSame) {
  auto Db = OpenDb(DbOpenReadWrite);
  AddRecord(*Db, "registers the class", 0);
  const std::int32_t Gone = AddRecord(*Db, "gone", 0);
  const std::int64_t Freed = OnDisk(Gone).FileOffset;
  ASSERT_TRUE(Db->DeleteObject(Gone));
  {
    SCOPED_TRACE("a store that fails");
    auto* Failing = new TTestRecord(nullptr, nullptr);
    Failing->OnStore = [] { throw Platform::Exception("not now"); };
    const std::size_t Records = FileBytes(".VIX").size() / 24;
    EXPECT_NE(MessageOf([&] { Db->WriteIndexedObject(Failing); }).find("not now"),
              std::string::npos);
    EXPECT_EQ(FileBytes(".VIX").size() / 24, Records + 1);
    EXPECT_EQ(OnDisk(static_cast<int>(Records)).FileOffset, 0);
    EXPECT_EQ(Holding().Holder, 0);
    EXPECT_TRUE(AnotherProcessCanLock());
  }
  {
    SCOPED_TRACE("a free block");
    const std::int32_t N = AddRecord(*Db, "reuse", 0);
    EXPECT_EQ(OnDisk(N).FileOffset, Freed);
    EXPECT_EQ(Holding().Holder, 0);
    EXPECT_TRUE(AnotherProcessCanLock());
  }
}

// Processes storing new objects at once, each under its single take: every object gets a
// number and a block of its own, and every one reads back as it was stored.
TEST_F(ControlObjectLocks, ProcessesStoringNewObjectsAtOnceGetNumbersAndBlocksOfTheirOwn) {
  constexpr int Processes = 4;
  constexpr int Each = 50;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    AddRecord(*Db, "registers the class", 0);
  }
  Platform::SetDelay(nullptr);  // real pauses: the processes contend for the register lock
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int P = 0; P < Processes; ++P) {
    Children.push_back(std::make_unique<TChildProcess>([this, P](TChildProcess& Self) {
      auto Db = OpenDb(DbOpenReadWrite);
      Self.Signal();
      Self.WaitForParent();
      for (int I = 0; I < Each; ++I) {
        auto* Record = new TTestRecord(nullptr, nullptr);
        Record->Name = AnsiString(std::to_string(P) + "-" + std::to_string(I));
        // On a busy machine a take may find the lock held through every round of its
        // waiting: that save is tried again (keeping a number it was given).
        bool Stored = false;
        for (int Try = 0; !Stored && Try < 100; ++Try) {
          try {
            Stored = Db->WriteIndexedObject(Record);
          } catch (const Platform::Exception&) {
          }
        }
        if (!Stored) return 1;
      }
      return 0;
    }));
  }
  for (auto& Child : Children) Child->WaitForSignal();
  for (auto& Child : Children) Child->Release();
  for (auto& Child : Children) ASSERT_EQ(Child->Wait(), 0);

  auto Db = OpenDb(DbOpenReadOnly);
  std::set<std::string> Names;
  std::set<std::int64_t> Blocks;
  const int Last = 2 + Processes * Each;
  for (int N = 3; N <= Last; ++N) {
    TTestRecord* Read = ReadRecord(*Db, N);
    ASSERT_NE(Read, nullptr) << N;
    EXPECT_TRUE(Names.insert(S(Read->Name)).second) << S(Read->Name);
    EXPECT_TRUE(Blocks.insert(OnDisk(N).FileOffset).second) << N;
  }
  EXPECT_EQ(Names.size(), static_cast<std::size_t>(Processes * Each));
  EXPECT_EQ(FileBytes(".VIX").size(), static_cast<std::size_t>(24 * (Last + 1)));
  EXPECT_EQ(Holding().Holder, 0);
  EXPECT_TRUE(AnotherProcessCanLock());
}

// While another process takes and gives back the register lock under one lock index after
// another, each take with its own time-out, a reader of object 1 sees every holding whole:
// the holder with its own time-out, or none, never the holder of one take beside the
// time-out of another. The first round of takes waits, each take, until the reader has read
// the holding; the rounds after it run free beside the reader.
TEST_F(ControlObjectLocks, AReaderSeesEveryHoldingWholeWhileAnotherProcessTakesAndGivesBack) {
  constexpr int Sessions = 8;
  std::vector<std::int32_t> Numbers;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    for (int K = 0; K < Sessions; ++K) Numbers.push_back(AddRecord(*Db, "session", K));
  }
  auto Db = OpenDb(DbOpenReadWrite);
  TRemDbControlObj* Control = Db->DBRemControlObj();
  ASSERT_NE(Control, nullptr);
  Platform::SetDelay(nullptr);  // real pauses: the two processes meet at the record
  TChildProcess Taker([&](TChildProcess& Self) {
    auto Own = OpenDb(DbOpenReadWrite);
    Self.Signal();
    int Result = 0;
    for (int Round = 0; Result == 0 && Round < 400; ++Round) {
      const int K = Round % Sessions;
      Own->SetLockIdObject(ReadRecord(*Own, Numbers[static_cast<std::size_t>(K)]));
      std::unique_ptr<Platform::TStream> Lock;
      if (!Own->LoadRegisterList(Lock, true, 60 + K)) Result = 1;
      if (Round < Sessions) {
        Self.Signal();
        Self.WaitForParent();
      }
      if (Result == 0 && !Own->BuildNewLockFile(Lock)) Result = 1;
    }
    PlatformTesting::WriteFileBytes(Base() + ".done", "done");
    return Result;
  });
  Taker.WaitForSignal();
  auto SeeHolding = [&](std::int32_t Holder) {
    const auto K = std::find(Numbers.begin(), Numbers.end(), Holder) - Numbers.begin();
    ASSERT_LT(K, Sessions) << Holder;
    ASSERT_EQ(Control->FWholeDbLockTimeOut, FNow + Secs(60 + static_cast<int>(K))) << Holder;
  };
  for (int K = 0; K < Sessions; ++K) {
    Taker.WaitForSignal();
    Control->RefreshFromDb(false);
    ASSERT_EQ(Control->FWholeDbLockIndex, Numbers[static_cast<std::size_t>(K)]);
    ASSERT_NO_FATAL_FAILURE(SeeHolding(Control->FWholeDbLockIndex));
    Taker.Release();
  }
  while (!std::filesystem::exists(Base() + ".done")) {
    Control->RefreshFromDb(false);
    const std::int32_t Holder = Control->FWholeDbLockIndex;
    if (Holder != 0) {
      ASSERT_NO_FATAL_FAILURE(SeeHolding(Holder));
    }
  }
  EXPECT_EQ(Taker.Wait(), 0);
}

// A process's new object reads the data file for free blocks before it takes the register
// lock: another process's new objects, made while that read stands in the middle of the file,
// all get their numbers and blocks at once.
TEST_F(ControlObjectLocks, NewObjectsOfOthersGoOnWhileAProcessScansForFreeBlocks) {
  {
    auto Db = OpenDb(DbOpenReadWrite);
    std::vector<std::int32_t> Made;
    for (int I = 0; I < 300; ++I) Made.push_back(AddRecord(*Db, "filler", I));
    for (std::size_t I = 0; I < Made.size(); I += 10) ASSERT_TRUE(Db->DeleteObject(Made[I]));
  }
  TChildProcess Scanner([this](TChildProcess& Self) {
    auto Db = OpenDb(DbOpenReadWrite);
    bool Stopped = false;
    TDbFreeSpaceObject::SetScanHook([&] {
      if (Stopped) return;
      Stopped = true;
      Self.Signal();
      Self.WaitForParent();
    });
    auto* Record = new TTestRecord(nullptr, nullptr);
    Record->Name = "scanner";
    try {
      return Db->WriteIndexedObject(Record) && Stopped ? 0 : 1;
    } catch (const Platform::Exception&) {
      return 2;
    }
  });
  Scanner.WaitForSignal();
  TChildProcess Maker([this](TChildProcess&) {
    auto Db = OpenDb(DbOpenReadWrite);
    // A wait for the register lock gives up at once: its pauses pass in no time.
    TPausedClock Clock;
    for (int I = 0; I < 5; ++I) {
      auto* Record = new TTestRecord(nullptr, nullptr);
      Record->Name = AnsiString(("maker " + std::to_string(I)).c_str());
      try {
        if (!Db->WriteIndexedObject(Record)) return 1;
      } catch (const Platform::Exception&) {
        return 2;
      }
    }
    return 0;
  });
  EXPECT_EQ(Maker.Wait(), 0);
  Scanner.Release();
  EXPECT_EQ(Scanner.Wait(), 0);
  auto Db = OpenDb(DbOpenReadOnly);
  std::set<std::string> Names;
  std::set<std::int64_t> Blocks;
  const auto Last = static_cast<std::int32_t>(FileBytes(".VIX").size() / 24) - 1;
  for (std::int32_t N = 2; N <= Last; ++N) {
    TTestRecord* Read = ReadRecord(*Db, N);
    if (Read == nullptr || S(Read->Name) == "filler") continue;
    EXPECT_TRUE(Names.insert(S(Read->Name)).second);
    EXPECT_TRUE(Blocks.insert(OnDisk(N).FileOffset).second);
  }
  EXPECT_EQ(Names.size(), 6u);
}

TEST_F(ControlObjectLocks, AControlObjectIsReadStraightFromItsBlock) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t Record = AddRecord(*Db, "not a control object", 0);
  TKVIndexObject Bare(1, Db.get());
  Db->UpdateIndexRecord(&Bare);
  TRemDbControlObj* Read = TRemDbControlObj::LoadFromRawIndex(&Bare);
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Bare.GetObject(), Read);
  EXPECT_TRUE(Read->FCameFromDb);
  EXPECT_EQ(S(Read->FDbFilename), Base() + ".VDB");
  EXPECT_EQ(TRemDbControlObj::LoadFromRawIndex(&Bare), nullptr);  // it holds one already

  TKVIndexObject Other(Record, Db.get());
  Db->UpdateIndexRecord(&Other);
  EXPECT_EQ(TRemDbControlObj::LoadFromRawIndex(&Other), nullptr);
  EXPECT_EQ(Other.GetObject(), nullptr);
  EXPECT_EQ(TRemDbControlObj::LoadFromRawIndex(nullptr), nullptr);
}

}  // namespace
}  // namespace Sharevault
