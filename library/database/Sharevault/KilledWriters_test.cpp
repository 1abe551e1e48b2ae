// What a writer killed in the middle of its work leaves behind, and how the engine takes it
// up: a block claimed by a save that never wrote its record, a block appended and never
// written, and a bulk update killed before its end.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/KillPoint.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace SharevaultTesting {
namespace {

using Sharevault::DbOpenReadWrite;

constexpr int KilledBySigkill = 128 + 9;

class KilledWriterTest : public DbFilesTest {
 protected:
  // Opens the database, taking up a rebuild's first open that reports the duplicate blocks it
  // dropped.
  std::unique_ptr<TKVMultiUserDBObjectFile> OpenAfterRebuild() {
    try {
      return OpenDb(DbOpenReadWrite);
    } catch (const Platform::Exception& E) {
      EXPECT_EQ(E.Message().rfind("There were errors in recovered indexs::", 0), 0u) << E.Message();
    }
    return OpenDb(DbOpenReadWrite);
  }
};

// A save killed after it claimed a block for a new object (the block's head names the object)
// and before the object's record was written: the record still has no data. A rebuild after
// ForceIndexRebuild has the prime index as it was (.vbx) and gives the block back; without
// that copy the block is all the rebuild knows of the object, and it keeps it.
TEST_F(KilledWriterTest, ARebuildGivesBackABlockWhoseRecordWasNeverWritten) {
  struct TCase {
    const char* Name;
    bool SavedIndex;
    const char* Reads;
  } Cases[] = {{"prime index saved by the forced rebuild", true, "(none)"},
               {"no saved prime index", false, "r0"}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".vbx", ".log"}) {
      std::remove(Path(Ext).c_str());
    }
    OpenDb(Sharevault::DbCreate).reset();
    std::int32_t R0 = 0;
    std::int32_t Unsaved = 0;
    {
      auto Db = OpenDb(DbOpenReadWrite);
      R0 = AddRecord(*Db, "r0", 0);
      AddRecord(*Db, "r1", 1);
      Unsaved = NewIndex(*Db)->index();
    }
    // The claimed block: a copy of r0's block under the new number, as a block freed by r0
    // and claimed again would look.
    std::string Data = FileBytes(".VDB");
    const std::int64_t R0At = OnDisk(R0).FileOffset;
    std::string Block = Data.substr(static_cast<std::size_t>(R0At) - 16, WordIn(Data, R0At - 8));
    for (int I = 0; I < 4; ++I) Block[12 + I] = static_cast<char>(Unsaved >> (8 * I));
    const std::int64_t ClaimedAt = static_cast<std::int64_t>(Data.size()) + 16;
    PlatformTesting::WriteFileBytes(Path(".VDB"), Data + Block);
    if (Case.SavedIndex) PlatformTesting::WriteFileBytes(Path(".vbx"), FileBytes(".VIX"));
    std::remove(Path(".VIX").c_str());

    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_EQ(ReadName(*Db, Unsaved), Case.Reads);
    EXPECT_EQ(ReadName(*Db, R0), "r0");
    EXPECT_EQ(WordIn(FileBytes(".VDB"), ClaimedAt - 4),
              Case.SavedIndex ? 0U : static_cast<std::uint32_t>(Unsaved));
    if (Case.SavedIndex) {
      EXPECT_NE(LogText().find("Unsaved Object " + std::to_string(Unsaved) + " Released at " +
                               std::to_string(ClaimedAt)),
                std::string::npos);
    }
  }
}

// Saves killed at every step they take: a new object inside a bulk update, a new object, and a
// grow into a larger block. Whatever the step, a rebuild without any saved prime index (the
// worst case: only the blocks tell) leaves every object it files readable: a block that holds
// only the filler of its append is freed and logged, never filed as an object, nor kept over
// the object's sound block because it is the larger.
TEST_F(KilledWriterTest, ARebuildAfterAKillAtAnyStepOfASaveFilesOnlyReadableObjects) {
  const std::string Grown(2000, 'g');
  const std::vector<std::pair<const char*, std::function<void(TKVMultiUserDBObjectFile&)>>> Saves =
      {{"new object in a bulk update",
        [&](TKVMultiUserDBObjectFile& Db) {
          if (!Db.StartBulkUpDate()) std::exit(1);
          AddRecord(Db, Grown.c_str(), 7);
          Db.EndBulkUpDate();
        }},
       {"new object", [&](TKVMultiUserDBObjectFile& Db) { AddRecord(Db, Grown.c_str(), 7); }},
       {"grow", [&](TKVMultiUserDBObjectFile& Db) {
          TTestRecord* Record = ReadRecord(Db, 2);
          Record->Name = AnsiString(Grown.c_str());
          Db.WriteIndexedObject(Record);
        }}};
  for (const auto& [Name, Save] : Saves) {
    bool Finished = false;
    int FillerFreed = 0;
    for (std::uint64_t At = 1; !Finished && At < 200; ++At) {
      SCOPED_TRACE(std::string(Name) + ", killed at step " + std::to_string(At));
      for (const char* Ext : {".VDB", ".VIL", ".VIX", ".VX0", ".log"}) Remove(Ext);
      OpenDb(Sharevault::DbCreate).reset();
      ASSERT_EQ(MakeRecords(2), (std::vector<std::int32_t>{2, 3}));
      PlatformTesting::TChildProcess Writer([&](PlatformTesting::TChildProcess&) {
        auto Db = OpenDb(DbOpenReadWrite);
        Platform::ArmKillPoint(At, false);
        Save(*Db);
        return 0;
      });
      const int Code = Writer.Wait();
      Finished = Code == 0;
      if (!Finished) {
        ASSERT_EQ(Code, KilledBySigkill);
      }
      Remove(".VIX");
      auto Db = OpenAfterRebuild();
      const std::string Old = ReadName(*Db, 2);
      EXPECT_TRUE(Old == "r0" || Old == Grown) << Old;
      EXPECT_EQ(ReadName(*Db, 3), "r1");
      int Walked = 0;
      for (auto* R = Db->NextPrevObjectByClass(TTestRecord::ClassRef(), false, true, true);
           R != nullptr; R = Db->NextPrevObjectByClass(TTestRecord::ClassRef(), false, true, false))
        ++Walked;
      int Read = 0;
      for (std::int32_t N = 1; N <= Db->TotalObjectsInDb(); ++N)
        Read += ReadRecord(*Db, N) != nullptr;
      EXPECT_EQ(Walked, Read);
      const std::string Log = LogText();
      EXPECT_EQ(Log.find("Indexed Object in Error"), std::string::npos) << Log;
      EXPECT_EQ(Log.find("DoesItMatch"), std::string::npos) << Log;
      FillerFreed += Log.find("Not an Object ") != std::string::npos;
    }
    EXPECT_TRUE(Finished) << Name;
    // Some kill came between an append and the write of the stream into it.
    EXPECT_GT(FillerFreed, 0) << Name;
  }
}

// A bulk update writes the records of the objects it saved only at its end. A save that moved
// an object to a larger block therefore keeps the old block its own until then: a process
// killed before the end leaves the old record pointing at the old, still owned, block.
TEST_F(KilledWriterTest, ABulkUpdateKilledBeforeItsEndLeavesMovedObjectsWhereTheyWere) {
  std::int32_t N = 0;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    N = AddRecord(*Db, "small", 1);
  }
  const std::int64_t OldAt = OnDisk(N).FileOffset;
  PlatformTesting::TChildProcess Writer([&](PlatformTesting::TChildProcess&) {
    auto Db = OpenDb(DbOpenReadWrite);
    if (!Db->StartBulkUpDate()) return 1;
    TTestRecord* Record = ReadRecord(*Db, N);
    Record->Name = AnsiString(std::string(500, 'g').c_str());
    if (!Db->WriteIndexedObject(Record)) return 2;
    // Killed at the first write or lock of the end.
    Platform::ArmKillPoint(1, false);
    Db->EndBulkUpDate();
    return 3;
  });
  ASSERT_EQ(Writer.Wait(), KilledBySigkill);
  EXPECT_EQ(OnDisk(N).FileOffset, OldAt);
  EXPECT_EQ(WordIn(FileBytes(".VDB"), OldAt - 4), static_cast<std::uint32_t>(N));
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(ReadName(*Db, N), "small");
}

// The same bulk update ended: the record names the new block and the old one is free.
TEST_F(KilledWriterTest, ABulkUpdateFreesTheBlocksItsSavesLeftAtItsEnd) {
  auto Db = OpenDb(DbOpenReadWrite);
  const std::int32_t N = AddRecord(*Db, "small", 1);
  const std::int64_t OldAt = OnDisk(N).FileOffset;
  ASSERT_TRUE(Db->StartBulkUpDate());
  TTestRecord* Record = ReadRecord(*Db, N);
  Record->Name = AnsiString(std::string(500, 'g').c_str());
  ASSERT_TRUE(Db->WriteIndexedObject(Record));
  EXPECT_EQ(WordIn(FileBytes(".VDB"), OldAt - 4), static_cast<std::uint32_t>(N));
  ASSERT_TRUE(Db->EndBulkUpDate());
  EXPECT_NE(OnDisk(N).FileOffset, OldAt);
  EXPECT_EQ(WordIn(FileBytes(".VDB"), OldAt - 4), 0U);
  EXPECT_EQ(ReadName(*Db, N), std::string(500, 'g'));
}

}  // namespace
}  // namespace SharevaultTesting
