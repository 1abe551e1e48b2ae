// The server's side of a client's commands and of reading blocks of a server file: each
// command's answer.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/RealPath.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace SharevaultTesting {
namespace {

using Sharevault::DbOpenReadWrite;

bool ServerFileExists(const std::string& Name) {
  return Platform::FileExists(Platform::Utf8ToUnicode(Name));
}

// The database lives in "srv" of the scratch folder, so that "srv2" beside it is a sibling
// whose name begins with the database folder's.
class SimpleActionsTest : public StoredObjectTest {
 protected:
  void SetUp() override {
    StoredObjectTest::SetUp();
    for (const char* Folder : {"srv/TempSnapShots", "srv2"})
      Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.File(Folder)));
    PlatformTesting::WriteFileBytes(Dir.File("srv/TempSnapShots/x.bin"), std::string(100, 'x'));
    PlatformTesting::WriteFileBytes(Dir.File("srv2/secret.txt"), "secret");
    PlatformTesting::WriteFileBytes(Outside.File("secret.txt"), "secret");
    OpenDb(Sharevault::DbCreate, "srv/db").reset();
    Db = OpenDb(DbOpenReadWrite, "srv/db");
  }
  void TearDown() override {
    Db.reset();
    StoredObjectTest::TearDown();
  }
  std::string Do(const std::string& Command) {
    return S(Db->DoSimpleRemoteAction(AnsiString(Command)));
  }
  std::string Block(std::int32_t Count, std::int64_t Offset, const std::string& Name) {
    return S(Db->ServeFileTransferBlock(AnsiString(BlockRequest(Count, Offset, Name))));
  }
  // The database folder as a client names it, and as the server resolves it.
  std::string Folder() const { return Dir.File("srv") + "/"; }
  std::string Resolved() const {
    return Platform::UnicodeToUtf8(Platform::RealPath(Platform::Utf8ToUnicode(Dir.File("srv")))) +
           "/";
  }

  PlatformTesting::TTempDir Outside;
  std::unique_ptr<TKVMultiUserDBObjectFile> Db;
};

// The commands that read server files and the blocks of "FtB" reach the served files
// (TDbServedFiles_test.cpp tests their rule and bounds), their names confined.
TEST_F(SimpleActionsTest, FileCommandsAndBlocksReachTheServedFiles) {
  const std::string Name = "TempSnapShots\\x.bin";
  const std::string Out = "..\\srv2\\secret.txt";
  EXPECT_EQ(Do("RemoteFileSize^" + Name), "100");
  EXPECT_EQ(Do("RecoverRemoteFile^" + Name), std::string(100, 'x'));
  EXPECT_EQ(MessageOf([&] { Do("RemoteFileSize^" + Out); }),
            "Illegal Command File Name ::RemoteFileSize^" + Out);
  EXPECT_EQ(S(Db->DecodeSafeFileTransferPath("RemoteFileSize^TempSnpFiles\\")),
            Resolved() + "TempSnpFiles/");
  EXPECT_EQ(Block(100000, 90, Name), std::string(10, 'x'));
  EXPECT_EQ(MessageOf([&] { Block(10, 0, Out); }), "Illegal File::" + Out);
  // The client's own builder lays the request out the same way.
  EXPECT_EQ(S(Db->GetBlockFromServerFile(AnsiString(Name), 90, 100000)),
            "FtB" + BlockRequest(100000, 90, Name));
}

TEST_F(SimpleActionsTest, UnknownCommandsAndWordsWithoutTheirArgumentAreRefused) {
  for (const std::string Command :
       {"RemoteFileSize", "Bogus", "remotefilesize^x", " RemoteFileSize^x", ""}) {
    EXPECT_EQ(MessageOf([&] { Do(Command); }), "No Code For Action::" + Command);
  }
}

// Transfer copies made in one second get names of their own; copies older than 0.2 day go;
// a client deletes only those copies and remote snapshots, never a file of the database.
TEST_F(SimpleActionsTest, TransferCopiesHaveNamesOfTheirOwnAndOnlyTheyAreDeleted) {
  const std::string Stale =
      Dir.File("srv/TempSnapShots/Tmp~FileTransfer~20261215_120000_0000Snap.tmp");
  PlatformTesting::WriteFileBytes(Stale, "old");
  Sharevault::ChangeFileDate(AnsiString(Stale), FNow - 0.25);
  const std::string First = Do("RemoteFileSnapShot^TempSnapShots\\x.bin");
  const std::string Second = Do("RemoteFileSnapShot^TempSnapShots\\x.bin");
  EXPECT_EQ(First, "TempSnapShots\\Tmp~FileTransfer~20261216_120000_0000Snap.tmp");
  EXPECT_EQ(Second, "TempSnapShots\\Tmp~FileTransfer~20261216_120000_0001Snap.tmp");
  EXPECT_FALSE(ServerFileExists(Stale));
  const std::string Copy =
      Resolved() + "TempSnapShots/Tmp~FileTransfer~20261216_120000_0000Snap.tmp";
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Copy), std::string(100, 'x'));
  EXPECT_EQ(Do("RemoteFileSize^" + Second), "100");

  EXPECT_EQ(Do("DeleteFileSnapShot^" + First), Copy);
  EXPECT_FALSE(ServerFileExists(Copy));
  for (const std::string Name : {"db.VIL", "TempSnapShots", "TempSnapShotsX\\x.bin"}) {
    EXPECT_EQ(MessageOf([&] { Do("DeleteFileSnapShot^" + std::string(Name)); }),
              "Illegal Command File Name ::DeleteFileSnapShot^" + std::string(Name));
  }
  EXPECT_TRUE(ServerFileExists(Dir.File("srv/db.VIL")));
  EXPECT_EQ(MessageOf([&] { Do("DeleteFileSnapShot^" + First); }),
            "PackDeleteSnapShot::" + Copy + " Does Not Exist");
  EXPECT_EQ(Do("RemoteFileSnapShot^TempSnapShots\\none.bin"),
            "PackFileSnapShotName::" + Resolved() + "TempSnapShots/none.bin Does Not Exist");
}

// A snapshot without a folder goes into the database folder, never the server's current one;
// a second one in the same second waits for the next second instead of failing on the first
// one's names, and one that cannot be taken answers why.
TEST_F(SimpleActionsTest, SnapshotsStayInTheFolderAndASecondInOneSecondWaits) {
  int Waits = 0;
  Platform::SetDelay([&](std::int64_t Ms) {
    if (Ms == 1000) {
      ++Waits;
      Tick();
    }
  });
  EXPECT_EQ(Do("MakeSnapShotOfDb"), Resolved() + "SNP20261216_120000_db.VDB");
  EXPECT_EQ(Waits, 0);
  EXPECT_EQ(Do("MakeSnapShotOfDb^"), Resolved() + "SNP20261216_120001_db.VDB");
  EXPECT_EQ(Waits, 1);
  for (const char* Ext : {".VDB", ".VIL", ".VIP"})
    EXPECT_TRUE(ServerFileExists(Folder() + "SNP20261216_120001_db" + Ext)) << Ext;
  EXPECT_EQ(Do("MakeSnapShotOfDb^TempSnpFiles\\"),
            Resolved() + "TempSnpFiles/SNP20261216_120001_db.VDB");
  EXPECT_EQ(MessageOf([&] { Do("MakeSnapShotOfDb^..\\"); }),
            "Illegal Command File Name ::MakeSnapShotOfDb^..\\");

  // Waiting does not help when the names stay taken: the answer is the error, not a name.
  Platform::SetDelay([&](std::int64_t) { ++Waits; });
  EXPECT_EQ(Do("MakeSnapShotOfDb^TempSnpFiles\\").rfind("Snap Shot Error::Backup Copy Failed ", 0),
            0u);

  EXPECT_EQ(Do("DeleteSnapShotFiles^TempSnpFiles\\"), "");
  EXPECT_FALSE(ServerFileExists(Folder() + "TempSnpFiles/SNP20261216_120001_db.VDB"));
  EXPECT_EQ(Do("DeleteSnapShotFiles"), "");
  EXPECT_FALSE(ServerFileExists(Folder() + "SNP20261216_120000_db.VDB"));
  EXPECT_FALSE(ServerFileExists(Folder() + "SNP20261216_120001_db.VIP"));
  EXPECT_TRUE(ServerFileExists(Folder() + "db.VDB"));
}

TEST_F(SimpleActionsTest, EncryptionIsSwitchedOnlyInsideABulkUpdate) {
  EXPECT_EQ(MessageOf([&] { Do("SetEncrypted^Y"); }),
            "SetEncrypted::Only inside the bulk update of a switch");
  EXPECT_FALSE(Db->RefreshEncryptedFromMagic());
  ASSERT_TRUE(Db->StartBulkUpDate());
  struct TCase {
    const char* Command;
    bool Encrypted;
  };
  for (const TCase& Case : {TCase{"SetEncrypted^Y", true}, TCase{"SetEncrypted^N", false},
                            TCase{"SetEncrypted^Y", true}, TCase{"SetEncrypted", false},
                            TCase{"SetEncrypted^Y", true}, TCase{"SetEncrypted^X", false}}) {
    EXPECT_EQ(Do(Case.Command), "");
    EXPECT_EQ(Db->Encrypted(), Case.Encrypted) << Case.Command;
    const std::string Data = PlatformTesting::ReadFileBytes(Dir.File("srv/db.VDB"));
    EXPECT_EQ(WordIn(Data, 0) != WordIn(FileBytes(".VDB"), 0), Case.Encrypted) << Case.Command;
  }
  ASSERT_TRUE(Db->EndBulkUpDate());
}

// A client's log line reaches the server's log as one line: control bytes escaped, at most
// 1000 bytes, no escape cut in two.
TEST_F(SimpleActionsTest, AClientsLogLineIsEscapedAndCut) {
  EXPECT_EQ(Do("RemoteDbLog^>>forged\r\n12:00 line\x7f" + std::string(979, 'z') + "\x01"), "");
  const std::string Log = PlatformTesting::ReadFileBytes(Dir.File("srv/db.log"));
  const std::size_t At = Log.find("RemoteDbLog^>>forged[0D][0A]12:00 line[7F]");
  ASSERT_NE(At, std::string::npos);
  const std::size_t End = Log.find_first_of("\r\n", At);
  EXPECT_EQ(End - At, 14u + 6 + 8 + 10 + 4 + 958);
  EXPECT_EQ(Log.substr(End - 3, 3), "zzz");
  EXPECT_EQ(Do("EmailProcessStillActive"), "N");
}

// The rebuild is refused while another process has the database open, and then rebuilds with
// every object kept.
TEST_F(SimpleActionsTest, AnIndexRebuildIsRefusedWhileAnotherProcessHasTheDatabase) {
  const std::int32_t N = AddRecord(*Db, "kept", 7);
  const std::string Name = Dir.File("srv/db");
  {
    PlatformTesting::TChildProcess Child([Name](PlatformTesting::TChildProcess& C) {
      TKVMultiUserDBObjectFile Other;
      Other.Open(AnsiString(Name.c_str()), DbOpenReadWrite);
      C.Signal();
      C.WaitForParent();
      return 0;
    });
    Child.WaitForSignal();
    EXPECT_NE(MessageOf([&] { Do("ForceIndexRebuild"); }), "(nothing raised)");
    EXPECT_TRUE(ServerFileExists(Name + ".VIX"));
    Child.Release();
    ASSERT_EQ(Child.Wait(), 0);
  }
  EXPECT_EQ(S(ReadRecord(*Db, N)->Name), "kept");
  EXPECT_EQ(Do("ForceIndexRebuild"), "");
  EXPECT_EQ(S(ReadRecord(*Db, N)->Name), "kept");
}

}  // namespace
}  // namespace SharevaultTesting
