// Rebuilds and repairs while other processes hold the database's locks or have it open, the
// forced rebuild, the repair that removes unreadable objects, and a record that points at
// another object's block.

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace SharevaultTesting {
namespace {

using PlatformTesting::TChildProcess;
using Sharevault::DbOpenReadWrite;

class IndexRepairTest : public DbFilesTest {
 protected:
  void SetUp() override {
    DbFilesTest::SetUp();
    // The engine's waits are counted, not spent.
    Platform::SetDelay([this](std::int64_t Ms) { Waited += Ms; });
  }
  // Points record N of the prime index at Offset.
  void PointRecordAt(std::int32_t N, std::int64_t Offset) const {
    std::string Word;
    for (int I = 0; I < 8; ++I) Word.push_back(static_cast<char>(Offset >> (8 * I)));
    PatchBytes(".VIX", 24 * static_cast<std::int64_t>(N), Word);
  }
  std::int64_t Waited = 0;
};

// Another process holds the register lock: the rebuild cannot walk the blocks, fails hard and
// leaves no prime index behind; once the lock is let go the next open rebuilds.
TEST_F(IndexRepairTest, ARebuildWithoutTheRegisterLockFailsAndLeavesNoPrimeIndex) {
  const std::vector<std::int32_t> N = MakeRecords(2);
  Remove(".VIX");
  TChildProcess Holder([this](TChildProcess& Self) {
    Platform::TFileStream Lock(PlatformFileName(Path(".VIL")),
                               Platform::fmOpenReadWrite | Platform::fmShareExclusive);
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Holder.WaitForSignal();
  EXPECT_EQ(MessageOf([this] { OpenDb(DbOpenReadWrite).reset(); }),
            "There were errors in recovered indexs::Unable to Lock file");
  EXPECT_FALSE(Exists(".VIX"));
  Holder.Release();
  ASSERT_EQ(Holder.Wait(), 0);
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(ReadName(*Db, N[1]), "r1");
}

// A record that points at another object's block: the object's own block is found, the
// record corrected in the prime index, and the object reads (unscrambled once in an
// encrypted database). Another process's lock on the record is forced away, but only after
// it was given two seconds.
TEST_F(IndexRepairTest, AMisplacedRecordIsFoundAgainAndCorrected) {
  for (bool Encrypted : {false, true}) {
    SCOPED_TRACE(Encrypted);
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".log"}) Remove(Ext);
    OpenDb(Sharevault::DbCreate).reset();
    const std::vector<std::int32_t> N = MakeRecords(3);
    if (Encrypted) {
      auto Db = OpenDb(DbOpenReadWrite);
      Db->SetEncryptionKey("key text");
      ASSERT_TRUE(Db->ForceEncrypt());
    }
    const std::int64_t Right = OnDisk(N[1]).FileOffset;
    PointRecordAt(N[1], OnDisk(N[2]).FileOffset);
    TChildProcess Locker([this, &N](TChildProcess& Self) {
      auto Theirs = OpenDb(DbOpenReadWrite);
      if (!Theirs->LockUnlockIndex(Theirs->IndexObjByRefNo(N[1]), true, 0)) return 1;
      Self.Signal();
      Self.WaitForParent();
      return 0;
    });
    Locker.WaitForSignal();
    const std::uint32_t TheirId = OnDisk(N[1]).LockID;
    ASSERT_NE(TheirId, 0u);
    Waited = 0;
    {
      auto Db = OpenDb(DbOpenReadWrite);
      if (Encrypted) Db->SetEncryptionKey("key text");
      EXPECT_EQ(ReadName(*Db, N[1]), "r1");
      EXPECT_GE(Waited, 2000);
      EXPECT_EQ(OnDisk(N[1]).FileOffset, Right);
      EXPECT_EQ(OnDisk(N[1]).LockID, 0u);
      EXPECT_EQ(ReadName(*Db, N[2]), "r2");
    }
    Locker.Release();
    Locker.Wait();
    const std::string Log = LogText();
    EXPECT_NE(Log.find("Index " + std::to_string(N[1]) + " was locked by " +
                       std::to_string(TheirId) + " at 16 Dec 26 12:00"),
              std::string::npos)
        << Log;
    EXPECT_NE(Log.find("Exit Index Found:: Offset::" + std::to_string(Right)), std::string::npos);
  }
}

// The forced rebuild: refused while another process has the database open (nothing
// deleted, nothing saved, this object still works); alone it saves the prime index as .vbx
// dated now, deletes the index files and closes this object; the next open rebuilds.
TEST_F(IndexRepairTest, ForceIndexRebuildSetsThePrimeIndexAsideAndClosesTheObject) {
  const std::vector<std::int32_t> N = MakeRecords(2);
  auto Db = OpenDb(DbOpenReadWrite);
  {
    TChildProcess Other([this](TChildProcess& Self) {
      auto Theirs = OpenDb(DbOpenReadWrite);
      Self.Signal();
      Self.WaitForParent();
      return 0;
    });
    Other.WaitForSignal();
    EXPECT_NE(MessageOf([&] { Db->ForceIndexRebuild(); }).find("Cannot clear indexs"),
              std::string::npos);
    EXPECT_TRUE(Exists(".VIX"));
    EXPECT_FALSE(Exists(".vbx"));
    EXPECT_EQ(ReadName(*Db, N[0]), "r0");
    Other.Release();
    ASSERT_EQ(Other.Wait(), 0);
  }
  const std::string Before = FileBytes(".VIX");
  FNow += 3;
  Db->ForceIndexRebuild();
  EXPECT_FALSE(Exists(".VIX"));
  EXPECT_EQ(FileBytes(".vbx"), Before);
  EXPECT_NEAR(Platform::FileDateToDateTime(Platform::FileAge(PlatformFileName(Path(".vbx")))), FNow,
              3.0 / 86400);
  for (const auto& Call : std::vector<std::function<void()>>{
           [&] { Db->ReadFileObjectByIndex(N[0]); },
           [&] {
             TTestRecord Late(nullptr, nullptr);
             Db->WriteIndexedObject(&Late);
           },
           [&] { Db->DeleteObject(N[0]); }, [&] { Db->ForceIndexRebuild(); }}) {
    EXPECT_EQ(MessageOf(Call), "Database closed for index rebuild");
  }
  Db.reset();
  Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(FileBytes(".VIX").size(), Before.size());
  EXPECT_EQ(ReadName(*Db, N[1]), "r1");
  // A later forced rebuild keeps the earlier copy as it is and saves under the next name.
  const std::string Rebuilt = FileBytes(".VIX");
  Db->ForceIndexRebuild();
  EXPECT_EQ(FileBytes(".vbx"), Before);
  EXPECT_EQ(FileBytes(".vbx2"), Rebuilt);
  Db.reset();
  EXPECT_EQ(ReadName(*OpenDb(DbOpenReadWrite), N[0]), "r0");
}

// A forced rebuild over a prime index whose records read as zeros (a stretch of the file the
// disk lost): a record without data in the saved copy tells nothing of the object, so its
// block is filed, never freed. Every object reads after the rebuild, and after a second one.
TEST_F(IndexRepairTest, AForcedRebuildOverZeroedRecordsKeepsEveryObject) {
  const std::vector<std::int32_t> N = MakeRecords(200);
  ASSERT_EQ(N[149] - N[50], 99);
  PatchBytes(".VIX", 24 * static_cast<std::int64_t>(N[50]), std::string(24 * 100, '\0'));
  for (const char* Round : {"first rebuild", "second rebuild"}) {
    SCOPED_TRACE(Round);
    // The copy is dated after the data file's last change, as a forced rebuild's own is.
    FNow = Platform::FileDateToDateTime(Platform::FileAge(PlatformFileName(Path(".VDB")))) +
           2.0 / 86400;
    OpenDb(DbOpenReadWrite)->ForceIndexRebuild();
    auto Db = OpenDb(DbOpenReadWrite);
    for (int I = 0; I < 200; ++I) EXPECT_EQ(ReadName(*Db, N[I]), "r" + std::to_string(I));
  }
  EXPECT_EQ(LogText().find("Released"), std::string::npos) << LogText();
}

// The repair rebuilds the indexes and deletes exactly the objects that do not read and whose
// error text the confirmation accepts.
TEST_F(IndexRepairTest, RemoveObjectRaisingExceptionsDeletesOnlyConfirmedUnreadableObjects) {
  const std::vector<std::int32_t> N = MakeRecords(4);
  // The name's length field of two objects made impossible: their Load raises.
  for (std::int32_t Bad : {N[1], N[2]}) {
    PatchBytes(".VDB", OnDisk(Bad).FileOffset + 4, std::string(4, '\x7F'));
  }
  const std::int64_t BadOffset = OnDisk(N[1]).FileOffset;
  auto Db = OpenDb(DbOpenReadWrite);
  Db->SetSuppressDbErrors(true);
  EXPECT_EQ(
      MessageOf([&] { Db->RemoveObjectRaisingExceptions([](const AnsiString&) { return true; }); }),
      "Cannot repair while DB errors are suppressed");
  Db->SetSuppressDbErrors(false);
  EXPECT_EQ(MessageOf([&] { Db->RemoveObjectRaisingExceptions(nullptr); }),
            "You must provide a confirmation Function");

  std::vector<std::string> Asked;
  Db->RemoveObjectRaisingExceptions([&](const AnsiString& Text) {
    Asked.push_back(S(Text));
    return Asked.size() == 1;  // only the first is confirmed
  });
  ASSERT_GE(Asked.size(), 2u);
  EXPECT_EQ(Asked[0].rfind("No Object Returned for index::" + std::to_string(N[1]) + "@" +
                               std::to_string(BadOffset) + " Alloc30\r\n Error::",
                           0),
            0u)
      << Asked[0];
  EXPECT_EQ(OnDisk(N[1]).FileOffset, 0);
  EXPECT_NE(OnDisk(N[2]).FileOffset, 0);
  EXPECT_EQ(ReadName(*Db, N[0]), "r0");
  EXPECT_EQ(ReadName(*Db, N[3]), "r3");
}

}  // namespace
}  // namespace SharevaultTesting
