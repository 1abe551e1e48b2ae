#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/PausedClock.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/StoredObjectTestSupport.h"
#include "Sharevault/TKVIndexObject.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using SharevaultTesting::NewIndex;
using SharevaultTesting::Save;
using SharevaultTesting::WordIn;

class BulkUpdate : public SharevaultTesting::SharevaultTest {
 protected:
  std::string File(const char* Ext) const { return Base() + Ext; }

  // Whether another process can take the register lock (the exclusive open of the lock file)
  // right now.
  bool AnotherProcessCanLock() const {
    TChildProcess Other([this](TChildProcess&) {
      try {
        Platform::TFileStream Lock(Platform::Utf8ToUnicode(File(".VIL")),
                                   Platform::fmOpenReadWrite | Platform::fmShareExclusive);
        return 0;
      } catch (const Platform::EStreamError&) {
        return 1;
      }
    });
    return Other.Wait() == 0;
  }
};

TEST_F(BulkUpdate, AStartTakesTheLockOnceAndOnlyAnEndWithABulkUpdateGivesItBack) {
  auto Db = OpenDb(DbCreate);
  const std::string LockFile = ReadFileBytes(File(".VIL"));
  EXPECT_TRUE(Db->EndBulkUpDate());  // none in progress: nothing happens
  EXPECT_FALSE(Db->IsLocked());
  EXPECT_EQ(ReadFileBytes(File(".VIL")), LockFile);
  EXPECT_TRUE(AnotherProcessCanLock());

  ASSERT_TRUE(Db->StartBulkUpDate());
  EXPECT_TRUE(Db->BulkUpdateInProgress());
  EXPECT_TRUE(Db->IsLocked());
  EXPECT_FALSE(AnotherProcessCanLock());
  int Pauses = 0;
  Platform::SetDelay([&](std::int64_t) { ++Pauses; });
  EXPECT_TRUE(Db->StartBulkUpDate());  // no second open, so no wait on its own lock
  EXPECT_EQ(Pauses, 0);
  EXPECT_TRUE(Db->BulkUpdateInProgress());

  EXPECT_TRUE(Db->EndBulkUpDate());
  EXPECT_FALSE(Db->BulkUpdateInProgress());
  EXPECT_FALSE(Db->IsLocked());
  EXPECT_TRUE(AnotherProcessCanLock());
  EXPECT_TRUE(Db->EndBulkUpDate());
}

// A new object's record is put in the prime index without data before its block is appended
// (no block carries a number the prime index lacks); the record gets its data at the end.
TEST_F(BulkUpdate, NewRecordsGetTheirDataInThePrimeIndexOnlyAtTheEnd) {
  auto Db = OpenDb(DbCreate);
  Save(*Db, NewIndex(*Db), "before");
  const std::string IndexBefore = ReadFileBytes(File(".VIX"));
  const std::int64_t DataBefore = static_cast<std::int64_t>(ReadFileBytes(File(".VDB")).size());

  ASSERT_TRUE(Db->StartBulkUpDate());
  TKVIndexObject* First = NewIndex(*Db);
  TKVIndexObject* Second = NewIndex(*Db);
  Save(*Db, First, "first");
  Save(*Db, Second, "second");
  const int FirstNo = First->index();
  const int SecondNo = Second->index();
  EXPECT_EQ(FirstNo, 3);
  EXPECT_EQ(SecondNo, 4);
  EXPECT_EQ(ReadFileBytes(File(".VIX")), IndexBefore + std::string(2 * 24, '\0'));
  // Both blocks were appended, one after the other.
  EXPECT_EQ(First->CurrentOffset(), DataBefore + 16);
  EXPECT_EQ(Second->CurrentOffset(), DataBefore + 46 + 16);
  ASSERT_TRUE(Db->EndBulkUpDate());

  const std::string IndexAfter = ReadFileBytes(File(".VIX"));
  ASSERT_EQ(IndexAfter.size(), 5u * 24);
  EXPECT_EQ(IndexAfter.substr(48, 24), IndexBefore.substr(48, 24));  // object 2 as it was
  EXPECT_EQ(WordIn(IndexAfter, 3 * 24), DataBefore + 16);
  EXPECT_EQ(WordIn(IndexAfter, 4 * 24), DataBefore + 46 + 16);
  EXPECT_EQ(WordIn(IndexAfter, 3 * 24 + 20), 0u);  // unlocked
  auto Reopened = OpenDb(DbOpenReadOnly);
  EXPECT_EQ(SharevaultTesting::Load(*Reopened, Reopened->IndexObjByRefNo(SecondNo)).substr(0, 6),
            "second");
}

TEST_F(BulkUpdate, RecordLocksAndRereadsStayInMemoryDuringABulkUpdate) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Index = NewIndex(*Db);
  Save(*Db, Index, "mine");
  const int Number = Index->index();
  TChildProcess Other([this, Number](TChildProcess& Self) {
    auto Own = OpenDb(DbOpenReadWrite);
    if (!Own->LockUnlockIndex(Own->IndexObjByRefNo(Number), true, 0)) return 1;
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Other.WaitForSignal();
  const std::string Locked = ReadFileBytes(File(".VIX"));
  const std::uint32_t TheirId = WordIn(Locked, Number * 24 + 20);
  ASSERT_NE(TheirId, 0u);

  ASSERT_TRUE(Db->StartBulkUpDate());
  const RObjRef InMemory = Index->CurrentIndexRecord();
  Db->UpdateIndexRecord(Index);
  EXPECT_EQ(Index->CurrentIndexRecord(), InMemory);  // the file's lock is not read
  EXPECT_EQ(Index->OldIndexRecord(), InMemory);

  Index->SetLockId(TheirId);
  EXPECT_TRUE(Db->LockUnlockIndex(Index, true, 0));
  EXPECT_EQ(Index->LockID(), 0u);
  EXPECT_TRUE(Db->LockUnlockIndex(Index, false, 0));
  EXPECT_EQ(ReadFileBytes(File(".VIX")), Locked);  // the file was not touched

  // The end writes nothing over a record another process holds.
  ASSERT_TRUE(Db->EndBulkUpDate());
  EXPECT_EQ(WordIn(ReadFileBytes(File(".VIX")), Number * 24 + 20), TheirId);
  Other.Release();
  EXPECT_EQ(Other.Wait(), 0);
}

TEST_F(BulkUpdate, ASaveOfARecordAnotherProcessLockedGoesOnDuringABulkUpdate) {
  Keepsake::RegPersistentClasses({SharevaultTesting::TTestRecord::ClassRef()});
  auto Db = OpenDb(DbCreate);
  auto* Record = new SharevaultTesting::TTestRecord(nullptr, nullptr);
  Record->Name = "before";
  ASSERT_TRUE(Db->WriteIndexedObject(Record));
  const int Number = Record->index();
  TChildProcess Other([this, Number](TChildProcess& Self) {
    auto Own = OpenDb(DbOpenReadWrite);
    if (!Own->LockUnlockIndex(Own->IndexObjByRefNo(Number), true, 0)) return 1;
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Other.WaitForSignal();
  Record->Name = "locked";
  EXPECT_FALSE(Record->SaveToDb());  // outside a bulk update the other's lock refuses it

  ASSERT_TRUE(Db->StartBulkUpDate());
  Db->IndexObjByRefNo(Number)->SetLockId(WordIn(ReadFileBytes(File(".VIX")), Number * 24 + 20));
  Record->Name = "during the bulk";
  EXPECT_TRUE(Record->SaveToDb());
  EXPECT_EQ(Record->IndexObj()->LockID(), 0u);  // dropped in memory only
  ASSERT_TRUE(Db->EndBulkUpDate());
  Other.Release();
  EXPECT_EQ(Other.Wait(), 0);
}

// The lock file is deleted while two processes have the database open. The first bulk update
// puts it back from the control object's saved list and holds it: the other process's bulk
// update waits its whole time and does not start, and starts after the first one's end.
// Neither ever runs without the register lock.
TEST_F(BulkUpdate, ALockFileDeletedWhileOpenIsPutBackAndHeldByTheBulkUpdate) {
  OpenDb(DbCreate).reset();
  const std::string Image = ReadFileBytes(File(".VIL"));
  auto Db = OpenDb(DbOpenReadWrite);
  TChildProcess Other([this](TChildProcess& Self) {
    auto Own = OpenDb(DbOpenReadWrite);
    Self.Signal();
    Self.WaitForParent();  // the lock file is gone and the parent's bulk update runs
    {
      PlatformTesting::TPausedClock Clock;
      if (Own->StartBulkUpDate() || Own->BulkUpdateInProgress()) return 1;
      if (Clock.Paused() < 5000) return 2;
    }
    Self.Signal();
    Self.WaitForParent();  // ended
    if (!Own->StartBulkUpDate()) return 3;
    return Own->EndBulkUpDate() ? 0 : 4;
  });
  Other.WaitForSignal();
  ASSERT_EQ(std::remove(File(".VIL").c_str()), 0);

  ASSERT_TRUE(Db->StartBulkUpDate());
  EXPECT_EQ(ReadFileBytes(File(".VIL")), Image);
  EXPECT_FALSE(AnotherProcessCanLock());
  EXPECT_NE(ReadFileBytes(File(".log"))
                .find("Register list rebuilt from the control object into " + File(".VIL")),
            std::string::npos);
  Other.Release();
  Other.WaitForSignal();
  EXPECT_TRUE(Db->EndBulkUpDate());
  EXPECT_TRUE(AnotherProcessCanLock());
  Other.Release();
  EXPECT_EQ(Other.Wait(), 0);
  EXPECT_EQ(ReadFileBytes(File(".VIL")), Image);
}

// A new object's take puts a deleted lock file back the same way. Without a control object
// that can say the register list (its block damaged), nothing is put back and nothing runs
// without the lock: the bulk update does not start and says why.
TEST_F(BulkUpdate, ALockFileThatCannotBePutBackStopsTheBulkUpdate) {
  OpenDb(DbCreate).reset();
  const std::string Image = ReadFileBytes(File(".VIL"));
  {
    auto Db = OpenDb(DbOpenReadWrite);
    ASSERT_EQ(std::remove(File(".VIL").c_str()), 0);
    TKVIndexObject* Index = NewIndex(*Db);
    ASSERT_NE(Index, nullptr);
    Save(*Db, Index, "new object");
    EXPECT_EQ(ReadFileBytes(File(".VIL")), Image);
    EXPECT_TRUE(AnotherProcessCanLock());
  }
  auto Db = OpenDb(DbOpenReadWrite);
  ASSERT_EQ(std::remove(File(".VIL").c_str()), 0);
  // The control flag of object 1, whose block is the first of the file, damaged in the file
  // the database has open.
  std::FILE* Data = std::fopen(File(".VDB").c_str(), "r+b");
  ASSERT_NE(Data, nullptr);
  std::fseek(Data, 8 + 16 + 4, SEEK_SET);
  std::fputc('X', Data);
  std::fclose(Data);
  EXPECT_FALSE(Db->StartBulkUpDate());
  EXPECT_FALSE(Db->BulkUpdateInProgress());
  EXPECT_FALSE(Db->IsLocked());
  EXPECT_FALSE(Platform::FileExists(Platform::Utf8ToUnicode(File(".VIL"))));
  EXPECT_NE(ReadFileBytes(File(".log")).find("Database LockFile " + File(".VIL") + " is missing"),
            std::string::npos);
}

}  // namespace
}  // namespace Sharevault
