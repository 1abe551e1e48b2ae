// A remote database's copies of its server's files (TDbServerFileCopies): the part alone over a
// road of fixed replies, and a remote database's copies over the loopback road to a server:
// sizes, files in one reply and in blocks, transfer copies, fresh snapshots of the server's
// database.

#include "Sharevault/TDbServerFileCopies.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/StoredObjectTestSupport.h"
#include "SharevaultTesting/LoopbackTransport.h"

namespace SharevaultTesting {
namespace {

bool CopyExists(const std::string& Name) {
  return Platform::FileExists(Platform::Utf8ToUnicode(Name));
}

std::string StreamBytes(Platform::TMemoryStream& Strm) {
  return std::string(reinterpret_cast<const char*>(Strm.Memory()),
                     static_cast<std::size_t>(Strm.Size()));
}

// Bytes that differ from block to block, so that a block out of place shows.
std::string BlockPattern(std::size_t Size) {
  std::string Out(Size, '\0');
  for (std::size_t I = 0; I < Size; ++I) Out[I] = static_cast<char>((I * 7 + I / 100000) & 0xFF);
  return Out;
}

// The part over a road whose replies a test sets: every text sent is kept, one without a reply
// raises as a server without a handler for it does.
class TDbServerFileCopiesRoad : public ::testing::Test {
 protected:
  Sharevault::TDbServerFileCopies Copies(bool Remote = true) {
    Sharevault::TDbServerFileCopies::TRoad Road;
    Road.Remote = Remote;
    Road.Dispatch = [this](const AnsiString& Text) {
      Sent.push_back(S(Text));
      const auto Found = Replies.find(S(Text));
      if (Found == Replies.end()) throw Platform::Exception("No Code For Action::" + S(Text));
      return AnsiString(Found->second);
    };
    Road.Log = [this](const AnsiString& Line) { Logged.push_back(S(Line)); };
    Road.ServerDbName = [] { return AnsiString("/srv/db/Base.VDB"); };
    Road.BulkUpdate = [] { return false; };
    return Sharevault::TDbServerFileCopies(std::move(Road));
  }

  std::map<std::string, std::string> Replies;
  std::vector<std::string> Sent;
  std::vector<std::string> Logged;
};

// A local database asks its server nothing: sizes are 0, copies False, a snapshot raises.
TEST_F(TDbServerFileCopiesRoad, ALocalDatabaseSendsNothing) {
  const Sharevault::TDbServerFileCopies Local = Copies(false);
  Platform::TMemoryStream Target;
  EXPECT_EQ(Local.SizeOf("a.bin"), 0);
  EXPECT_FALSE(Local.CopyInBlocks(&Target, "a.bin"));
  EXPECT_FALSE(Local.Copy("a.bin", "", &Target));
  AnsiString SnapName("snap.VDB");
  EXPECT_EQ(MessageOf([&] { Local.FetchSnapshot("x", SnapName); }),
            "GetARemoteSnapShotOfDb must be remote");
  EXPECT_TRUE(Sent.empty());
  EXPECT_EQ(Target.Size(), 0);
}

// Only plain decimal digits, at most 18 of them, are a size; anything else is no file, which a
// copy refuses before it asks for a byte.
TEST_F(TDbServerFileCopiesRoad, OnlyADecimalReplyIsASize) {
  const std::map<std::string, std::int64_t> Cases = {{"42", 42},
                                                     {"", 0},
                                                     {"12x", 0},
                                                     {"-5", 0},
                                                     {" 7", 0},
                                                     {"123456789012345678", 123456789012345678},
                                                     {"1234567890123456789", 0}};
  for (const auto& [Reply, Size] : Cases) {
    Replies["SmpRemoteFileSize^a.bin"] = Reply;
    EXPECT_EQ(Copies().SizeOf("a.bin"), Size) << "reply '" << Reply << "'";
  }
  Replies["SmpRemoteFileSize^a.bin"] = "12x";
  Platform::TMemoryStream Target;
  Sent.clear();
  EXPECT_EQ(MessageOf([&] { Copies().Copy("a.bin", "", &Target); }), "No Remote File :: a.bin");
  EXPECT_EQ(Sent, std::vector<std::string>{"SmpRemoteFileSize^a.bin"});
}

// A server that cannot tell a file's size sends the file whole by its name inside its folder
// (the data file's, "\" and case as the server reads them), and the copy is logged; a server
// that says the file does not exist stops the copy with that.
TEST_F(TDbServerFileCopiesRoad, AServerWithoutSizesSendsTheFileWholeByItsNameInItsFolder) {
  Replies["SmpRecoverRemoteFile^Sub\\f.bin"] = "bytes";
  Platform::TMemoryStream Target;
  EXPECT_TRUE(Copies().Copy("/SRV/DB/Sub\\f.bin", "", &Target));
  EXPECT_EQ(StreamBytes(Target), "bytes");
  EXPECT_EQ(Target.Position(), 0);
  EXPECT_EQ(Logged, std::vector<std::string>{"Old Server File Transfer::/SRV/DB/Sub\\f.bin"});

  Sharevault::TDbServerFileCopies::TRoad Missing;
  Missing.Remote = true;
  Missing.Dispatch = [](const AnsiString& Text) -> AnsiString {
    throw Keepsake::EInvalidPersistentFileAction(S(Text).substr(3) + " Does Not Exist");
  };
  Missing.BulkUpdate = [] { return false; };
  Platform::TMemoryStream Other;
  EXPECT_EQ(MessageOf([&] {
              Sharevault::TDbServerFileCopies(std::move(Missing)).Copy("gone.bin", "", &Other);
            }),
            "Remote File :: gone.bin:: Does Not Exist");
}

class TDbServerFileCopiesTest : public StoredObjectTest {
 protected:
  void SetUp() override {
    StoredObjectTest::SetUp();
    Server = OpenDb(Sharevault::DbOpenReadWrite);
    Executor = std::make_unique<TLoopbackExecutor>(*Server);
    Client = NewClient("client");
  }
  void TearDown() override {
    Client.reset();
    Executor.reset();
    Server.reset();
    StoredObjectTest::TearDown();
  }
  std::unique_ptr<TLoopbackClientDb> NewClient(const std::string& Name) {
    auto Made = std::make_unique<TLoopbackClientDb>(Executor->AsAnswer(),
                                                    AnsiString(Dir.File(Name + ".log").c_str()));
    Made->SetRemoteLog(false);
    Made->Connect();
    Made->ClearRequests();
    return Made;
  }
  // The requests of Client that begin with Start.
  std::vector<std::string> Sent(const std::string& Start) const {
    std::vector<std::string> Out;
    for (const AnsiString& Request : Client->Requests())
      if (S(Request).rfind(Start, 0) == 0) Out.push_back(S(Request));
    return Out;
  }

  std::unique_ptr<TKVMultiUserDBObjectFile> Server;
  std::unique_ptr<TLoopbackExecutor> Executor;
  std::unique_ptr<TLoopbackClientDb> Client;
};

// A file of 5000001 bytes comes in 51 blocks of 100000 bytes, the last of one; the copy is
// byte for byte the server's.
TEST_F(TDbServerFileCopiesTest, ALargeFileComesInBlocks) {
  const std::string Content = BlockPattern(5000001);
  PlatformTesting::WriteFileBytes(Dir.File("big.bin"), Content);
  const std::string Local = Dir.File("local/big.bin");
  Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.File("local")));
  EXPECT_EQ(Client->GetSizeOfRemoteFile("big.bin"), 5000001);
  EXPECT_TRUE(Client->StreamACopyOfFileFromServer("big.bin", AnsiString(Local.c_str()), nullptr));
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Local), Content);
  const std::vector<std::string> Blocks = Sent("FtB");
  ASSERT_EQ(Blocks.size(), 51u);
  EXPECT_EQ(Blocks.back(), "FtB" + std::string("\xA0\x86\x01\x00", 4) +
                               std::string("\x40\x4B\x4C\x00\x00\x00\x00\x00", 8) + "^big.bin");
  EXPECT_TRUE(Sent("SmpRecoverRemoteFile^").empty());
}

TEST_F(TDbServerFileCopiesTest, AFileJustOverOneBlockIsCopiedWholeInTwo) {
  const std::string Content = BlockPattern(100001);
  PlatformTesting::WriteFileBytes(Dir.File("two.bin"), Content);
  Platform::TMemoryStream Strm;
  EXPECT_TRUE(Client->CopyLargeServerFileToStream(&Strm, "two.bin"));
  EXPECT_EQ(StreamBytes(Strm), Content);
  EXPECT_EQ(Sent("FtB").size(), 2u);
  EXPECT_FALSE(Client->CopyLargeServerFileToStream(nullptr, "two.bin"));
  EXPECT_FALSE(Server->CopyLargeServerFileToStream(&Strm, "two.bin"));
  EXPECT_EQ(Server->GetSizeOfRemoteFile("two.bin"), 0);
}

// A small file comes in one reply. Into a stream that holds bytes already the copy is judged by
// the bytes it wrote; a stream that stood at 0 is set back there.
TEST_F(TDbServerFileCopiesTest, ASmallFileComesInOneReplyIntoAStreamWhereverItStands) {
  PlatformTesting::WriteFileBytes(Dir.File("small.bin"), "small file");
  Platform::TMemoryStream Strm;
  Strm.WriteBuffer("held ", 5);
  EXPECT_TRUE(Client->StreamACopyOfFileFromServer("small.bin", AnsiString(), &Strm));
  EXPECT_EQ(StreamBytes(Strm), "held small file");
  EXPECT_EQ(Strm.Position(), 15);
  Platform::TMemoryStream Fresh;
  EXPECT_TRUE(Client->StreamACopyOfFileFromServer("small.bin", AnsiString(), &Fresh));
  EXPECT_EQ(Fresh.Position(), 0);
  EXPECT_EQ(Sent("SmpRecoverRemoteFile^small.bin").size(), 2u);
  EXPECT_TRUE(Sent("FtB").empty());
}

// A missing server file, or one the server refuses, leaves no local file; an existing local
// file is refused before anything is sent.
TEST_F(TDbServerFileCopiesTest, FailedCopiesLeaveNoLocalFileAndNothingIsOverwritten) {
  const std::string Local = Dir.File("copy.bin");
  EXPECT_EQ(MessageOf([&] {
              Client->StreamACopyOfFileFromServer("none.bin", AnsiString(Local.c_str()), nullptr);
            }),
            "Remote File :: none.bin:: Does Not Exist");
  EXPECT_FALSE(CopyExists(Local));
  PlatformTesting::WriteFileBytes(Dir.File("empty.bin"), "");
  EXPECT_EQ(MessageOf([&] {
              Client->StreamACopyOfFileFromServer("empty.bin", AnsiString(Local.c_str()), nullptr);
            }),
            "No Remote File :: empty.bin");
  EXPECT_FALSE(CopyExists(Local));

  PlatformTesting::WriteFileBytes(Local, "mine");
  Client->ClearRequests();
  EXPECT_EQ(MessageOf([&] {
              Client->MakeALocalCopyOfFileFromServer("small.bin", AnsiString(Local.c_str()));
            }),
            Local + " Already Exists :: already cannot overwrite");
  EXPECT_TRUE(Client->Requests().empty());
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Local), "mine");

  PlatformTesting::WriteFileBytes(Dir.File("small.bin"), "small file");
  const std::string Fresh = Dir.File("new/fresh.bin");
  EXPECT_TRUE(Client->MakeALocalCopyOfFileFromServer("small.bin", AnsiString(Fresh.c_str())));
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Fresh), "small file");
  const std::string LocalFresh = Dir.File("new/local.bin");
  EXPECT_TRUE(Server->MakeALocalCopyOfFileFromServer(AnsiString(Dir.File("small.bin").c_str()),
                                                     AnsiString(LocalFresh.c_str())));
  EXPECT_EQ(PlatformTesting::ReadFileBytes(LocalFresh), "small file");
}

// A copy through a transfer copy: with delete, only the transfer copy goes, the server's own
// file stays. Two clients' transfer copies made in one second are each their own.
TEST_F(TDbServerFileCopiesTest, TransferCopiesAreEachClientsOwnAndOnlyTheyAreDeleted) {
  PlatformTesting::WriteFileBytes(Dir.File("a.bin"), "first file");
  PlatformTesting::WriteFileBytes(Dir.File("b.bin"), "second file");
  const std::string Local = Dir.File("a.copy");
  EXPECT_TRUE(
      Client->StreamACopyACopyOfServerFileWithSnapShot("a.bin", AnsiString(Local.c_str()), true));
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Local), "first file");
  EXPECT_TRUE(CopyExists(Dir.File("a.bin")));
  EXPECT_TRUE(Platform::FindFiles(Platform::Utf8ToUnicode(Dir.File("TempSnapShots/*"))).empty());

  std::unique_ptr<TLoopbackClientDb> Other = NewClient("other");
  const AnsiString Mine =
      Client->DispatchTransaction(Client->SimpleRemoteAction("RemoteFileSnapShot^a.bin"));
  const AnsiString Theirs =
      Other->DispatchTransaction(Other->SimpleRemoteAction("RemoteFileSnapShot^b.bin"));
  EXPECT_NE(S(Mine), S(Theirs));
  Platform::TMemoryStream Strm;
  EXPECT_TRUE(Client->StreamACopyOfFileFromServerAndDelete(Mine, AnsiString(), &Strm));
  EXPECT_EQ(StreamBytes(Strm), "first file");
  EXPECT_EQ(Other->GetSizeOfRemoteFile(Theirs), 11);

  const std::string Kept = Dir.File("b.copy");
  EXPECT_TRUE(
      Client->StreamACopyACopyOfServerFileWithSnapShot("b.bin", AnsiString(Kept.c_str()), false));
  EXPECT_EQ(Platform::FindFiles(Platform::Utf8ToUnicode(Dir.File("TempSnapShots/*"))).size(), 2u);
}

// A fresh snapshot of the server's database arrives as three local files that open as a
// database, and the server's copies are deleted. A snapshot another client took in the same
// second and has not fetched yet is left alone: the server waits for names of its own.
TEST_F(TDbServerFileCopiesTest, ARemoteSnapshotArrivesWholeAndOpensAsADatabase) {
  const std::int32_t N = AddRecord(*Server, "in the snapshot", 42);
  int Waits = 0;
  Platform::SetDelay([&](std::int64_t Ms) {
    if (Ms != 1000) return;
    ++Waits;
    Tick();
  });
  std::unique_ptr<TLoopbackClientDb> Other = NewClient("other");
  const std::string Theirs =
      S(Other->DispatchTransaction(Other->SimpleRemoteAction("MakeSnapShotOfDb^TempSnpFiles\\")));
  EXPECT_TRUE(Theirs.ends_with("/TempSnpFiles/SNP20261216_120000_db.VDB")) << Theirs;

  AnsiString SnapName("mine.VDB");
  EXPECT_EQ(S(Client->MakeSnapShotOfDb(AnsiString(Dir.File("snaps").c_str()), SnapName)),
            "Server::" + Dir.File("snaps/mine.VDB"));
  EXPECT_EQ(S(SnapName), Dir.File("snaps/mine.VDB"));
  EXPECT_EQ(Waits, 1);
  for (const char* Ext : {".VDB", ".VIL", ".VIP"}) {
    EXPECT_TRUE(CopyExists(Dir.File("snaps/mine") + Ext)) << Ext;
    EXPECT_TRUE(CopyExists(Dir.File("TempSnpFiles/SNP20261216_120000_db") + Ext)) << Ext;
    EXPECT_FALSE(CopyExists(Dir.File("TempSnpFiles/SNP20261216_120001_db") + Ext)) << Ext;
  }

  auto Snapshot = OpenDb(Sharevault::DbOpenReadWrite, "snaps/mine");
  TTestRecord* Record = ReadRecord(*Snapshot, N);
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(S(Record->Name), "in the snapshot");

  EXPECT_EQ(MessageOf([&] {
              AnsiString Name("x.VDB");
              Server->GetARemoteSnapShotOfDb(AnsiString(Dir.File("snaps").c_str()), Name);
            }),
            "GetARemoteSnapShotOfDb must be remote");
}

// Without a name the server keeps its snapshot in a folder of its own, and deletes it there.
TEST_F(TDbServerFileCopiesTest, ASnapshotWithoutANameStaysOnTheServer) {
  AnsiString SnapName;
  const std::string Taken = S(Client->MakeSnapShotOfDb("Snaps\\", SnapName));
  EXPECT_EQ(Taken.rfind("Server::Server::", 0), 0u);
  EXPECT_TRUE(Taken.ends_with("/Snaps/SNP20261216_120000_db.VDB")) << Taken;
  EXPECT_TRUE(CopyExists(Dir.File("Snaps/SNP20261216_120000_db.VIP")));
  EXPECT_EQ(S(Client->DeleteSnapShotFiles("Snaps\\")), "");
  EXPECT_FALSE(CopyExists(Dir.File("Snaps/SNP20261216_120000_db.VIP")));
  EXPECT_EQ(MessageOf([&] { Client->DeleteSnapShotFiles("..\\"); }),
            "DispatchTransaction::Smp<>Err Result=Error: Txn=Smp::Illegal Command File Name "
            "::DeleteSnapShotFiles^..\\");
}

}  // namespace
}  // namespace SharevaultTesting
