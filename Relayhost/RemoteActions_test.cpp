// A client's commands, server files and e-mail requests through the relayhost program: a
// 250000-byte file in chunks over TCP and whole over HTTP, a transfer copy and a fresh snapshot
// of the served database fetched by a remote database, blocks refused outside the served
// folder, and the database mailed only to an address the access rights list.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "Platform/FileServices.h"
#include "Postwick/SmtpSinkTesting.h"
#include "Relayhost/HostTestSupport.h"
#include "Sharevault/EmailJobRecords.h"

namespace {

using Bytewell::AnsiString;
using Farvault::TKVMultiUserDBRemote;
using RelayhostTesting::Le32;

std::string ServedPattern(std::size_t Size) {
  std::string Out(Size, '\0');
  for (std::size_t I = 0; I < Size; ++I) Out[I] = static_cast<char>((I * 13 + I / 1000) & 0xFF);
  return Out;
}

bool ServedFileExists(const std::string& Name) {
  return Platform::FileExists(Platform::Utf8ToUnicode(Name));
}

class RemoteActions : public RelayhostTesting::RemoteClientTest {
 protected:
  std::unique_ptr<TKVMultiUserDBRemote> OpenRemote() {
    auto Db = std::make_unique<TKVMultiUserDBRemote>();
    Db->SetPersonality(AnsiString(RelayhostTesting::ClientPersonality));
    Db->Create(AnsiString("C:\\Data\\Clients.VDB"), Sharevault::DbOpenReadWrite, AnsiString(),
               AnsiString("127.0.0.1"), Port, false);
    EXPECT_TRUE(Db->Opened());
    return Db;
  }
};

// 250000 bytes: over TCP three "Ptd" chunk frames that put together are the file; over HTTP
// one reply. A block of a file outside the served folder is refused either way.
TEST_F(RemoteActions, AServerFileComesInChunksOverTcpAndWholeOverHttp) {
  const std::string Content = ServedPattern(250000);
  PlatformTesting::WriteFileBytes(Served() + "/big.bin", Content);
  auto Server = StartProgram({"--http-port", "0"});
  const std::string HttpLine = Server->ReadLine(60000);
  ASSERT_EQ(HttpLine.rfind("http-port ", 0), 0u) << HttpLine;

  auto Tcp = Admitted();
  std::vector<std::uint32_t> Chunks;
  const RelayhostTesting::TFrame Whole = Tcp->Request("Smp", "RecoverRemoteFile^big.bin", &Chunks);
  EXPECT_EQ(Whole.Code, "Smp");
  EXPECT_TRUE(Whole.Body == Content);
  EXPECT_EQ(Chunks.size(), 3u);
  const RelayhostTesting::TFrame Refused =
      Tcp->Request("FtB", Le32(10) + std::string(8, '\0') + "^" + Vsa());
  EXPECT_EQ(Refused.Code + Refused.Body, "ErrError: Txn=FtB::Illegal File::" + Vsa());
  const RelayhostTesting::TFrame Tail =
      Tcp->Request("FtB", Le32(100000) + Le32(249990) + Le32(0) + "^big.bin");
  EXPECT_TRUE(Tail.Body == Content.substr(249990));

  RelayhostTesting::THttpWireClient Http(std::stoi(HttpLine.substr(10)));
  ASSERT_EQ(Http.Handshake(RelayhostTesting::ClientPersonality, "clients.vdb",
                           RelayhostTesting::FreshStartKey())
                .substr(0, 2),
            "DS");
  const RelayhostTesting::TFrame OverHttp = Http.Request("Smp", "RecoverRemoteFile^big.bin");
  EXPECT_EQ(OverHttp.Code, "Smp");
  EXPECT_TRUE(OverHttp.Body == Content);
}

// A remote database copies a server file through a transfer copy of its own, which the server
// then deletes, and fetches a fresh snapshot of the served database that opens locally.
TEST_F(RemoteActions, ARemoteDatabaseFetchesCopiesAndASnapshotThatOpens) {
  const std::string Content = ServedPattern(250000);
  PlatformTesting::WriteFileBytes(Served() + "/big.bin", Content);
  auto Server = StartProgram();
  auto Db = OpenRemote();
  const std::string Local = Dir.File("local/big.bin");
  Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.File("local")));
  EXPECT_TRUE(
      Db->StreamACopyACopyOfServerFileWithSnapShot("big.bin", AnsiString(Local.c_str()), true));
  EXPECT_TRUE(PlatformTesting::ReadFileBytes(Local) == Content);
  EXPECT_TRUE(Platform::FindFiles(Platform::Utf8ToUnicode(Served() + "/TempSnapShots/*")).empty());

  AnsiString SnapName("snap.VDB");
  EXPECT_EQ(Db->MakeSnapShotOfDb(AnsiString(Dir.File("local").c_str()), SnapName).ToStdString(),
            "Server::" + Dir.File("local/snap.VDB"));
  EXPECT_TRUE(Platform::FindFiles(Platform::Utf8ToUnicode(Served() + "/TempSnpFiles/*")).empty());
  Sharevault::TKVMultiUserDBObjectFile Snapshot;
  Snapshot.Open(AnsiString(Dir.File("local/snap").c_str()), Sharevault::DbOpenReadWrite);
  EXPECT_EQ(Snapshot.TotalObjectsInDb(), Db->TotalObjectsInDb());
  EXPECT_NE(Snapshot.ReadFileObjectByIndex(1), nullptr);

  EXPECT_EQ(FailureOf([&] { Db->GetSizeOfRemoteFile("..\\rights.vsa"); }),
            "DispatchTransaction::Smp<>Err Result=Error: Txn=Smp::Illegal Command File Name "
            "::RemoteFileSize^..\\rights.vsa");
}

// The database's files are mailed only to an address of the access rights' [EMAIL]: that one
// gets the packaged database with its backup copies, any other nothing, and no job is queued.
TEST_F(RemoteActions, TheDatabaseIsMailedOnlyToAListedAddress) {
  PostwickTesting::TSmtpSink Sink;
  PlatformTesting::WriteFileBytes(
      Vsa(), PlatformTesting::ReadFileBytes(Vsa()) + "[EMAIL]\nowner@example.org=\n");
  {
    Sharevault::TKVMultiUserDBObjectFile Local;
    Local.Open(AnsiString((Served() + "/Clients").c_str()), Sharevault::DbOpenReadWrite);
    Sharevault::TDbEmailDetailObj* SetUp = Local.CoreEmailObject(false);
    ASSERT_NE(SetUp, nullptr);
    SetUp->SetSMTPServerName(AnsiString(Sink.Server()));
    SetUp->SetReturnAddress("server@example.org");
    SetUp->SetDestinationAddress("evil@example.org");
    ASSERT_TRUE(SetUp->Commit());
  }
  auto Server = StartProgram();
  auto Db = OpenRemote();

  EXPECT_EQ(FailureOf([&] { Db->EmailAllDbFiles("evil@example.org", "notes"); }),
            "DispatchTransaction::Edb<>Err Result=Error: Txn=Edb:: Unable to Email Db");
  EXPECT_EQ(FailureOf([&] { Db->EmailAllDbFiles("", ""); }),
            "DispatchTransaction::Edb<>Err Result=Error: Txn=Edb:: Unable to Email Db");
  // The sink greets no one until released: the server sees its sender running, whatever the
  // speed of the machine.
  Sink.Hold();
  EXPECT_TRUE(Db->EmailAllDbFiles("Owner@Example.org", "The notes"));
  Sink.Release();
  ASSERT_TRUE(Sink.WaitForMails(1));
  const PostwickTesting::TReceivedMail Mail = Sink.Mails()[0];
  EXPECT_EQ(Mail.Recipients, std::vector<std::string>{"<Owner@Example.org>"});
  EXPECT_NE(Mail.Data.find("Subject: Packaged DB::"), std::string::npos);
  EXPECT_NE(Mail.Data.find("The notes"), std::string::npos);
  EXPECT_NE(Mail.Data.find("filename=\"BU-DB_Clients.VDB\""), std::string::npos);
  EXPECT_TRUE(ServedFileExists(Served() + "/BackUp/BU-DB_Clients.VDB"));
  // The sender's run ends with its tally in the database's log, which the test waits for: no
  // sender outlives the test and its folder.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string Log;
  for (;;) {
    Log = PlatformTesting::ReadFileBytes(Served() + "/Clients.log");
    if (Log.find("Postwick::1 job(s) sent") != std::string::npos ||
        std::chrono::steady_clock::now() > Deadline)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(Log.find("Postwick::1 job(s) sent"), std::string::npos) << Log;
  EXPECT_EQ(Sink.Mails().size(), 1u);
  EXPECT_NE(Log.find("ProcessEmailRemoteDb::Destination not listed in [EMAIL]: <evil@example.org>"),
            std::string::npos);
}

}  // namespace
