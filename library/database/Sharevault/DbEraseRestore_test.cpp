// Erasing a database and restoring one from a backup copy: refused while another process has
// the database open, and never leaving a database half erased or half replaced.

#include "Sharevault/DbEraseRestore.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/CopyFileHook.h"
#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace SharevaultTesting {
namespace {

using PlatformTesting::TChildProcess;
using Sharevault::DbOpenReadWrite;
using Sharevault::EraseDb;
using Sharevault::RecoverFromBackup;

Platform::UnicodeString U(const std::string& Name) {
  return Sharevault::ToPlatformName(AnsiString(Name.c_str()));
}

class EraseRestoreTest : public StoredObjectTest {
 protected:
  void TearDown() override {
    Platform::SetCopyFileHook(nullptr);
    StoredObjectTest::TearDown();
  }
  std::string Path(const char* Ext, const std::string& Name = "db") const {
    return Base(Name) + Ext;
  }
  bool Exists(const std::string& Name) const { return Platform::FileExists(U(Name)); }
  // Every file in the scratch folder with its bytes, for "nothing changed" comparisons.
  std::vector<std::pair<std::string, std::string>> Folder() const {
    std::vector<std::pair<std::string, std::string>> Files;
    for (const Platform::TFileEntry& Entry : Platform::FindFiles(U(Dir.File("*")))) {
      const std::string Name = Platform::UnicodeToUtf8(Entry.Name);
      Files.emplace_back(Name, PlatformTesting::ReadFileBytes(Dir.File(Name)));
    }
    return Files;
  }
  // A child process that keeps the database Name open until released.
  TChildProcess HoldDbOpen(const std::string& Name = "db") const {
    const std::string DbBase = Base(Name);
    return TChildProcess([DbBase](TChildProcess& Child) {
      TKVMultiUserDBObjectFile Db;
      Db.Open(AnsiString(DbBase.c_str()), DbOpenReadWrite);
      Child.Signal();
      Child.WaitForParent();
      return 0;
    });
  }
  // A backup "bk" of the database as it is now (data and lock file only).
  void MakeBackup() const {
    PlatformTesting::WriteFileBytes(Path(".VDB", "bk"), FileBytes(".VDB"));
    PlatformTesting::WriteFileBytes(Path(".VIL", "bk"), FileBytes(".VIL"));
  }
  std::unique_ptr<TKVMultiUserDBObjectFile> Opener(const AnsiString& Name) const {
    auto Db = std::make_unique<TKVMultiUserDBObjectFile>();
    Db->Open(Name, DbOpenReadWrite);
    return Db;
  }
  Sharevault::TRecoverDbFunction OpenFn() const {
    return [this](const AnsiString& Name) { return Opener(Name); };
  }
};

TEST_F(EraseRestoreTest, EraseDeletesEveryFileOfTheDatabaseDataFileLast) {
  {
    auto Db = OpenDb(DbOpenReadWrite);
    AddRecord(*Db, "r", 1);
  }
  PlatformTesting::WriteFileBytes(Path(".VX0"), "index 0");
  PlatformTesting::WriteFileBytes(Path(".vxz"), "index Z, in small letters");
  PlatformTesting::WriteFileBytes(Path(".VDB", "other"), "another database");
  struct TCase {
    const char* What;
    std::string Name;
    bool Confirm;
  };
  const auto Before = Folder();
  for (const TCase& Case : std::vector<TCase>{
           {"not confirmed", Path(".VDB"), false},
           {"a folder that does not exist", Dir.File("none/db.VDB"), true},
       }) {
    SCOPED_TRACE(Case.What);
    EXPECT_FALSE(EraseDb(U(Case.Name), Case.Confirm));
    EXPECT_EQ(Folder(), Before);
  }
  // Any extension names the database.
  EXPECT_TRUE(EraseDb(U(Path(".log")), true));
  for (const char* Ext : {".VDB", ".VIX", ".VIL", ".VX0", ".vxz"}) EXPECT_FALSE(Exists(Path(Ext)));
  EXPECT_TRUE(Exists(Path(".VDB", "other")));
  // Nothing left to delete is no failure.
  EXPECT_TRUE(EraseDb(U(Path(".VDB")), true));
}

// Another process with the database open: nothing is deleted. Another process holding only
// the prime index: the data file stays, so the database still opens.
TEST_F(EraseRestoreTest, EraseIsRefusedWhileAnotherProcessUsesTheDatabase) {
  const auto Before = Folder();
  {
    TChildProcess Child = HoldDbOpen();
    Child.WaitForSignal();
    EXPECT_FALSE(EraseDb(U(Path(".VDB")), true));
    EXPECT_EQ(Folder(), Before);
    Child.Release();
    ASSERT_EQ(Child.Wait(), 0);
  }
  const std::string IndexName = Path(".VIX");
  TChildProcess Child([IndexName](TChildProcess& C) {
    Platform::TFileStream Held(U(IndexName), Platform::fmOpenRead | Platform::fmShareDenyNone);
    C.Signal();
    C.WaitForParent();
    return 0;
  });
  Child.WaitForSignal();
  PlatformTesting::WriteFileBytes(Path(".VX3"), "index 3");
  EXPECT_FALSE(EraseDb(U(Path(".VDB")), true));
  EXPECT_EQ(FileBytes(".VDB"), Before[0].second);
  EXPECT_TRUE(Exists(Path(".VIX")));
  Child.Release();
  ASSERT_EQ(Child.Wait(), 0);
  OpenDb(DbOpenReadWrite).reset();
  EXPECT_TRUE(EraseDb(U(Path(".VDB")), true));
}

// The backup's data and lock file replace the database's files; the restored database opens
// through the application's routine with its prime index rebuilt; the backup is not written,
// and nothing of the restore's own is left in the folder.
TEST_F(EraseRestoreTest, RestoreFromABackupOpensItThroughTheGivenRoutine) {
  std::int32_t Kept = 0;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    Kept = AddRecord(*Db, "in the backup", 1);
  }
  MakeBackup();
  const std::string BackupData = FileBytes(".VDB");
  std::int32_t Later = 0;
  auto Db = OpenDb(DbOpenReadWrite);
  Later = AddRecord(*Db, "after the backup", 2);
  PlatformTesting::WriteFileBytes(Path(".VX5"), "stale index");
  // A prime index set aside and a moved lock file speak for the current database: a rebuild of
  // the restored one would read the first as its own.
  PlatformTesting::WriteFileBytes(Path(".vbx"), "set-aside prime index");
  PlatformTesting::WriteFileBytes(Path("0.vib"), "moved lock file");
  const std::string Log = LogText();

  ASSERT_TRUE(RecoverFromBackup(AnsiString(Base("bk").c_str()), Db, OpenFn(), true));
  ASSERT_NE(Db, nullptr);
  EXPECT_TRUE(Db->Opened());
  EXPECT_EQ(S(ReadRecord(*Db, Kept)->Name), "in the backup");
  EXPECT_EQ(ReadRecord(*Db, Later), nullptr);
  for (const char* Ext : {".VX5", ".vbx", "0.vib"}) EXPECT_FALSE(Exists(Path(Ext))) << Ext;
  EXPECT_EQ(LogText().rfind(Log, 0), 0u);
  EXPECT_NE(LogText().find("Entry RecoverIndexs"), std::string::npos);
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Path(".VDB", "bk")), BackupData);
  EXPECT_FALSE(Exists(Path(".VIX", "bk")));
  for (const auto& [Name, Bytes] : Folder()) {
    for (const char* Own : {"~New", "~Old", "~Try"}) {
      EXPECT_EQ(Name.find(Own), std::string::npos) << Name;
    }
  }
  Db.reset();
  // Without a routine the files are put in place and nothing is opened.
  std::unique_ptr<TKVMultiUserDBObjectFile> Again = OpenDb(DbOpenReadWrite);
  EXPECT_TRUE(RecoverFromBackup(AnsiString(Base("bk").c_str()), Again, nullptr, true));
  EXPECT_EQ(Again, nullptr);
  EXPECT_EQ(FileBytes(".VIL"), PlatformTesting::ReadFileBytes(Path(".VIL", "bk")));
}

// Every refusal comes before any file of the database is touched.
TEST_F(EraseRestoreTest, RestoreRefusalsLeaveTheCurrentDatabaseAsItWas) {
  {
    auto Db = OpenDb(DbOpenReadWrite);
    AddRecord(*Db, "current", 1);
  }
  MakeBackup();
  {
    auto Db = OpenDb(DbOpenReadWrite);
    AddRecord(*Db, "newer", 2);
  }
  const std::string Backup = Base("bk");
  {
    SCOPED_TRACE("not confirmed, or no database");
    const auto Before = Folder();
    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_FALSE(RecoverFromBackup(AnsiString(Backup.c_str()), Db, OpenFn(), false));
    EXPECT_NE(Db, nullptr);
    Db.reset();
    std::unique_ptr<TKVMultiUserDBObjectFile> None;
    EXPECT_FALSE(RecoverFromBackup(AnsiString(Backup.c_str()), None, OpenFn(), true));
    EXPECT_EQ(Folder().size(), Before.size());
  }
  const auto Before = Folder();
  const auto Refused = [&](const std::string& Text, const Sharevault::TRecoverDbFunction& Fn,
                           const std::string& From) {
    auto Db = OpenDb(DbOpenReadWrite);
    const auto Opened = Folder();  // the open itself writes its log
    EXPECT_EQ(MessageOf([&] { RecoverFromBackup(AnsiString(From.c_str()), Db, Fn, true); }), Text);
    EXPECT_EQ(Db, nullptr);
    EXPECT_EQ(Folder(), Opened);
  };
  {
    SCOPED_TRACE("a backup without its lock file");
    PlatformTesting::WriteFileBytes(Path(".VDB", "half"), FileBytes(".VDB"));
    Refused("Db Recovery Failed ::  Some files are missing for " + Base("half"), nullptr,
            Base("half"));
    std::remove(Path(".VDB", "half").c_str());
  }
  {
    SCOPED_TRACE("a backup the routine does not open");
    Refused(
        "Db Recovery Failed ::  File " + Backup + " is not a suitable Recovery File",
        [](const AnsiString&) { return std::unique_ptr<TKVMultiUserDBObjectFile>(); }, Backup);
  }
  {
    SCOPED_TRACE("another process has the database open");
    TChildProcess Child = HoldDbOpen();
    Child.WaitForSignal();
    Refused("Unable to delete current copy of Db", OpenFn(), Backup);
    Child.Release();
    ASSERT_EQ(Child.Wait(), 0);
  }
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(Db->TotalObjectsInDb(), 3);
}

// A copy that fails part way (the disk full, say) leaves the current database whole.
TEST_F(EraseRestoreTest, AFailedCopyLeavesTheCurrentDatabaseWhole) {
  MakeBackup();
  {
    auto Db = OpenDb(DbOpenReadWrite);
    AddRecord(*Db, "current", 1);
  }
  for (const char* Failing : {".VDB", ".VIL"}) {
    SCOPED_TRACE(Failing);
    auto Db = OpenDb(DbOpenReadWrite);
    const auto Before = Folder();
    const std::string Ext = Failing;
    int Copies = 0;
    Platform::SetCopyFileHook(
        [&](const Platform::UnicodeString&, const Platform::UnicodeString& To) {
          ++Copies;
          const std::string Target = Platform::UnicodeToUtf8(To);
          return Target.find("~New") == std::string::npos ||
                 Target.substr(Target.size() - Ext.size()) != Ext;
        });
    EXPECT_FALSE(RecoverFromBackup(AnsiString(Base("bk").c_str()), Db, OpenFn(), true));
    Platform::SetCopyFileHook(nullptr);
    EXPECT_GT(Copies, 0);
    EXPECT_EQ(Folder(), Before);
    auto Current = OpenDb(DbOpenReadWrite);
    EXPECT_EQ(S(ReadRecord(*Current, 2)->Name), "current");
  }
}

}  // namespace
}  // namespace SharevaultTesting
