// The stored business object as the application uses it: lock, forced lock, status word,
// still-current test, child objects, and putting another object in its place. The other
// users are real processes.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Delay.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::TChildProcess;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;
using SharevaultTesting::TTestOtherRecord;
using SharevaultTesting::TTestRecord;

// A part of a stored record, kept inside it.
class TTestPart : public TDbPersistentChildObj {
  KV_PERSISTENT_CLASS(TTestPart, TDbPersistentChildObj)

 public:
  // Either argument may be null: the child object test gives one part an owner and no list,
  // another a list and no owner, and expects both to reach the database.
  TTestPart(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TDbPersistentChildObj(IntOwnerList, IntOwner) {}
};

// Both helpers open the database inside the child process, so its reads, saves and locks are
// another user's and reach the test's own objects only through the file.
class BaseObject : public SharevaultTesting::StoredObjectTest {
 protected:
  // A child process that saves object N with a new value, one second on.
  TChildProcess ChangeElsewhere(std::int32_t N, int Value) {
    return TChildProcess([this, N, Value](TChildProcess&) {
      // The clock moves on before the save because the still-current test compares nothing but
      // LastWrite: a save stamped with the same time would look like no change.
      Tick();
      auto Db = OpenDb(DbOpenReadWrite);
      TTestRecord* Record = ReadRecord(*Db, N);
      Record->Value = Value;
      // The exit code carries the result of the save, so a caller must see Wait() return 0 before
      // relying on the change being in the file.
      return Record->SaveToDb() ? 0 : 1;
    });
  }
  // A child process that locks object N, signals, and holds the lock until released.
  TChildProcess HoldLock(std::int32_t N) {
    return TChildProcess([this, N](TChildProcess& Self) {
      auto Db = OpenDb(DbOpenReadWrite);
      ReadRecord(*Db, N)->SetLock(true);
      // Signalled after the lock is taken, so a parent that has waited for the signal is sure to
      // meet a held record.
      Self.Signal();
      Self.WaitForParent();
      return 0;
    });
  }
};

// An object built by hand has no index object, and every call here takes its branch for that:
// queries answer with a default, SetStatus returns before looking at its value, and the two lock
// calls raise.
TEST_F(BaseObject, AnObjectOutsideADatabaseHasNoNumberStatusOrLock) {
  TTestRecord Loose(nullptr, nullptr);
  EXPECT_EQ(Loose.index(), 0);
  EXPECT_EQ(Loose.DbObjStatus(), 0xFFFE);
  Loose.SetStatus(5);  // nothing to set
  EXPECT_EQ(Loose.DbObjStatus(), 0xFFFE);
  EXPECT_FALSE(Loose.GetLock());
  EXPECT_FALSE(Loose.SaveToDb());
  EXPECT_EQ(Loose.RefreshFromDb(true), nullptr);
  EXPECT_TRUE(Loose.IsObjectStillCurrent());
  EXPECT_EQ(Loose.DbFileRef(), nullptr);
  EXPECT_EQ(Loose.ChangeDbClassReference(TTestOtherRecord::ClassRef()), nullptr);
  EXPECT_EQ(MessageOf([&] { Loose.SetLock(true); }),
            "Attempt to unlock/lock before file assignment");
  // ForceLock tests for the missing index object before its loop. Inside the loop the exception
  // from SetLock would be caught and the attempt repeated until the wait ran out, ending in the
  // other message.
  EXPECT_EQ(MessageOf([&] { Loose.ForceLock(0, 0); }),
            "Attempt to unlock/lock before file assignment");
  // TTestRecord does not override this function, so the base version raises.
  // ChangeDbClassReference swallows that exception and goes on with the replacement.
  EXPECT_EQ(MessageOf([&] {
              Platform::TMemoryStream S;
              Loose.ChangeDbClassReferenceSuplementaryFunction(S, nullptr);
            }),
            "Must override Sup Function");
}

TEST_F(BaseObject, LockingAnObjectChangedElsewhereReloadsItKeepsTheOldStateAndLocks) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Kay", 1);
  TTestRecord* Mine = ReadRecord(*Db, N);
  TChildProcess Other = ChangeElsewhere(N, 2);
  ASSERT_EQ(Other.Wait(), 0);
  // 7 differs from the 1 first stored and the 2 saved by the child, so the values below show which
  // state ended up where: 2 in the object, 7 in the old copy.
  Mine->Value = 7;  // unsaved
  Mine->SetLock(true);
  EXPECT_TRUE(Mine->GetLock());
  EXPECT_EQ(OnDisk(N).LockID, Db->ProcessLockID());
  EXPECT_EQ(Mine->Value, 2);
  auto* Old = dynamic_cast<TTestRecord*>(Mine->IndexObj()->OldDbObjectData());
  ASSERT_NE(Old, nullptr);
  EXPECT_EQ(Old->Value, 7);
  // Held, the record is saved by this process only; the save lets go of the lock.
  Mine->Value = 3;
  Tick();
  EXPECT_TRUE(Mine->SaveToDb());
  EXPECT_FALSE(Mine->GetLock());
  EXPECT_EQ(OnDisk(N).LockID, 0u);
  Mine->SetLock(true);
  Mine->SetLock(false);
  EXPECT_EQ(OnDisk(N).LockID, 0u);

  TChildProcess Holder = HoldLock(N);
  Holder.WaitForSignal();
  // SetLock and RefreshFromDb each raise their own text for the same held record, and the failed
  // attempts leave this object without a lock.
  EXPECT_EQ(MessageOf([&] { Mine->SetLock(true); }), "Unable to unlock/lock Object");
  EXPECT_EQ(MessageOf([&] { Mine->RefreshFromDb(true); }), "Unable to Lock Object");
  EXPECT_FALSE(Mine->GetLock());
  Holder.Release();
  EXPECT_EQ(Holder.Wait(), 0);
}

// IsObjectStillCurrent rereads the index record, compares LastWrite and puts the remembered record
// back. The object's own data is not reloaded by it.
TEST_F(BaseObject, AnObjectSavedElsewhereIsNoLongerCurrentUntilRefreshed) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Lu", 1);
  TTestRecord* Mine = ReadRecord(*Db, N);
  EXPECT_TRUE(Mine->IsObjectStillCurrent());
  TChildProcess Other = ChangeElsewhere(N, 2);
  ASSERT_EQ(Other.Wait(), 0);
  EXPECT_FALSE(Mine->IsObjectStillCurrent());
  // Asked twice on purpose: had the first call kept the record it read, the second would compare
  // that record with itself and answer true.
  EXPECT_FALSE(Mine->IsObjectStillCurrent());
  Tick();
  // Refused because the save compares the file with the remembered record, which is still the one
  // from before the other process's save.
  EXPECT_FALSE(Mine->SaveToDb());
  // The refresh brings the other process's value in; the state it replaced is the old copy.
  Mine->Value = 9;
  auto* Old = dynamic_cast<TTestRecord*>(Mine->RefreshFromDb(false));
  ASSERT_NE(Old, nullptr);
  EXPECT_EQ(Old->Value, 9);
  EXPECT_EQ(Mine->Value, 2);
  EXPECT_TRUE(Mine->IsObjectStillCurrent());
  EXPECT_EQ(Mine->RefreshFromDb(false), nullptr);  // nothing changed this time
  Mine->Value = 4;
  Tick();
  EXPECT_TRUE(Mine->SaveToDb());
  // A successful save also renews the remembered record, so the object's own write does not make
  // it look out of date.
  EXPECT_TRUE(Mine->IsObjectStillCurrent());
}

TEST_F(BaseObject, AForcedLockWaitsForTheOtherHolderThenTakesOrGivesUp) {
  auto Db = OpenDb(DbOpenReadWrite);
  struct TCase {
    std::int32_t MaxWait, Release;
    // A release wait of n seconds is n reads with n - 1 pauses of a second between them: 60 gives
    // 59000 ms and 5 gives 4000 ms.
    std::int64_t PausedMs;  // the seconds of polling before the other's lock is forced
    bool Locked;
  };
  // The wait left after the first failed try decides the outcome. A MaxWait of 0 counts as INT_MAX
  // and a Release of 0 as 60, so plenty is left. A Release of -1 takes MaxWait, and 5 - 5 = 0 ends
  // the loop. 125 - 60 = 65 allows the second try.
  const TCase Cases[] = {
      {0, 0, 59000, true},     // no limit: a minute's release wait, then the lock is had
      {5, -1, 4000, false},    // the release wait is the limit: forced, then no further try
      {125, 60, 59000, true},  // forced after the first minute, locked at the second try
  };
  for (const TCase& Case : Cases) {
    const std::int32_t N = AddRecord(*Db, "Max", Case.MaxWait);
    TTestRecord* Mine = ReadRecord(*Db, N);
    TChildProcess Holder = HoldLock(N);
    Holder.WaitForSignal();
    const std::uint32_t TheirId = OnDisk(N).LockID;
    ASSERT_NE(TheirId, 0u);
    std::int64_t Paused = 0;
    // Nothing really sleeps: each long pause is added up and moves the test's clock on by the same
    // amount. A TDateTime counts days, hence the division by the 86400000 milliseconds of a day.
    Platform::SetDelay([&](std::int64_t Ms) {
      if (Ms < 1000) return;  // a range lock's short poll
      Paused += Ms;
      FNow += static_cast<double>(Ms) / 86400000;
    });
    const Platform::TDateTime Start = FNow;
    const std::string Message = MessageOf([&] { Mine->ForceLock(Case.MaxWait, Case.Release); });
    // Replaced before anything else runs, since the handler above refers to Paused, which ends
    // with this pass of the loop.
    Platform::SetDelay([](std::int64_t) {});
    EXPECT_EQ(Paused, Case.PausedMs) << Case.MaxWait;
    // The tolerance of 1e-9 day is less than a tenth of a millisecond, room for the rounding of
    // many small additions.
    EXPECT_NEAR(FNow, Start + static_cast<double>(Case.PausedMs) / 86400000, 1e-9);
    if (Case.Locked) {
      EXPECT_EQ(Message, "(nothing raised)");
      EXPECT_TRUE(Mine->GetLock());
      EXPECT_EQ(OnDisk(N).LockID, Db->ProcessLockID());
      Mine->SetLock(false);
    } else {
      EXPECT_EQ(Message, "Unable to unlock/lock Object");
      EXPECT_EQ(OnDisk(N).LockID, 0u);  // forced away, and not taken
      // Clearing a lock by force also stamps the record with the time at which it was cleared,
      // here the end of the pauses.
      EXPECT_EQ(OnDisk(N).LastWrite, FNow);
    }
    // The child is let go only now, so the lock was lost to the forced release and not because its
    // holder had finished.
    Holder.Release();
    EXPECT_EQ(Holder.Wait(), 0);
  }
}

TEST_F(BaseObject, TheStatusWordIsSetUnderTheLockAndGuardedAgainstIllegalValues) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Ned", 1);
  TTestRecord* Mine = ReadRecord(*Db, N);
  EXPECT_EQ(Mine->DbObjStatus(), 0);
  // These are the two reserved words, for a new object and for an empty record. SetStatus rejects
  // them before it calls the index object, so the file is not touched.
  for (std::uint16_t Illegal : {std::uint16_t{0xFFFE}, std::uint16_t{0xFFFF}}) {
    EXPECT_EQ(MessageOf([&] { Mine->SetStatus(Illegal); }), "Illegal value for DB Object Status");
  }
  Mine->SetStatus(3);
  EXPECT_EQ(Mine->DbObjStatus(), 3);
  EXPECT_EQ(OnDisk(N).Status, 3);
  EXPECT_EQ(OnDisk(N).LockID, 0u);
  // Another process marks the record; this one, which has not seen that mark, may not
  // overwrite it for half a day.
  TChildProcess Other([this, N](TChildProcess&) {
    auto Theirs = OpenDb(DbOpenReadWrite);
    ReadRecord(*Theirs, N)->SetStatus(5);
    return 0;
  });
  ASSERT_EQ(Other.Wait(), 0);
  // DbObjStatus answers from the index record this process remembers, so the other process's 5
  // does not show here.
  EXPECT_EQ(Mine->DbObjStatus(), 3);  // not read again
  EXPECT_EQ(MessageOf([&] { Mine->SetStatus(1); }), "Failed to Set DB Object Status");
  EXPECT_EQ(OnDisk(N).Status, 5);
}

TEST_F(BaseObject, ChildObjectsFindTheirDatabaseAndCommitThroughTheirOwner) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Ola", 1);
  TTestRecord* Owner = ReadRecord(*Db, N);
  TTestPart Part(nullptr, Owner);
  EXPECT_EQ(Part.GetPreAssignedDbRef(), Db.get());
  TTestRecord Nested(nullptr, Owner);
  // Nested has no index object of its own, so the database is found through its owner. The same
  // call on an object without an owner gave null in the first test.
  EXPECT_EQ(Nested.DbFileRef(), Db.get());
  // Remembered: found again through nothing else.
  EXPECT_EQ(Nested.GetPreAssignedDbRef(), Db.get());
  TTestPart Listed(Owner, nullptr);
  EXPECT_EQ(Listed.GetPreAssignedDbRef(), Db.get());

  Owner->Value = 2;
  Tick();
  // A part has no record of its own: its Commit saves the owning record, which shows as a new
  // LastWrite under the owner's number.
  EXPECT_TRUE(Part.Commit());
  EXPECT_EQ(OnDisk(N).LastWrite, FNow);
  Tick();
  EXPECT_TRUE(Listed.Commit());
  EXPECT_EQ(OnDisk(N).LastWrite, FNow);
  EXPECT_TRUE(Owner->Commit());
  TTestPart Orphan(nullptr, nullptr);
  EXPECT_FALSE(Orphan.Commit());
  EXPECT_EQ(Orphan.GetPreAssignedDbRef(), nullptr);
  auto Second = OpenDb(DbCreate, "second");
  Orphan.SetPreAssignedDbRef(Second.get());
  Orphan.SetPreAssignedDbRef(Db.get());  // the first one stays
  EXPECT_EQ(Orphan.GetPreAssignedDbRef(), Second.get());
  // Read through a second opening, because Db would hand back the object it already holds instead
  // of what is in the file.
  auto Check = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(ReadRecord(*Check, N)->Value, 2);
}

TEST_F(BaseObject, SwapObjectsPutsTheNewObjectInPlaceUnlessTheStoredOneChanged) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Pam", 1);
  TTestRecord* Mine = ReadRecord(*Db, N);
  TKVIndexObject* Index = Mine->IndexObj();
  TChildProcess Other = ChangeElsewhere(N, 2);
  ASSERT_EQ(Other.Wait(), 0);
  auto Replacement = std::make_unique<TTestOtherRecord>(nullptr, nullptr);
  Replacement->Label = "new";
  // The index object has no old copy yet, so the swap goes on to take the lock. That refresh loads
  // the 2 and leaves an old copy, and the second check raises. Ownership has not passed at that
  // point, hence get() and not release().
  EXPECT_EQ(MessageOf([&] { Mine->SwapObjects(Replacement.get()); }),
            "SwapObjects Object Contains Old Data");
  EXPECT_EQ(Index->GetObject(), Mine);
  EXPECT_EQ(Mine->Value, 2);
  // The old copy left by the first attempt now stops the swap at its first check, before any
  // locking.
  EXPECT_EQ(MessageOf([&] { Mine->SwapObjects(Replacement.get()); }),
            "SwapObjects Object already Old Data");
  // The first refusal came after the lock was taken, so the record is still held and has to be let
  // go here.
  Mine->SetLock(false);

  // Refreshed, the swap goes through: the index object holds and stores the new object and
  // the one it replaced is freed.
  EXPECT_EQ(Mine->RefreshFromDb(false), nullptr);
  Tick();
  // The index object becomes the owner, so the unique_ptr must give the replacement up or it would
  // be freed twice. Mine is deleted inside the call, and from here its pointer may be tested but
  // not followed.
  Mine->SwapObjects(Replacement.release());
  EXPECT_FALSE(Keepsake::TKVPersistFileObject::IsPersistentObjectStillValid(Mine));
  auto* Now = dynamic_cast<TTestOtherRecord*>(Index->GetObject());
  ASSERT_NE(Now, nullptr);
  EXPECT_EQ(Now->IndexObj(), Index);
  EXPECT_EQ(OnDisk(N).LockID, 0u);
  auto Check = OpenDb(DbOpenReadWrite);
  auto* Stored = dynamic_cast<TTestOtherRecord*>(Check->ReadFileObjectByIndex(N));
  ASSERT_NE(Stored, nullptr);
  EXPECT_EQ(S(Stored->Label), "new");
}

TEST_F(BaseObject, AChangeOfClassStoresTheNewObjectUnderTheSameNumber) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Quin", 1);
  TTestRecord* Mine = ReadRecord(*Db, N);
  Tick();
  // The old object is written to a memory stream before it is detached, and the new one is given
  // that stream together with the old object. That is how the label can be made from the name
  // "Quin".
  TKVMultiUserDbBaseObj* Changed = Mine->ChangeDbClassReference(TTestOtherRecord::ClassRef());
  // Unlike SwapObjects, this call does not delete the object it replaces, so the test has to free
  // it.
  std::unique_ptr<TTestRecord> Detached(Mine);  // the caller's now
  EXPECT_EQ(Detached->IndexObj(), nullptr);
  ASSERT_NE(Changed, nullptr);
  EXPECT_EQ(Changed->index(), N);
  EXPECT_EQ(Db->ReadFileObjectByIndex(N), Changed);
  EXPECT_EQ(S(dynamic_cast<TTestOtherRecord*>(Changed)->Label), "was Quin");

  // A class that takes nothing over still replaces the object.
  Tick();
  // The base class's takeover function raises. The exception is ignored, and the new object is
  // saved under the number without any of the old data.
  TKVMultiUserDbBaseObj* Plain = Changed->ChangeDbClassReference(TKVMultiUserDbBaseObj::ClassRef());
  std::unique_ptr<TKVMultiUserDbBaseObj> Gone(Changed);
  ASSERT_NE(Plain, nullptr);
  auto Check = OpenDb(DbOpenReadWrite);
  TKVMultiUserDbBaseObj* Stored = Check->ReadFileObjectByIndex(N);
  ASSERT_NE(Stored, nullptr);
  EXPECT_STREQ(std::string(Stored->ClassName()).c_str(), "TKVMultiUserDbBaseObj");
}

TEST_F(BaseObject, AVersionOutsideTheDatabasesBoundsIsLoggedAndTheObjectStillUsed) {
  auto Db = OpenDb(DbOpenReadWrite);
  TKVIndexObject* Index = SharevaultTesting::NewIndex(*Db);
  // The class's number in the register list opens the stored bytes below. When the list has no
  // entry for the class, the number is obtained with a throwaway instance.
  const int Reg = Db->RegisterList()->IndexOf(u"TTestRecord") >= 0
                      ? Db->RegisterList()->IndexOf(u"TTestRecord")
                      : Db->GetObjectIndex(std::make_unique<TTestRecord>(nullptr, nullptr).get());
  // Data version 17000 (below the lowest readable, 18000), an empty name and the value 6.
  SharevaultTesting::Save(
      *Db, Index, SharevaultTesting::B({Reg, 0, 0x68, 0x42, 0x70, 0x2B, 0, 0, 0, 0, 6, 0, 0, 0}));
  TTestRecord* Read = ReadRecord(*Db, Index->index());
  ASSERT_NE(Read, nullptr);
  // The version is the byte pair 0x68, 0x42, low byte first: 66 * 256 + 104 = 17000.
  EXPECT_EQ(Read->Version(), 17000);
  EXPECT_EQ(Read->Value, 6);
  EXPECT_NE(LogText().find("::Object Version Outside DB Bounds::17000 Object Class::TTestRecord "
                           "Current DB SoftWare Version::21900\n\r"),
            std::string::npos)
      << LogText();
  Db->IgnorVersionCheck();
  const std::size_t Before = LogText().size();
  // Drops the object held in memory, so that the next read has to go through the stored bytes and
  // their version again. Otherwise the unchanged log would prove nothing.
  Index->SetObject(nullptr);
  ASSERT_NE(ReadRecord(*Db, Index->index()), nullptr);
  EXPECT_EQ(LogText().size(), Before);
}

TEST_F(BaseObject, ASaveMayMoveAShrunkObjectToASmallerBlockOnlyWhenAllowed) {
  auto Db = OpenDb(DbOpenReadWrite);
  auto* Record = new TTestRecord(nullptr, nullptr);
  Record->Name = AnsiString(std::string(900, 'x'));
  ASSERT_TRUE(Db->WriteIndexedObject(Record));
  const std::int32_t N = Record->index();
  const std::int64_t Big = OnDisk(N).FileOffset;
  Record->Name = "short";
  Tick();
  ASSERT_TRUE(Record->SaveToDb());
  // An ordinary save leaves the object in its large block, even though the name went from 900
  // characters to 5.
  EXPECT_EQ(OnDisk(N).FileOffset, Big);
  Tick();
  ASSERT_TRUE(Record->IndexObj()->SaveAndAllowCompressFileSpace());
  EXPECT_NE(OnDisk(N).FileOffset, Big);
  EXPECT_EQ(Record->IndexObj()->CurrentAllocSize(), 30u);
  // The permission to move holds for that one save and is off again afterwards.
  EXPECT_FALSE(Record->IndexObj()->AllowCompressFileSpace());
  auto Check = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(S(ReadRecord(*Check, N)->Name), "short");
}

TEST_F(BaseObject, AProgramCanTellWhetherAPointerItKeptWasFreedMeanwhile) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "Rae", 1);
  const std::int32_t M = AddRecord(*Db, "Sol", 2);
  // The generation is noted along with the pointers, as CachedObjectStillValid needs both to judge
  // a pointer later.
  const std::uint64_t Generation = Db->CacheGeneration();
  TTestRecord* Kept = ReadRecord(*Db, N);
  TTestRecord* Deleted = ReadRecord(*Db, M);
  EXPECT_TRUE(Db->CachedObjectStillValid(Kept, Generation));
  KV_ASSERT_CACHED_OBJECT(*Db, Kept, Generation);
  ASSERT_TRUE(Db->DeleteObject(M));
  EXPECT_FALSE(Db->CachedObjectStillValid(Deleted, Generation));
  ASSERT_TRUE(Db->StartBulkUpDate());
  ASSERT_TRUE(Db->EndBulkUpDate());
  EXPECT_NE(Db->CacheGeneration(), Generation);
  // Kept was not deleted, but it was noted under an earlier generation, and that alone makes it
  // invalid. The record itself is still there and has to be read again for a usable pointer.
  EXPECT_FALSE(Db->CachedObjectStillValid(Kept, Generation));
  EXPECT_NE(ReadRecord(*Db, N), nullptr);
}

}  // namespace
}  // namespace Sharevault
