// What a writer killed in the middle of its work leaves behind, and how the engine takes it
// up: a block claimed for a number whose record has no data, a block appended and never
// written, and a bulk update killed before its end.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/KillPoint.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/RegisterLockFile.h"
#include "Sharevault/SoakTestSupport.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace SharevaultTesting {
namespace {

using Sharevault::DbOpenReadWrite;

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

// A block that carries a number whose record has no data, in the prime index as it was
// (saved by a forced rebuild) or with no saved copy at all: a record as appended and a record
// the disk lost both read as zeros, so the record tells nothing, and a rebuild never frees the
// block on its strength. The block stays its number's; the other objects read as they were.
TEST_F(KilledWriterTest, ARebuildNeverFreesABlockForAnEmptySavedRecord) {
  for (const bool SavedIndex : {true, false}) {
    SCOPED_TRACE(SavedIndex ? "prime index saved by the forced rebuild" : "no saved prime index");
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".vbx", ".log"}) {
      std::remove(Path(Ext).c_str());
    }
    OpenDb(Sharevault::DbCreate).reset();
    std::int32_t R0 = 0;
    std::int32_t Claimed = 0;
    {
      auto Db = OpenDb(DbOpenReadWrite);
      R0 = AddRecord(*Db, "r0", 0);
      AddRecord(*Db, "r1", 1);
      Claimed = NewIndex(*Db)->index();
    }
    // A block under the new number (a copy of r0's block) whose record was never written.
    std::string Data = FileBytes(".VDB");
    const std::int64_t R0At = OnDisk(R0).FileOffset;
    std::string Block = Data.substr(static_cast<std::size_t>(R0At) - 16, WordIn(Data, R0At - 8));
    for (int I = 0; I < 4; ++I) Block[12 + I] = static_cast<char>(Claimed >> (8 * I));
    const std::int64_t ClaimedAt = static_cast<std::int64_t>(Data.size()) + 16;
    PlatformTesting::WriteFileBytes(Path(".VDB"), Data + Block);
    if (SavedIndex) PlatformTesting::WriteFileBytes(Path(".vbx"), FileBytes(".VIX"));
    std::remove(Path(".VIX").c_str());

    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_EQ(ReadName(*Db, R0), "r0");
    EXPECT_EQ(WordIn(FileBytes(".VDB"), ClaimedAt - 4), static_cast<std::uint32_t>(Claimed));
    EXPECT_EQ(OnDisk(Claimed).FileOffset, ClaimedAt);
    EXPECT_EQ(LogText().find("Released"), std::string::npos) << LogText();
  }
}

// Saves killed at every step they take: a new object inside a bulk update, a new object
// appended, a new object into a free block (which gives the register lock back once the block
// is held, before it writes into it) and a grow into a larger block. Whatever the step, the
// dead writer holds nothing (another process takes the register lock at once), and a rebuild
// without any saved prime index (the worst case: only the blocks tell) leaves every object it
// files readable: a block that holds only the filler of its append is freed and logged, never
// filed as an object, nor kept over the object's sound block because it is the larger.
TEST_F(KilledWriterTest, ARebuildAfterAKillAtAnyStepOfASaveFilesOnlyReadableObjects) {
  const std::string Grown(2000, 'g');
  const std::string Freed(2000, 'f');
  const std::vector<std::pair<const char*, std::function<void(TKVMultiUserDBObjectFile&)>>> Saves =
      {{"new object in a bulk update",
        [&](TKVMultiUserDBObjectFile& Db) {
          if (!Db.StartBulkUpDate()) std::exit(1);
          AddRecord(Db, Grown.c_str(), 7);
          Db.EndBulkUpDate();
        }},
       {"new object", [&](TKVMultiUserDBObjectFile& Db) { AddRecord(Db, Grown.c_str(), 7); }},
       {"new object into a free block",
        [&](TKVMultiUserDBObjectFile& Db) { AddRecord(Db, Grown.c_str(), 7); }},
       {"grow", [&](TKVMultiUserDBObjectFile& Db) {
          TTestRecord* Record = ReadRecord(Db, 2);
          Record->Name = AnsiString(Grown.c_str());
          Db.WriteIndexedObject(Record);
        }}};
  for (const auto& [Name, SaveOf] : Saves) {
    const bool IntoFree = std::string(Name) == "new object into a free block";
    // The child's body takes the save by a reference of its own: a structured binding is not
    // captured by every compiler.
    const auto& Save = SaveOf;
    bool Finished = false;
    for (std::uint64_t At = 1; !Finished && At < 200; ++At) {
      SCOPED_TRACE(std::string(Name) + ", killed at step " + std::to_string(At));
      for (const char* Ext : {".VDB", ".VIL", ".VIX", ".VX0", ".log"}) Remove(Ext);
      OpenDb(Sharevault::DbCreate).reset();
      ASSERT_EQ(MakeRecords(2), (std::vector<std::int32_t>{2, 3}));
      PlatformTesting::TChildProcess Writer([&](PlatformTesting::TChildProcess&) {
        auto Db = OpenDb(DbOpenReadWrite);
        if (IntoFree && !Db->DeleteObject(AddRecord(*Db, Freed.c_str(), 8))) return 1;
        Platform::ArmKillPoint(At, false);
        Save(*Db);
        return 0;
      });
      const int Code = Writer.Wait();
      Finished = Code == 0;
      if (!Finished) {
        ASSERT_EQ(Code, KilledBySigkill);
      }
      EXPECT_NE(Sharevault::TakeRegisterLock(AnsiString(Path(".VIL").c_str())), nullptr);
      if (IntoFree && Finished) {
        // The new object took the block freed before it, the data file's last: nothing grew.
        const std::string Data = FileBytes(".VDB");
        const std::int64_t Taken = OnDisk(5).FileOffset;
        EXPECT_EQ(OnDisk(4).FileOffset, 0);
        ASSERT_GT(Taken, 16);
        EXPECT_EQ(static_cast<std::int64_t>(Data.size()), Taken - 16 + WordIn(Data, Taken - 8));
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
    }
    EXPECT_TRUE(Finished) << Name;
  }
  // An append carries its stream in the same write, so no kill leaves a block of filler
  // alone; one that a writer killed between the two left in an older file is freed and
  // logged by the rebuild, never filed over the object's sound block.
  for (const char* Ext : {".VDB", ".VIL", ".VIX", ".VX0", ".log"}) Remove(Ext);
  OpenDb(Sharevault::DbCreate).reset();
  ASSERT_EQ(MakeRecords(2), (std::vector<std::int32_t>{2, 3}));
  const std::string Data = FileBytes(".VDB");
  const std::int64_t At = OnDisk(2).FileOffset;
  std::string Filler = Data.substr(static_cast<std::size_t>(At) - 16, WordIn(Data, At - 8));
  std::fill(Filler.begin() + 16, Filler.end(), 'A');
  PlatformTesting::WriteFileBytes(Path(".VDB"), Data + Filler);
  Remove(".VIX");
  auto Db = OpenAfterRebuild();
  EXPECT_EQ(ReadName(*Db, 2), "r0");
  EXPECT_EQ(ReadName(*Db, 3), "r1");
  EXPECT_NE(LogText().find("Not an Object "), std::string::npos) << LogText();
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

// A save killed at each of its steps, in turn: killed before the step (a write not made), and
// killed in the middle of a write that spans pages, which the system leaves cut at a page
// boundary. Whatever step the kill hits, the object then reads as its old version or as its
// new one, whole, and so it does after a rebuild of the prime index. The cases: a stream of
// several pages saved at the same size, and one that grows into a larger block.
TEST_F(KilledWriterTest, ASaveKilledAtAnyStepLeavesTheOldVersionOrTheNew) {
  struct TCase {
    const char* Name;
    std::size_t OldSize;
    std::size_t NewSize;
  } Cases[] = {{"same size", 9000, 9000}, {"grown", 2500, 9000}};
  const std::vector<const char*> Files = {".VDB", ".VIX", ".VIL"};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".vbx", ".log"}) std::remove(Path(Ext).c_str());
    OpenDb(Sharevault::DbCreate).reset();
    const std::string Old(Case.OldSize, 'o');
    const std::string New(Case.NewSize, 'n');
    std::int32_t N = 0;
    {
      auto Db = OpenDb(DbOpenReadWrite);
      AddRecord(*Db, "before", 0);
      N = AddRecord(*Db, Old.c_str(), 1);
      AddRecord(*Db, "after", 2);
    }
    std::vector<std::string> Saved;
    for (const char* Ext : Files) Saved.push_back(FileBytes(Ext));
    const auto Restore = [&] {
      for (std::size_t I = 0; I < Files.size(); ++I) {
        PlatformTesting::WriteFileBytes(Path(Files[I]), Saved[I]);
      }
      std::remove(Path(".vbx").c_str());
    };
    // The save, in a process armed to die at step At (0: only counting, the count left in a
    // file).
    const auto SaveKilledAt = [&](std::uint64_t At, bool PageCut) {
      PlatformTesting::TChildProcess Writer([&](PlatformTesting::TChildProcess&) {
        auto Db = OpenDb(DbOpenReadWrite);
        TTestRecord* Record = ReadRecord(*Db, N);
        if (Record == nullptr) return 2;
        Record->Name = AnsiString(New.c_str());
        Platform::ArmKillPoint(At, false, PageCut);
        if (!Db->WriteIndexedObject(Record)) return 3;
        PlatformTesting::WriteFileBytes(Path(".steps"), std::to_string(Platform::KillPointSteps()));
        return 0;
      });
      return Writer.Wait();
    };
    Restore();
    ASSERT_EQ(SaveKilledAt(0, false), 0);
    const std::uint64_t Steps = std::stoull(FileBytes(".steps"));
    ASSERT_GT(Steps, 5u);
    for (const bool PageCut : {false, true}) {
      for (std::uint64_t At = 1; At <= Steps; ++At) {
        SCOPED_TRACE(std::string(PageCut ? "cut at a page boundary" : "killed") + " at step " +
                     std::to_string(At) + " of " + std::to_string(Steps));
        Restore();
        ASSERT_EQ(SaveKilledAt(At, PageCut), KilledBySigkill);
        std::string Read;
        {
          auto Db = OpenDb(DbOpenReadWrite);
          Read = ReadName(*Db, N);
          EXPECT_TRUE(Read == Old || Read == New) << Read.substr(0, 40);
          Db->ForceIndexRebuild();
        }
        // The open that rebuilds reports a block it dropped (a second copy of the object the
        // kill left); the next open finds the rebuilt index in place.
        try {
          OpenDb(DbOpenReadWrite);
        } catch (const Platform::Exception& E) {
          EXPECT_EQ(E.Message().rfind("There were errors in recovered indexs::", 0), 0u)
              << E.Message();
        }
        auto Rebuilt = OpenDb(DbOpenReadWrite);
        const std::string AfterRebuild = ReadName(*Rebuilt, N);
        EXPECT_TRUE(AfterRebuild == Old || AfterRebuild == New) << AfterRebuild.substr(0, 40);
        EXPECT_EQ(ReadName(*Rebuilt, N - 1), "before");
        EXPECT_EQ(ReadName(*Rebuilt, N + 1), "after");
      }
    }
  }
}

// A block freed by one object and claimed by another: a new object, or an object that grows
// into the freed block's size. The save is killed at each of its steps, and the prime index is
// then deleted outright, so that the rebuild has only the blocks to go by. Whatever the step,
// no object reads as the freed block's last owner: the saver reads as its old version (or as
// nothing, for the new object) or as its new one, and the object that left the block as the
// version it moved with.
TEST_F(KilledWriterTest, ARebuildWithoutThePrimeIndexNeverFilesAFreedBlocksOldStream) {
  const std::string Left(150, 'a');  // the stream the freed block keeps: a 300-byte block's
  const std::string Moved(500, 'm');
  const std::string Claimer(160, 'c');
  const std::vector<const char*> Files = {".VDB", ".VIX", ".VIL"};
  struct TCase {
    const char* Name;
    bool NewObject;
  } Cases[] = {{"a new object", true}, {"an object grown into the freed size", false}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".vbx", ".log"}) Remove(Ext);
    OpenDb(Sharevault::DbCreate).reset();
    std::int32_t A = 0;
    std::int32_t B = 0;
    std::int64_t Freed = 0;
    {
      auto Db = OpenDb(DbOpenReadWrite);
      A = AddRecord(*Db, Left.c_str(), 1);
      B = AddRecord(*Db, "b", 2);
      AddRecord(*Db, "after", 3);
      Freed = OnDisk(A).FileOffset;
      TTestRecord* Record = ReadRecord(*Db, A);
      Record->Name = AnsiString(Moved.c_str());
      ASSERT_TRUE(Db->WriteIndexedObject(Record));
    }
    ASSERT_NE(OnDisk(A).FileOffset, Freed);
    ASSERT_EQ(WordIn(FileBytes(".VDB"), Freed - 4), 0U);
    const std::int32_t Saver = Case.NewObject ? B + 2 : B;
    const std::string Before = Case.NewObject ? "(none)" : "b";
    std::vector<std::string> Saved;
    for (const char* Ext : Files) Saved.push_back(FileBytes(Ext));
    const auto Restore = [&] {
      for (std::size_t I = 0; I < Files.size(); ++I) {
        PlatformTesting::WriteFileBytes(Path(Files[I]), Saved[I]);
      }
    };
    const auto SaveKilledAt = [&](std::uint64_t At, bool PageCut) {
      PlatformTesting::TChildProcess Writer([&](PlatformTesting::TChildProcess&) {
        auto Db = OpenDb(DbOpenReadWrite);
        Platform::ArmKillPoint(At, false, PageCut);
        if (Case.NewObject) {
          if (AddRecord(*Db, Claimer.c_str(), 4) != Saver) return 2;
        } else {
          TTestRecord* Record = ReadRecord(*Db, B);
          if (Record == nullptr) return 2;
          Record->Name = AnsiString(Claimer.c_str());
          if (!Db->WriteIndexedObject(Record)) return 3;
        }
        PlatformTesting::WriteFileBytes(Path(".steps"), std::to_string(Platform::KillPointSteps()));
        return 0;
      });
      return Writer.Wait();
    };
    Restore();
    ASSERT_EQ(SaveKilledAt(0, false), 0);
    // The save took the freed block.
    ASSERT_EQ(OnDisk(Saver).FileOffset, Freed);
    const std::uint64_t Steps = std::stoull(FileBytes(".steps"));
    for (const bool PageCut : {false, true}) {
      for (std::uint64_t At = 1; At <= Steps; ++At) {
        SCOPED_TRACE(std::string(PageCut ? "cut at a page boundary" : "killed") + " at step " +
                     std::to_string(At) + " of " + std::to_string(Steps));
        Restore();
        ASSERT_EQ(SaveKilledAt(At, PageCut), KilledBySigkill);
        Remove(".VIX");
        auto Db = OpenAfterRebuild();
        const std::string Read = ReadName(*Db, Saver);
        EXPECT_TRUE(Read == Before || Read == Claimer) << Read.substr(0, 40);
        EXPECT_EQ(ReadName(*Db, A), Moved);
        for (std::int32_t N = 1; N <= Db->TotalObjectsInDb(); ++N) {
          EXPECT_FALSE(ReadName(*Db, N) == Left) << "object " << N << " reads as the freed block's";
        }
      }
    }
  }
}

// A save that moves an object to another block of its size (a stream of several pages), into
// a block earlier in the file than the one it leaves, killed at each of its steps. Another
// process then saves the object if it can, and the prime index is deleted outright. A kill
// between the record's switch and the release of the block left behind leaves two blocks of
// the object that only their order tells apart; the record stays locked by the dead writer
// until then, so the other process's save is refused and the rebuild meets the two versions
// of the killed save only, never the left block beside a later save it would be taken over.
TEST_F(KilledWriterTest, ABlockAKilledMoveLeavesBehindNeverHidesALaterSave) {
  const std::string Old(9000, 'o');
  const std::string New(9000, 'n');
  std::int32_t N = 0;
  std::int64_t Freed = 0;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    const std::int32_t Gone = AddRecord(*Db, std::string(9000, 'g').c_str(), 0);
    N = AddRecord(*Db, Old.c_str(), 1);
    AddRecord(*Db, "after", 2);
    Freed = OnDisk(Gone).FileOffset;
    ASSERT_TRUE(Db->DeleteObject(Gone));
  }
  ASSERT_LT(Freed, OnDisk(N).FileOffset);
  const std::vector<const char*> Files = {".VDB", ".VIX", ".VIL"};
  std::vector<std::string> Saved;
  for (const char* Ext : Files) Saved.push_back(FileBytes(Ext));
  const auto Restore = [&] {
    for (std::size_t I = 0; I < Files.size(); ++I) {
      PlatformTesting::WriteFileBytes(Path(Files[I]), Saved[I]);
    }
  };
  const auto MoveKilledAt = [&](std::uint64_t At) {
    PlatformTesting::TChildProcess Writer([&](PlatformTesting::TChildProcess&) {
      auto Db = OpenDb(DbOpenReadWrite);
      TTestRecord* Record = ReadRecord(*Db, N);
      if (Record == nullptr) return 2;
      Record->Name = AnsiString(New.c_str());
      Platform::ArmKillPoint(At, false);
      if (!Db->WriteIndexedObject(Record)) return 3;
      PlatformTesting::WriteFileBytes(Path(".steps"), std::to_string(Platform::KillPointSteps()));
      return 0;
    });
    return Writer.Wait();
  };
  Restore();
  ASSERT_EQ(MoveKilledAt(0), 0);
  ASSERT_EQ(OnDisk(N).FileOffset, Freed);
  const std::uint64_t Steps = std::stoull(FileBytes(".steps"));
  for (std::uint64_t At = 1; At <= Steps; ++At) {
    SCOPED_TRACE("killed at step " + std::to_string(At) + " of " + std::to_string(Steps));
    Restore();
    ASSERT_EQ(MoveKilledAt(At), KilledBySigkill);
    bool Later = false;
    {
      auto Db = OpenDb(DbOpenReadWrite);
      TTestRecord* Record = ReadRecord(*Db, N);
      ASSERT_NE(Record, nullptr);
      Record->Name = "later";
      Later = Db->WriteIndexedObject(Record);
    }
    Remove(".VIX");
    auto Db = OpenAfterRebuild();
    const std::string Read = ReadName(*Db, N);
    if (Later) {
      EXPECT_TRUE(Read == "later") << Read.substr(0, 40);
    } else {
      EXPECT_TRUE(Read == Old || Read == New) << Read.substr(0, 40);
    }
  }
}

}  // namespace
}  // namespace SharevaultTesting
