// A block a move or a delete leaves behind still carries the object's number until it is
// freed, and a rebuild from the blocks alone (the prime index lost) tells two blocks of one
// number apart only by their sizes and places. So no such block may outlast the move beside a
// later confirmed save: a save holds the block it leaves (waiting out its readers) before its
// record names the new one and frees it before the record is unlocked, a move that cannot hold
// it fails, and the forced release of a dead writer's lock frees every block of the object but
// the one its record names.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/KillPoint.h"
#include "Platform/RangeLock.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/SoakTestSupport.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace SharevaultTesting {
namespace {

using Sharevault::DbOpenReadWrite;

class LeftBlockTest : public DbFilesTest {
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
  // The name of object N (its first 12 bytes) as each rebuild from the blocks alone files it:
  // with the prime index deleted outright, and with its record lost (zeroed) before a forced
  // rebuild, whose copy of the prime index then names no block for it either. The files are
  // put back between.
  std::vector<std::string> NamesAfterEachRebuild(std::int32_t N) {
    const std::vector<const char*> Files = {".VDB", ".VIX", ".VIL"};
    std::vector<std::string> Images;
    for (const char* Ext : Files) Images.push_back(FileBytes(Ext));
    std::vector<std::string> Names;
    Remove(".VIX");
    Names.push_back(ReadName(*OpenAfterRebuild(), N).substr(0, 12));
    for (std::size_t I = 0; I < Files.size(); ++I) {
      PlatformTesting::WriteFileBytes(Path(Files[I]), Images[I]);
    }
    std::remove(Path(".vbx").c_str());
    PatchBytes(".VIX", static_cast<std::int64_t>(N) * 24, std::string(24, '\0'));
    OpenDb(DbOpenReadWrite)->ForceIndexRebuild();
    Names.push_back(ReadName(*OpenAfterRebuild(), N).substr(0, 12));
    return Names;
  }
};

// A move killed at each of its steps, with the dead writer's lock then forced away
// (ForceLockReleaseIn) and the object saved again by another process, confirmed. Each rebuild
// that has only the blocks to go by (the prime index deleted outright; the object's record
// lost, zeroed, before a forced rebuild) files that later save: the forced release freed every
// block of the object but the one its record names, so no block the move left behind is there
// to be taken over it. The moves: a shrink into a smaller block (the block left is the larger),
// a move into an earlier block of the same size (the block left lies later), and the shrink
// inside a bulk update, killed in its end as well.
TEST_F(LeftBlockTest, AForcedReleaseAfterAKilledMoveLetsEveryRebuildKeepTheLaterSave) {
  struct TCase {
    const char* Name;
    std::size_t OldSize;
    std::size_t NewSize;
    bool Bulk;
  } Cases[] = {{"shrink", 900, 40, false},
               {"same size into an earlier block", 9000, 9000, false},
               {"shrink in a bulk update", 900, 40, true}};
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
      const std::int32_t Gone = AddRecord(*Db, std::string(Case.OldSize, 'g').c_str(), 0);
      N = AddRecord(*Db, Old.c_str(), 1);
      AddRecord(*Db, "after", 2);
      // A free block of the object's size before it, for the move of the same size.
      ASSERT_TRUE(Db->DeleteObject(Gone));
    }
    std::vector<std::string> Saved;
    for (const char* Ext : Files) Saved.push_back(FileBytes(Ext));
    const auto Restore = [&](const std::vector<std::string>& Images) {
      for (std::size_t I = 0; I < Files.size(); ++I) {
        PlatformTesting::WriteFileBytes(Path(Files[I]), Images[I]);
      }
      std::remove(Path(".vbx").c_str());
    };
    const auto MoveKilledAt = [&](std::uint64_t At) {
      PlatformTesting::TChildProcess Writer([&](PlatformTesting::TChildProcess&) {
        auto Db = OpenDb(DbOpenReadWrite);
        Platform::ArmKillPoint(At, false);
        if (Case.Bulk && !Db->StartBulkUpDate()) return 4;
        TTestRecord* Record = ReadRecord(*Db, N);
        if (Record == nullptr) return 2;
        Record->Name = AnsiString(New.c_str());
        if (!Record->IndexObj()->SaveAndAllowCompressFileSpace()) return 3;
        if (Case.Bulk && !Db->EndBulkUpDate()) return 5;
        PlatformTesting::WriteFileBytes(Path(".steps"), std::to_string(Platform::KillPointSteps()));
        return 0;
      });
      return Writer.Wait();
    };
    Restore(Saved);
    ASSERT_EQ(MoveKilledAt(0), 0);
    ASSERT_NE(
        OnDisk(N).FileOffset,
        Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Saved[1].data()) + 24 * N)
            .FileOffset);
    const std::uint64_t Steps = std::stoull(FileBytes(".steps"));
    for (std::uint64_t At = 1; At <= Steps; ++At) {
      SCOPED_TRACE("killed at step " + std::to_string(At) + " of " + std::to_string(Steps));
      Restore(Saved);
      ASSERT_EQ(MoveKilledAt(At), KilledBySigkill);
      {
        auto Db = OpenDb(DbOpenReadWrite);
        Db->ForceLockReleaseIn(Db->IndexObjByRefNo(N), 0);
        TTestRecord* Record = ReadRecord(*Db, N);
        ASSERT_NE(Record, nullptr);
        Record->Name = "later";
        ASSERT_TRUE(Db->WriteIndexedObject(Record));
      }
      EXPECT_EQ(NamesAfterEachRebuild(N), std::vector<std::string>(2, "later"));
    }
  }
}

// The same without a kill: another process holds the block the move leaves (a reader's shared
// range lock) while the move runs. A reader that lets go while the move waits for it: the move
// is done and the block it left freed. One that holds on past the wait: the move fails and the
// object stays in its block, whole. Either way a later save, confirmed, is what each rebuild
// from the blocks alone files.
TEST_F(LeftBlockTest, AMoveWaitsOutAReaderOfTheBlockItLeavesOrFails) {
  for (const bool LetsGo : {true, false}) {
    SCOPED_TRACE(LetsGo ? "the reader lets go" : "the reader holds on");
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".vbx", ".log"}) std::remove(Path(Ext).c_str());
    OpenDb(Sharevault::DbCreate).reset();
    const std::string Old(900, 'o');
    auto Db = OpenDb(DbOpenReadWrite);
    const std::int32_t N = AddRecord(*Db, Old.c_str(), 1);
    const std::int64_t Left = OnDisk(N).FileOffset;
    PlatformTesting::TChildProcess Reader([&](PlatformTesting::TChildProcess& Self) {
      Platform::TFileStream Data(PlatformFileName(Path(".VDB")),
                                 Platform::fmOpenRead | Platform::fmShareDenyNone);
      if (!Platform::TryLockRangeShared(Data.Handle(), static_cast<std::uint64_t>(Left - 16), 1016))
        return 1;
      Self.Signal();
      Self.WaitForParent();
      Platform::UnlockRange(Data.Handle(), static_cast<std::uint64_t>(Left - 16), 1016);
      Self.Signal();
      Self.WaitForParent();
      return 0;
    });
    Reader.WaitForSignal();
    // The move's pauses: the first one lets the reader go (when it is to).
    bool Asked = false;
    Platform::SetDelay([&](std::int64_t) {
      if (!LetsGo || Asked) return;
      Asked = true;
      Reader.Release();
      Reader.WaitForSignal();
    });
    TTestRecord* Record = ReadRecord(*Db, N);
    Record->Name = "shrunk";
    bool Moved = false;
    const std::string Raised =
        MessageOf([&] { Moved = Record->IndexObj()->SaveAndAllowCompressFileSpace(); });
    Platform::SetDelay([](std::int64_t) {});
    if (LetsGo) {
      EXPECT_TRUE(Moved) << Raised;
      EXPECT_NE(OnDisk(N).FileOffset, Left);
      EXPECT_EQ(WordIn(FileBytes(".VDB"), Left - 4), 0u);
    } else {
      EXPECT_FALSE(Moved);
      EXPECT_NE(Raised.find("Unable to lock in ReleaseFileSpace"), std::string::npos) << Raised;
      EXPECT_EQ(OnDisk(N).FileOffset, Left);
      EXPECT_EQ(OnDisk(N).LockID, 0u);
      Reader.Release();
      Reader.WaitForSignal();
    }
    Db.reset();
    {
      auto Other = OpenDb(DbOpenReadWrite);
      EXPECT_EQ(ReadName(*Other, N), LetsGo ? std::string("shrunk") : Old);
      TTestRecord* Again = ReadRecord(*Other, N);
      Again->Name = "later";
      ASSERT_TRUE(Other->WriteIndexedObject(Again));
    }
    Reader.Release();
    EXPECT_EQ(Reader.Wait(), 0);
    EXPECT_EQ(NamesAfterEachRebuild(N), std::vector<std::string>(2, "later"));
  }
}

}  // namespace
}  // namespace SharevaultTesting
