// Snapshots and backups of a local database: names, folders, copies that never overwrite or
// point past the data file, deletion, and backups that replace their old copies only whole.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/FileServices.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using SharevaultTesting::NewIndex;
using SharevaultTesting::S;
using SharevaultTesting::Save;
using SharevaultTesting::WordIn;

// Runs snapshots and backups on real files in the test's own directory and judges them from
// outside: by returned text, the names in each folder, byte comparison with the source files, and
// the log. The fixture pins the clock, so each generated name carries the stamp 20240303_090507
// and can be written out in full. One test lets a child process append during the snapshot and
// then decodes the copied index record by record against the copied data.
class SnapshotTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    // Time stands still for the whole test, so two snapshots taken in a row get the same stamp and
    // collide; the refusal check below depends on it.
    Platform::SetClock(
        [] { return Platform::EncodeDate(2024, 3, 3) + Platform::EncodeTime(9, 5, 7, 0); });
  }
  void TearDown() override {
    // The clock is process-wide, so the fixed one must go before another test runs.
    Platform::SetClock(nullptr);
    SharevaultTest::TearDown();
  }
  static bool Exists(const std::string& Name) {
    return Platform::FileExists(Platform::Utf8ToUnicode(Name));
  }
  // Returns bare names in the order FindFiles yields them. Callers compare whole vectors, so a
  // stray or leftover file fails them as surely as a missing one.
  static std::vector<std::string> NamesIn(const std::string& Folder) {
    std::vector<std::string> Names;
    for (const Platform::TFileEntry& Entry :
         Platform::FindFiles(Platform::Utf8ToUnicode(Folder + "/*"))) {
      Names.push_back(Platform::UnicodeToUtf8(Entry.Name));
    }
    return Names;
  }
};

TEST_F(SnapshotTest, ASnapshotIsNamedByItsStartAndCopiesTheThreeFilesDatedToIt) {
  auto Db = OpenDb(DbCreate, "Stock");
  Save(*Db, NewIndex(*Db), "some object data");
  AnsiString Name;
  // An empty result means success. Name goes in empty to ask for a generated name and comes back
  // as the full path of the .VDB copy.
  EXPECT_EQ(S(Db->MakeSnapShotOfDb(".\\Snaps", Name)), "");
  const std::string Folder = Dir.File("Snaps");
  EXPECT_EQ(S(Name), Folder + "/SNP20240303_090507_Stock.VDB");
  EXPECT_EQ(NamesIn(Folder), (std::vector<std::string>{"SNP20240303_090507_Stock.VDB",
                                                       "SNP20240303_090507_Stock.VIL",
                                                       "SNP20240303_090507_Stock.VIP"}));
  EXPECT_EQ(ReadFileBytes(Folder + "/SNP20240303_090507_Stock.VDB"),
            ReadFileBytes(Base("Stock") + ".VDB"));
  EXPECT_EQ(ReadFileBytes(Folder + "/SNP20240303_090507_Stock.VIL"),
            ReadFileBytes(Base("Stock") + ".VIL"));
  // The index is the one file whose extension changes, from .VIX to .VIP, so it cannot share a
  // loop over equal extensions.
  EXPECT_EQ(ReadFileBytes(Folder + "/SNP20240303_090507_Stock.VIP"),
            ReadFileBytes(Base("Stock") + ".VIX"));
  const std::int64_t Start = Platform::DateTimeToFileDate(Platform::Now());
  for (const char* Ext : {".VDB", ".VIL", ".VIP"}) {
    EXPECT_EQ(
        Platform::FileAge(Platform::Utf8ToUnicode(Folder + "/SNP20240303_090507_Stock" + Ext)),
        Start);
  }
  EXPECT_NE(ReadFileBytes(Base("Stock") + ".log").find("ASnapName::" + S(Name)), std::string::npos);

  // A second snapshot in the same second would overwrite the first: it is refused, and the
  // first stays whole.
  AnsiString Again;
  const std::string Refused = S(Db->MakeSnapShotOfDb("./Snaps", Again));
  // rfind from position 0 is a starts-with test: the error text after the last "::" is left open.
  // The .VIP copy is the one that reports the collision.
  EXPECT_EQ(
      Refused.rfind(
          "Snap Shot Error::Backup Copy Failed " + Folder + "/SNP20240303_090507_Stock.VIP::", 0),
      0u);
  // The name is filled in even when the snapshot is refused.
  EXPECT_EQ(S(Again), S(Name));
  EXPECT_EQ(ReadFileBytes(Folder + "/SNP20240303_090507_Stock.VDB"),
            ReadFileBytes(Base("Stock") + ".VDB"));
  // The register lock was given back: the list can be locked again.
  std::unique_ptr<Platform::TStream> Lock;
  EXPECT_TRUE(Db->LoadRegisterList(Lock, true));
  Db->BuildNewLockFile(Lock);
}

TEST_F(SnapshotTest, AGivenNameGoesIntoTheGivenFolderOrItsOwn) {
  auto Db = OpenDb(DbCreate, "Stock");
  // With no folder given, the path inside the name decides. Kept does not exist yet, so the
  // snapshot has to create it.
  AnsiString Name(Dir.File("Kept/Copy.VDB").c_str());
  EXPECT_EQ(S(Db->MakeSnapShotOfDb("", Name)), "");
  EXPECT_EQ(S(Name), Dir.File("Kept/Copy.VDB"));
  EXPECT_EQ(NamesIn(Dir.File("Kept")),
            (std::vector<std::string>{"Copy.VDB", "Copy.VIL", "Copy.VIP"}));

  // A given folder wins: "elsewhere/" is dropped and only Second.VDB is kept, below two folder
  // levels that are both new.
  AnsiString Other("elsewhere/Second.VDB");
  EXPECT_EQ(S(Db->MakeSnapShotOfDb(AnsiString(Dir.File("Deep/er").c_str()), Other)), "");
  EXPECT_EQ(S(Other), Dir.File("Deep/er/Second.VDB"));
  EXPECT_TRUE(Exists(Dir.File("Deep/er/Second.VIP")));
}

TEST_F(SnapshotTest, DeleteSnapShotFilesRemovesThisDatabasesSnapshotsOnly) {
  auto Db = OpenDb(DbCreate, "Stock");
  AnsiString Name;
  ASSERT_EQ(S(Db->MakeSnapShotOfDb(".\\SnapBeforeEncrption", Name)), "");
  AnsiString Named;
  ASSERT_EQ(S(Db->MakeSnapShotOfDb(".\\Snaps", Named)), "");
  // Neither file may be deleted: one has the same stamp but another database's name, the other is
  // no snapshot at all.
  PlatformTesting::WriteFileBytes(Dir.File("Snaps/SNP20240303_090507_Other.VDB"), "x");
  PlatformTesting::WriteFileBytes(Dir.File("Snaps/notes.txt"), "x");

  EXPECT_EQ(S(Db->DeleteSnapShotFiles(AnsiString(Dir.File("Snaps").c_str()))), "");
  EXPECT_EQ(NamesIn(Dir.File("Snaps")),
            (std::vector<std::string>{"SNP20240303_090507_Other.VDB", "notes.txt"}));
  EXPECT_EQ(NamesIn(Dir.File("SnapBeforeEncrption")).size(), 3u);
  // An empty folder argument clears SnapBeforeEncrption, so the first snapshot above must use
  // exactly that spelling.
  EXPECT_EQ(S(Db->DeleteSnapShotFiles("")), "");
  EXPECT_TRUE(NamesIn(Dir.File("SnapBeforeEncrption")).empty());

  const std::string Missing = Dir.File("NoSuchFolder");
  EXPECT_EQ(S(Db->DeleteSnapShotFiles(AnsiString(Missing.c_str()))),
            "Snap Shot Delete Error::" + Missing + " Directory does not exist");
}

TEST_F(SnapshotTest, ASnapshotTakenWhileAnotherProcessAppendsPointsOnlyInsideItsDataFile) {
  // Creates the files and closes them again, so that each process opens the database for itself.
  OpenDb(DbCreate, "Stock").reset();
  // Both processes take the register lock in turn: its retries wait for real here.
  Platform::SetDelay(nullptr);
  // The other process appends objects of many sizes until the snapshot is done.
  TChildProcess Appender([this](TChildProcess& Self) {
    auto Db = OpenDb(DbOpenReadWrite, "Stock");
    for (int I = 0; I < 400; ++I) {
      // Sizes run from 20 to at most 2919 bytes and jump about: I = 1 gives 117, I = 29 gives
      // 2833, I = 30 wraps round to 30.
      Save(*Db, NewIndex(*Db), std::string(static_cast<std::size_t>(20 + (I * 97) % 2900), 'o'));
      // By now 21 objects are saved, which is why more than 20 records can be expected in the
      // copy, and many saves are still to come.
      if (I == 20) Self.Signal();
    }
    Self.WaitForParent();
    return 0;
  });
  Appender.WaitForSignal();
  auto Db = OpenDb(DbOpenReadWrite, "Stock");
  AnsiString Name;
  // The result is checked only after the child is released and has ended; a failing ASSERT here
  // would return with the child still waiting.
  const std::string Result = S(Db->MakeSnapShotOfDb(".\\Snaps", Name));
  Appender.Release();
  ASSERT_EQ(Appender.Wait(), 0);
  ASSERT_EQ(Result, "");

  const std::string Data = ReadFileBytes(Dir.File("Snaps/SNP20240303_090507_Stock.VDB"));
  const std::string Index = ReadFileBytes(Dir.File("Snaps/SNP20240303_090507_Stock.VIP"));
  // A remainder would mean the index was copied in the middle of a record.
  ASSERT_EQ(Index.size() % RObjRefSize, 0u);
  const std::size_t Records = Index.size() / RObjRefSize;
  EXPECT_GT(Records, 20u);
  for (std::size_t N = 1; N < Records; ++N) {
    const RObjRef Record =
        DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Index.data() + N * RObjRefSize));
    // Such a record points at no block: its object was deleted, or has a number but no saved data
    // yet.
    if (Record.FileOffset <= 0) continue;
    // No block may start within the first 8 bytes of the file. This is an ASSERT because the reads
    // below subtract from the offset.
    ASSERT_GE(Record.FileOffset, 8 + BlockHeaderSize) << N;
    const std::uint32_t Length = WordIn(Data, Record.FileOffset - 8);
    // Length counts from the start of the block header, so the last block may end exactly at the
    // end of the file.
    ASSERT_LE(static_cast<std::int64_t>(Record.FileOffset - BlockHeaderSize + Length),
              static_cast<std::int64_t>(Data.size()))
        << N;
    // The block carries its object's number; a record pointing at another object's block would
    // show here.
    EXPECT_EQ(WordIn(Data, Record.FileOffset - 4), N) << N;
  }
}

TEST_F(SnapshotTest, ABackupCopiesEveryFileAndReplacesOnlyWithWholeCopies) {
  auto Db = OpenDb(DbCreate, "Stock");
  Save(*Db, NewIndex(*Db), "first");
  Db->LogAMessage("a line");
  const std::string Folder = Dir.File("BackUp");
  std::vector<std::string> Listed;
  for (const AnsiString& Copy : Db->PackAllBackupFiles()) Listed.push_back(S(Copy));
  EXPECT_EQ(Listed,
            (std::vector<std::string>{Folder + "/BU-DB_Stock.VDB", Folder + "/BU-DB_Stock.VIL",
                                      Folder + "/BU-DB_Stock.VIX", Folder + "/BU-DB_Stock.log"}));
  EXPECT_EQ(NamesIn(Folder), (std::vector<std::string>{"BU-DB_Stock.VDB", "BU-DB_Stock.VIL",
                                                       "BU-DB_Stock.VIX", "BU-DB_Stock.log"}));
  // The log is left out because the database itself keeps writing to it.
  for (const char* Ext : {".VDB", ".VIL", ".VIX"}) {
    EXPECT_EQ(ReadFileBytes(Folder + "/BU-DB_Stock" + Ext), ReadFileBytes(Base("Stock") + Ext));
  }

  // The next backup replaces the copies; one that cannot be made keeps its old copy and is
  // left out of the list (here its temporary name is taken by a folder).
  const std::string OldData = ReadFileBytes(Folder + "/BU-DB_Stock.VDB");
  Save(*Db, NewIndex(*Db), "second");
  // The temporary name is the copy's name with "~" in front. Blocking it for .VDB alone lets the
  // other three files go through.
  std::filesystem::create_directory(Folder + "/~BU-DB_Stock.VDB");
  Listed.clear();
  for (const AnsiString& Copy : Db->PackAllBackupFiles()) Listed.push_back(S(Copy));
  EXPECT_EQ(Listed,
            (std::vector<std::string>{Folder + "/BU-DB_Stock.VIL", Folder + "/BU-DB_Stock.VIX",
                                      Folder + "/BU-DB_Stock.log"}));
  // The source has grown by "second" since OldData was read, so equality proves the old copy was
  // left alone.
  EXPECT_EQ(ReadFileBytes(Folder + "/BU-DB_Stock.VDB"), OldData);
  EXPECT_EQ(ReadFileBytes(Folder + "/BU-DB_Stock.VIX"), ReadFileBytes(Base("Stock") + ".VIX"));
  // The failed copy is reported in the log only; the call itself does not raise.
  EXPECT_NE(ReadFileBytes(Base("Stock") + ".log")
                .find("Backup Copy Failed " + Folder + "/BU-DB_Stock.VDB::"),
            std::string::npos);
}

TEST_F(SnapshotTest, ABackupOfADataFileAloneCopiesNothing) {
  auto Db = OpenDb(DbCreate, "Stock");
  // Logging moves away first, so that a later log line does not recreate Stock.log beside the data
  // file.
  Db->SetLogFileName(AnsiString(Dir.File("logs/Stock.log").c_str()));
  // Only the data file is left beside the open database.
  for (const char* Ext : {".VIL", ".VIX", ".log"}) std::filesystem::remove(Base("Stock") + Ext);
  EXPECT_TRUE(Db->PackAllBackupFiles().empty());
  // Checked besides the list, since a copy could be made without being listed.
  EXPECT_TRUE(NamesIn(Dir.File("BackUp")).empty());
}

}  // namespace
}  // namespace Sharevault
