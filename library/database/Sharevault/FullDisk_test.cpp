// A database on a disk that fills up: a save that finds no room fails and leaves the files as
// they were, the prime index is never lost, and what is saved once room returns stays, also
// through a rebuild of the prime index. The disk is a real one, a small tmpfs of the test's
// own; where the system does not let the test mount one, the tests are skipped.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/SmallDisk.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace SharevaultTesting {
namespace {

using Sharevault::DbOpenReadWrite;

// 1 MiB: a few hundred objects fill it, and the filler takes the rest.
constexpr std::int64_t DiskSize = 1 << 20;

class FullDisk : public DbFilesTest {
 protected:
  void SetUp() override {
    Disk = std::make_unique<PlatformTesting::TSmallDisk>(Dir.Path(), DiskSize);
    DbFilesTest::SetUp();
    if (!Disk->Mounted()) GTEST_SKIP() << "no tmpfs of the test's own (" << Disk->Why() << ")";
  }
  void TearDown() override {
    DbFilesTest::TearDown();
    Disk.reset();
  }

  // Stores a new record; its number, or 0 when the save failed (raised or answered False).
  static std::int32_t TryAdd(TKVMultiUserDBObjectFile& Db, const std::string& Name) {
    auto Record = std::make_unique<TTestRecord>(nullptr, nullptr);
    Record->Name = AnsiString(Name.c_str());
    bool Stored = false;
    try {
      Stored = Db.WriteIndexedObject(Record.get());
    } catch (const Platform::Exception&) {
    }
    // Once it has a number its index object holds it.
    TTestRecord* Held = Record->IndexObj() != nullptr ? Record.release() : Record.get();
    return Stored ? Held->index() : 0;
  }
  // The database opened again after a rebuild of its prime index from the data file.
  std::unique_ptr<TKVMultiUserDBObjectFile> Rebuilt() {
    OpenDb(DbOpenReadWrite)->ForceIndexRebuild();
    try {
      OpenDb(DbOpenReadWrite);  // rebuilds; reports what it dropped on the way
    } catch (const Platform::Exception&) {
    }
    return OpenDb(DbOpenReadWrite);
  }

  std::unique_ptr<PlatformTesting::TSmallDisk> Disk;
};

// New objects until the disk is full: each save either stays, or fails leaving the data file
// as it was (nothing of a block at its end) and every record before it as it was. A grow that
// finds no room fails and keeps the old version. Once room returns, a new save stays, and a
// rebuild from the data file keeps every save that was confirmed.
TEST_F(FullDisk, ASaveThatFindsNoRoomFailsAndLeavesTheFilesAsTheyWere) {
  const std::vector<std::int32_t> Existing = MakeRecords(2);
  auto Db = OpenDb(DbOpenReadWrite);
  Disk->Fill();
  struct TSaved {
    std::int32_t N;
    std::string Name;
  };
  std::vector<TSaved> Saved;
  int Failed = 0;
  for (int I = 0; I < 400 && Failed < 3; ++I) {
    const std::string Name = "n" + std::to_string(I) + std::string(2000, 'x');
    const std::string Data = FileBytes(".VDB");
    const std::string Index = FileBytes(".VIX");
    if (const std::int32_t N = TryAdd(*Db, Name)) {
      Saved.push_back({N, Name});
      continue;
    }
    ++Failed;
    SCOPED_TRACE("failed save " + std::to_string(Failed));
    EXPECT_EQ(FileBytes(".VDB"), Data);
    // The objects' records as they were (object 1, the control object, records who held
    // the register lock); a number may have been given out, its record naming no block.
    const std::string After = FileBytes(".VIX");
    EXPECT_EQ(After.substr(48, Index.size() - 48), Index.substr(48));
    EXPECT_EQ(After.size() % 24, 0u);
    for (std::size_t At = Index.size(); At < After.size(); At += 24) {
      EXPECT_EQ(After.substr(At, 8), std::string(8, '\0'));
    }
  }
  ASSERT_GT(Failed, 0) << "the disk never filled";
  TTestRecord* Grown = ReadRecord(*Db, Existing[0]);
  ASSERT_NE(Grown, nullptr);
  Grown->Name = AnsiString(std::string(5000, 'g').c_str());
  bool GrowStored = true;
  try {
    GrowStored = Grown->SaveToDb();
  } catch (const Platform::Exception&) {
    GrowStored = false;
  }
  EXPECT_FALSE(GrowStored);
  EXPECT_TRUE(Exists(".VIX"));

  Disk->Free();
  const std::string Later = "after room returned";
  const std::int32_t LaterN = TryAdd(*Db, Later);
  ASSERT_NE(LaterN, 0);
  Saved.push_back({LaterN, Later});
  Db.reset();

  for (const bool Rebuild : {false, true}) {
    SCOPED_TRACE(Rebuild ? "after a rebuild" : "as saved");
    auto Check = Rebuild ? Rebuilt() : OpenDb(DbOpenReadWrite);
    EXPECT_EQ(ReadName(*Check, Existing[0]), "r0");
    EXPECT_EQ(ReadName(*Check, Existing[1]), "r1");
    for (const TSaved& S : Saved) EXPECT_EQ(ReadName(*Check, S.N), S.Name) << S.N;
  }
}

// A bulk update on a disk that fills: a save that finds no room fails, and every object the
// bulk update saved before stays through its end, whether the end could write what it had to
// (the records go into the prime index ahead of their blocks) or failed and set the prime
// index aside (never deleted) for the next opening to rebuild; and so it does through a
// rebuild from the data file.
TEST_F(FullDisk, ABulkUpdateOnADiskThatFillsKeepsEveryObjectItSaved) {
  MakeRecords(1);
  std::vector<std::pair<std::int32_t, std::string>> Saved;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    ASSERT_TRUE(Db->StartBulkUpDate());
    Disk->Fill();
    Disk->Free(64 * 1024);
    int Failed = 0;
    for (int I = 0; I < 400 && Failed < 3; ++I) {
      const std::string Name = "b" + std::to_string(I) + std::string(2000, 'x');
      if (const std::int32_t N = TryAdd(*Db, Name)) {
        Saved.push_back({N, Name});
      } else {
        ++Failed;
      }
    }
    ASSERT_GT(Failed, 0) << "the disk never filled";
    ASSERT_FALSE(Saved.empty());
    if (!Db->EndBulkUpDate()) {
      EXPECT_FALSE(Exists(".VIX"));
      EXPECT_TRUE(Exists(".vbx"));
      EXPECT_NE(LogText().find("Set Aside as"), std::string::npos) << LogText();
    }
  }
  Disk->Free();
  try {
    OpenDb(DbOpenReadWrite);  // rebuilds a prime index set aside
  } catch (const Platform::Exception&) {
  }
  for (const bool Rebuild : {false, true}) {
    SCOPED_TRACE(Rebuild ? "after a rebuild" : "as saved");
    auto Check = Rebuild ? Rebuilt() : OpenDb(DbOpenReadWrite);
    EXPECT_EQ(ReadName(*Check, 2), "r0");
    for (const auto& [N, Name] : Saved) EXPECT_EQ(ReadName(*Check, N), Name) << N;
  }
}

}  // namespace
}  // namespace SharevaultTesting
