// A remote database (Farvault's TKVMultiUserDBRemote) against the relayhost program on
// loopback: it opens, registers classes, reads the register list and the index counts, and
// the register lock it takes belongs to its session, while this test process also works on
// the served database's files as any local process does.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVHTTPConnection/HttpStartUp.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/KillPoint.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/ChildClock.h"
#include "PlatformTesting/ChildProcess.h"
#include "Relayhost/HostTestSupport.h"
#include "Relayhost/RemoteKeyedTesting.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TransactionTextParts.h"

namespace {

using Bytewell::AnsiString;
using Farvault::TKVMultiUserDBRemote;

class RemoteDatabase : public RelayhostTesting::RemoteClientTest {
 protected:
  // A remote database on the served CLIENTS, opened with Personality in Mode.
  std::unique_ptr<TKVMultiUserDBRemote> OpenRemote(const char* Personality = "TESTCLIENT01",
                                                   std::uint16_t Mode = Sharevault::DbOpenReadWrite,
                                                   int AtPort = -1) {
    auto Db = std::make_unique<TKVMultiUserDBRemote>();
    Db->SetPersonality(AnsiString(Personality));
    Farvault::TTCPConnectionSettings Settings;
    Settings.HeadTries = 2;
    Settings.ReadWaitMs = 10000;
    Db->Create(AnsiString("C:\\Data\\Clients.VDB"), Mode, AnsiString(), AnsiString("127.0.0.1"),
               AtPort < 0 ? Port : AtPort, false, Settings);
    return Db;
  }

  // Whether a local process can take the register lock of the served database now.
  bool LocalGetsTheRegisterLock() {
    Sharevault::TKVMultiUserDBObjectFile Local;
    Local.Open(AnsiString((Served() + "/Clients").c_str()), Sharevault::DbOpenReadWrite);
    std::unique_ptr<Platform::TStream> Lock;
    try {
      if (!Local.LoadRegisterList(Lock, true)) return false;
    } catch (const Platform::Exception&) {
      return false;
    }
    Local.BuildNewLockFile(Lock);
    return true;
  }

  // The class names in the served database's lock file, as a local process reads them.
  std::vector<std::string> LocalRegisterList() {
    Sharevault::TKVMultiUserDBObjectFile Local;
    Local.Open(AnsiString((Served() + "/Clients").c_str()), Sharevault::DbOpenReadWrite);
    std::vector<std::string> Names;
    const Tallyrack::TKVStringPtrList& List = *Local.RegisterList();
    for (int I = 0; I < List.Count(); ++I) Names.push_back(Platform::UnicodeToUtf8(List.Get(I)));
    return Names;
  }

  static bool Has(const std::vector<std::string>& Names, const std::string& Name) {
    for (const std::string& N : Names)
      if (N == Name) return true;
    return false;
  }
};

TEST_F(RemoteDatabase, OpensOverTcpAndAnswersCountsAndIndexNumbers) {
  auto Server = StartProgram();
  std::vector<std::string> Sent;
  auto Db = std::make_unique<TKVMultiUserDBRemote>();
  Db->SetPersonality(AnsiString("TESTCLIENT01"));
  Db->SetTransactionLogging([&](const AnsiString& Text) { Sent.push_back(Text.ToStdString()); },
                            {});
  Db->Create(AnsiString("C:\\Data\\Clients.VDB"), Sharevault::DbOpenReadWrite, AnsiString(),
             AnsiString("127.0.0.1"), Port, false);
  ASSERT_TRUE(Db->Opened());
  EXPECT_TRUE(Db->RemoteFile());
  ASSERT_FALSE(Sent.empty());
  EXPECT_EQ(Sent[0].substr(0, 3), "Lrt");  // the register list came from the server
  EXPECT_EQ(Db->ServerDbName(), AnsiString("C:\\Data\\Clients.VDB"));
  EXPECT_EQ(Db->ServerName(), AnsiString("127.0.0.1"));
  EXPECT_EQ(Db->ServerPort(), Port);

  // A new database holds its control object (1) and now the session's object (2).
  EXPECT_EQ(Db->TotalObjectsInDb(), 2);
  const struct {
    const char* Request;
    const char* Reply;
  } Cases[] = {{"Bit-1", "2"}, {"Bitabc", "2"}, {"Bit0", "2"}, {"Bit2", "2"}, {"Bit99", "2"}};
  for (const auto& Case : Cases)
    EXPECT_EQ(Db->DispatchTransaction(AnsiString(Case.Request)), AnsiString(Case.Reply))
        << Case.Request;

  // The log: Remote_ + the data file's base name, in a folder only its user may enter.
  const std::string Folder = Dir.File("data") + "/Velmor Solutions";
  EXPECT_EQ(Db->LogFileName(), AnsiString(Folder + "/Remote_Clients.log"));
  struct stat Info {};
  ASSERT_EQ(::stat(Folder.c_str(), &Info), 0);
  EXPECT_EQ(Info.st_mode & 0777, 0700u);
  Db->LogAMessage("a line of the client's own");
  EXPECT_NE(PlatformTesting::ReadFileBytes(Folder + "/Remote_Clients.log")
                .find("a line of the client's own"),
            std::string::npos);
}

TEST_F(RemoteDatabase, RegistersAClassThatALocalProcessThenFindsInTheLockFile) {
  PlatformTesting::TChildClock ServerClock;
  auto Server = StartProgram({}, {ServerClock.Setting()});
  auto Db = OpenRemote();
  const AnsiString Reply = Db->DispatchTransaction(AnsiString("RotTRemoteTestClass"));
  EXPECT_NE(Reply.View().find("TRemoteTestClass"), std::string_view::npos);
  EXPECT_TRUE(Has(LocalRegisterList(), "TRemoteTestClass"));
  // The lock taken for it was given back.
  EXPECT_TRUE(LocalGetsTheRegisterLock());

  // A class already listed is answered without the lock, also while a local process has it.
  Sharevault::TKVMultiUserDBObjectFile Local;
  Local.Open(AnsiString((Served() + "/Clients").c_str()), Sharevault::DbOpenReadWrite);
  std::unique_ptr<Platform::TStream> Lock;
  ASSERT_TRUE(Local.LoadRegisterList(Lock, true));
  EXPECT_NE(
      Db->DispatchTransaction(AnsiString("RotTRemoteTestClass")).View().find("TRemDbControlObj"),
      std::string_view::npos);
  // A new class waits for the lock, its whole time on the server's clock, and is refused.
  EXPECT_EQ(FailureOf([&] {
              const PlatformTesting::TFastChildClock Fast(ServerClock);
              Db->DispatchTransaction(AnsiString("RotTAnotherClass"));
            }).rfind("DispatchTransaction::Rot<>Err Result=Error: Txn=Rot::", 0),
            0u);
  Local.BuildNewLockFile(Lock);
  EXPECT_FALSE(Has(LocalRegisterList(), "TAnotherClass"));
}

TEST_F(RemoteDatabase, ARefusedHandshakeLeavesTheDatabaseClosed) {
  auto Server = StartProgram();
  // OTHERCLIENT1 is known, but not admitted to CLIENTS: the server finds its key and says "U".
  auto Db = OpenRemote("OTHERCLIENT1");
  EXPECT_FALSE(Db->Opened());
  EXPECT_EQ(FailureOf([&] { Db->DispatchTransaction(AnsiString("Got")); }),
            "DispatchTransaction::Db Not Available");
  // With an admitted personality the same object opens.
  Db->SetPersonality(AnsiString("TESTCLIENT01"));
  EXPECT_TRUE(Db->Opened());
  EXPECT_EQ(Db->DispatchTransaction(AnsiString("Got")), AnsiString("2"));
}

TEST_F(RemoteDatabase, WithoutAServerTheOpenFailsWithAReconnectError) {
  int Closed = 0;
  {
    auto Server = StartProgram();
    Closed = Port;
    Server->Terminate();
    ASSERT_EQ(Server->Wait(30000), 0);
  }
  EXPECT_EQ(FailureOf([&] {
              OpenRemote("TESTCLIENT01", Sharevault::DbOpenReadWrite, Closed);
            }).rfind("Reconnect Error::", 0),
            0u);
}

TEST_F(RemoteDatabase, AnErrorReplyRaisesWithBothCodesAndTheDatabaseStaysOpen) {
  auto Server = StartProgram();
  auto Db = OpenRemote();
  EXPECT_EQ(FailureOf([&] { Db->DispatchTransaction(AnsiString("Sit")); }),
            "DispatchTransaction::Sit<>Err Result=Error: Txn=Sit::RemoteWriteIndexFile not Bulk "
            "update");
  EXPECT_TRUE(Db->Opened());
  EXPECT_EQ(Db->DispatchTransaction(AnsiString("Got")), AnsiString("2"));
  // Failures that never reach the server.
  EXPECT_EQ(FailureOf([&] { Db->DispatchTransaction(AnsiString("Xy")); }),
            "DispatchTransaction::Xy");
  EXPECT_EQ(FailureOf([&] { Db->DispatchTransaction(AnsiString("Zzz")); }),
            "DispatchTransaction::DecodeTransactionType::<Zzz>");
  // The failures were logged locally, and none of them was sent to the server's log.
  const std::string Log =
      PlatformTesting::ReadFileBytes(Dir.File("data") + "/Velmor Solutions/Remote_Clients.log");
  EXPECT_NE(Log.find("DispatchTransaction Exception:Sit>>Err::Sit<>Err"), std::string::npos);
}

TEST_F(RemoteDatabase, ANewPersonalityReconnectsWithANewSessionKey) {
  auto Server = StartProgram();
  auto Db = OpenRemote();
  const AnsiString First = Db->ConnectionObj()->RandomKey();
  Db->SetPersonality(AnsiString("TESTCLIENT01"));
  EXPECT_TRUE(Db->Opened());
  EXPECT_NE(Db->ConnectionObj()->RandomKey(), First);
  // Whether the server has ended the old session yet decides between 2 and 3 objects.
  EXPECT_GE(Sharevault::TxnDecimalOr(Db->DispatchTransaction(AnsiString("Got")), 0), 2);
  Db->SetPersonality(AnsiString("OTHERCLIENT1"));
  EXPECT_FALSE(Db->Opened());
}

TEST_F(RemoteDatabase, AReadOnlyOpenRefusesEveryWriteBeforeSendingIt) {
  auto Server = StartProgram();
  auto Db = OpenRemote("TESTCLIENT01", Sharevault::DbOpenReadOnly);
  ASSERT_TRUE(Db->Opened());
  const std::string Serial(Sharevault::SerialFormSize, '\0');
  for (const std::string& Write :
       {std::string("RotTRemoteTestClass"), std::string("LrtL"), std::string("Sit"),
        std::string("Blt"), "Put" + Serial, "Dot" + Serial, "Lut" + Serial + "L0"})
    EXPECT_EQ(FailureOf([&] { Db->DispatchTransaction(AnsiString(Write)); }),
              "DispatchTransaction::Read Only Database")
        << Write.substr(0, 3);
  EXPECT_FALSE(Has(LocalRegisterList(), "TRemoteTestClass"));
  // Reads go on.
  EXPECT_EQ(Db->DispatchTransaction(AnsiString("Got")), AnsiString("2"));
  EXPECT_FALSE(Db->DispatchTransaction(AnsiString("LrtN")).IsEmpty());
  EXPECT_TRUE(LocalGetsTheRegisterLock());
}

// The register lock a session takes is its own: another session can neither take it, nor use
// it to register a class, nor end it; it reads the list meanwhile. A local process waits for
// the holder's "Blt".
TEST_F(RemoteDatabase, TheRegisterLockBelongsToTheSessionThatTookIt) {
  auto Server = StartProgram();
  auto A = OpenRemote();
  auto B = OpenRemote();
  const AnsiString List = A->DispatchTransaction(AnsiString("LrtL"));
  EXPECT_FALSE(List.IsEmpty());
  EXPECT_FALSE(LocalGetsTheRegisterLock());

  EXPECT_EQ(FailureOf([&] { B->DispatchTransaction(AnsiString("LrtL")); }),
            "DispatchTransaction::Lrt<>Err Result=Error: Txn=Lrt::Lock Failed");
  EXPECT_EQ(FailureOf([&] { B->DispatchTransaction(AnsiString("RotTNewClassOfB")); }),
            "DispatchTransaction::Rot<>Err Result=Error: Txn=Rot::Register Lock held by another "
            "session");
  EXPECT_EQ(B->DispatchTransaction(AnsiString("LrtN")), List);
  EXPECT_EQ(B->DispatchTransaction(AnsiString("Blt") + List), AnsiString());
  EXPECT_FALSE(LocalGetsTheRegisterLock());  // B's "Blt" left A's hold in place

  EXPECT_EQ(A->DispatchTransaction(AnsiString("Blt") + List), AnsiString());
  EXPECT_TRUE(LocalGetsTheRegisterLock());
  EXPECT_FALSE(Has(LocalRegisterList(), "TNewClassOfB"));
  // Now B may have it.
  EXPECT_EQ(B->DispatchTransaction(AnsiString("LrtL")), List);
  EXPECT_EQ(B->DispatchTransaction(AnsiString("Blt") + List), AnsiString());
}

// "Blt" writes a client's list only when it extends the server's, under the session's lock.
TEST_F(RemoteDatabase, TheRegisterListIsReplacedOnlyByOneThatExtendsIt) {
  auto Server = StartProgram();
  auto Db = OpenRemote();
  Tallyrack::TKVStringPtrList Mine;
  {
    Platform::TMemoryStream S;
    Sharevault::StringAsStrm(Db->DispatchTransaction(AnsiString("LrtL")), &S);
    Sharevault::TKVMultiUserDBObjectFile::StmToNonObjStgList(Mine, S);
  }
  const auto Text = [](const Tallyrack::TKVStringPtrList& L) {
    Platform::TMemoryStream S;
    Sharevault::TKVMultiUserDBObjectFile::NonObjStgListToStm(L, S);
    return Sharevault::StreamAsString(&S);
  };
  Tallyrack::TKVStringPtrList Diverged;
  Diverged.Add(u"TSomethingElse");
  for (int I = 0; I < Mine.Count(); ++I) Diverged.Add(Mine.Get(I));
  EXPECT_EQ(FailureOf([&] { Db->DispatchTransaction(AnsiString("Blt") + Text(Diverged)); }),
            "DispatchTransaction::Blt<>Err Result=Error: Txn=Blt::Register Lists Differ");
  EXPECT_FALSE(Has(LocalRegisterList(), "TSomethingElse"));
  EXPECT_TRUE(LocalGetsTheRegisterLock());  // the refused "Blt" still ended the hold

  Tallyrack::TKVStringPtrList Extended;
  for (int I = 0; I < Mine.Count(); ++I) Extended.Add(Mine.Get(I));
  Extended.Add(u"TAddedByTheClient");
  // Without the lock the longer list is refused too.
  EXPECT_EQ(FailureOf([&] { Db->DispatchTransaction(AnsiString("Blt") + Text(Extended)); }),
            "DispatchTransaction::Blt<>Err Result=Error: Txn=Blt::Register Lock not Held");
  Db->DispatchTransaction(AnsiString("LrtL"));
  EXPECT_EQ(Db->DispatchTransaction(AnsiString("Blt") + Text(Extended)), AnsiString());
  const std::vector<std::string> Now = LocalRegisterList();
  ASSERT_EQ(Now.size(), static_cast<std::size_t>(Extended.Count()));
  EXPECT_EQ(Now.back(), "TAddedByTheClient");
  EXPECT_TRUE(LocalGetsTheRegisterLock());
}

// A client's bulk update: "Lrt LE" holds the register lock until "Sit" ends it; a second
// "Sit" finds no bulk update.
TEST_F(RemoteDatabase, ABulkUpdateHoldsTheLockUntilSit) {
  auto Server = StartProgram();
  auto Db = OpenRemote();
  EXPECT_FALSE(Db->DispatchTransaction(AnsiString("LrtLE")).IsEmpty());
  EXPECT_FALSE(LocalGetsTheRegisterLock());
  EXPECT_EQ(Db->DispatchTransaction(AnsiString("Sit")), AnsiString());
  EXPECT_TRUE(LocalGetsTheRegisterLock());
  EXPECT_EQ(FailureOf([&] { Db->DispatchTransaction(AnsiString("Sit")); }),
            "DispatchTransaction::Sit<>Err Result=Error: Txn=Sit::RemoteWriteIndexFile not Bulk "
            "update");
}

}  // namespace

namespace {

// The road of a remote database, step by step, over every transport this build has.
struct TRoadStep {
  const char* Name;
  std::function<void(TKVMultiUserDBRemote& Db)> Run;
};

class RemoteRoad : public RemoteDatabase {};

TEST_F(RemoteRoad, EveryStepOverEveryTransport) {
  const std::vector<TRoadStep> Steps = {
      {"handshake", [](TKVMultiUserDBRemote& Db) { ASSERT_TRUE(Db.Opened()); }},
      {"Lrt",
       [](TKVMultiUserDBRemote& Db) {
         std::unique_ptr<Platform::TStream> Lock;
         ASSERT_TRUE(Db.LoadRegisterList(Lock, true));
         EXPECT_GT(Db.RegisterList()->Count(), 0);
         ASSERT_TRUE(Db.BuildNewLockFile(Lock));
       }},
      {"Put 0, Pot, Lut",
       [](TKVMultiUserDBRemote& Db) {
         Sharevault::TKVMultiUserDbBaseObj Object(nullptr, nullptr);
         Db.AllocateNewIndex(&Object);
         Platform::TMemoryStream Strm;
         Strm.WriteBuffer("road object", 11);
         ASSERT_TRUE(Db.PutStream(Strm, Object.IndexObj(), true));
         const std::int32_t N = Object.IndexObj()->index();
         ASSERT_GT(N, 0);
         Platform::TMemoryStream Back;
         Db.PopStream(Back, Db.RecoverIndexObject(N), true);
         // A raw stream comes back with its block's filler behind it.
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(Back.Memory()),
                               static_cast<std::size_t>(Back.Size()))
                       .substr(0, 11),
                   "road object");
         EXPECT_TRUE(Db.LockUnlockIndex(Object.IndexObj(), true, 0));
         EXPECT_TRUE(Db.LockUnlockIndex(Object.IndexObj(), false, 0));
       }},
      {"Rst",
       [](TKVMultiUserDBRemote& Db) {
         // A key lookup after a remote save, through the list fetched from the server.
         static int Saves = 0;
         const std::string Key = "road key " + std::to_string(++Saves);
         RelayhostTesting::DeclareKeyedIndexes(Db);
         RelayhostTesting::TRemoteKeyed* Saved = RelayhostTesting::SaveKeyedThrough(Db, Key);
         ASSERT_NE(Saved, nullptr);
         Db.SupIndex(Sharevault::idx3)->DropIndexData();
         Sharevault::TKVMultiUserDbBaseObj* Found = Db.ReadFileObjectBySecondaryIndex(
             AnsiString(Key.c_str()).UpperCase(), Sharevault::idx3, true, true);
         ASSERT_NE(Found, nullptr);
         EXPECT_EQ(Found->index(), Saved->index());
       }},
  };
  Keepsake::RegPersistentClasses({RelayhostTesting::TRemoteKeyed::ClassRef()});
  auto Server = StartProgram({"--http-port", "0"});
  const std::string HttpLine = Server->ReadLine(60000);
  ASSERT_EQ(HttpLine.rfind("http-port ", 0), 0u) << HttpLine;
  const std::string Gateway = "http://127.0.0.1:" + HttpLine.substr(10) + "/cgi-bin/Relaygate.exe";
  for (const std::string Transport : {"tcp", "http"}) {
    std::unique_ptr<TKVMultiUserDBRemote> Db;
    if (Transport == "tcp") {
      Db = OpenRemote();
    } else {
      Db = std::make_unique<TKVMultiUserDBRemote>();
      Db->SetPersonality(AnsiString("TESTCLIENT01"));
      Db->Create(AnsiString("C:\\Data\\Clients.VDB"), Sharevault::DbOpenReadWrite, AnsiString(),
                 AnsiString(Gateway.c_str()), 0, false);
      ASSERT_TRUE(Db->IsHttpConnection());
    }
    for (const TRoadStep& Step : Steps) {
      SCOPED_TRACE(Transport + " " + Step.Name);
      Step.Run(*Db);
    }
  }
}

}  // namespace

namespace {

using RemoteRecords = RemoteDatabase;

std::string Bytes(Platform::TMemoryStream& Strm) {
  return std::string(reinterpret_cast<const char*>(Strm.Memory()),
                     static_cast<std::size_t>(Strm.Size()));
}

// Saves Data as a new object through Db; its index object stays with Object.
std::int32_t SaveNew(TKVMultiUserDBRemote& Db, Sharevault::TKVMultiUserDbBaseObj& Object,
                     const std::string& Data) {
  Db.AllocateNewIndex(&Object);
  Platform::TMemoryStream Strm;
  Strm.WriteBuffer(Data.data(), static_cast<std::int64_t>(Data.size()));
  EXPECT_TRUE(Db.PutStream(Strm, Object.IndexObj(), true));
  return Object.IndexObj()->index();
}

TEST_F(RemoteRecords, SavesReadsLocksAndDeletesOverTcp) {
  auto Server = StartProgram();
  auto A = OpenRemote();
  auto B = OpenRemote();
  const std::int32_t Before = A->TotalObjectsInDb();
  Sharevault::TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  const std::int32_t N = SaveNew(*A, Object, "first save");
  EXPECT_EQ(N, Before + 1);  // "Put" 0 gives the next number
  EXPECT_EQ(B->TotalObjectsInDb(), N);

  Sharevault::TKVIndexObject* Seen = B->RecoverIndexObject(N);
  ASSERT_NE(Seen, nullptr);
  Platform::TMemoryStream Read;
  B->PopStream(Read, Seen, true);
  // A raw stream comes back with its block's filler behind it.
  EXPECT_EQ(Bytes(Read).substr(0, 10), "first save");

  // The query: "V" while B's copy is current, "O" once A holds the record, "L" for A itself.
  EXPECT_TRUE(B->RemoteObjectStillCurrent(Seen));
  ASSERT_TRUE(A->LockUnlockIndex(Object.IndexObj(), true, 0));
  EXPECT_TRUE(B->ReadRemoteLock(Seen, false));
  EXPECT_TRUE(A->ReadRemoteLock(Object.IndexObj(), true));
  EXPECT_TRUE(A->LockUnlockIndex(Object.IndexObj(), true, 0));  // again with one's own id
  // B cannot pass A's lock id off as its own.
  EXPECT_EQ(FailureOf([&] {
              B->DispatchTransaction(AnsiString("Lut") + Object.IndexObj()->Serialized() + "Q0");
            }),
            "DispatchTransaction::Lut<>Err Result=Error: Txn=Lut::O::Lock Id held by another "
            "session");
  ASSERT_TRUE(A->LockUnlockIndex(Object.IndexObj(), false, 0));

  // A saves again: B's copy is stale, its save is refused and logged.
  Platform::TMemoryStream Second;
  Second.WriteBuffer("second save", 11);
  ASSERT_TRUE(A->PutStream(Second, Object.IndexObj(), true));
  EXPECT_FALSE(B->RemoteObjectStillCurrent(Seen));
  Platform::TMemoryStream Stale;
  Stale.WriteBuffer("stale save", 10);
  EXPECT_FALSE(B->PutStream(Stale, Seen, true));
  EXPECT_NE(
      PlatformTesting::ReadFileBytes(Dir.File("data") + "/Velmor Solutions/Remote_Clients.log")
          .find("Error: Txn=Put::Data Record Changed"),
      std::string::npos);
  Platform::TMemoryStream Now;
  B->PopStream(Now, Seen, true);
  EXPECT_EQ(Bytes(Now).substr(0, 11), "second save");

  // A number past the list is made only under the session's register lock.
  const std::int32_t Far = N + 5;
  Sharevault::TKVIndexObject Ahead(Far, A.get());
  const AnsiString Put = AnsiString("Put") + Ahead.Serialized() + Ahead.PackageStrm("ahead");
  EXPECT_EQ(FailureOf([&] { A->DispatchTransaction(Put); }),
            "DispatchTransaction::Put<>Err Result=Error: Txn=Put::ProcessPutStmTxn::Index out of "
            "range");
  A->DispatchTransaction(AnsiString("LrtL"));
  A->DispatchTransaction(Put);
  A->DispatchTransaction(AnsiString("Blt") + A->DispatchTransaction(AnsiString("LrtN")));
  EXPECT_EQ(B->TotalObjectsInDb(), Far);

  // "Dot": the object goes; a read gives its serial form alone.
  EXPECT_TRUE(A->DeleteObject(N));
  Platform::TMemoryStream Gone;
  B->PopStream(Gone, Seen, true);
  EXPECT_EQ(Gone.Size(), 0);
}

// A local bulk update killed in its middle, beside the server, leaves its half hour recorded
// in the control object, but its process took the lock file with it: the server's clients take
// the register lock, register a class and make new objects at once, and so does a local process.
TEST_F(RemoteRecords, ALocalBulkUpdateKilledBesideTheServerLocksNoClientOut) {
  auto Server = StartProgram();
  auto Db = OpenRemote();
  PlatformTesting::TChildProcess Bulk([this](PlatformTesting::TChildProcess&) {
    Sharevault::TKVMultiUserDBObjectFile Local;
    Local.Open(AnsiString((Served() + "/Clients").c_str()), Sharevault::DbOpenReadWrite);
    if (!Local.StartBulkUpDate()) return 1;
    Platform::ArmKillPoint(1, false);
    Local.EndBulkUpDate();
    return 2;
  });
  ASSERT_EQ(Bulk.Wait(), 128 + 9);

  const AnsiString List = Db->DispatchTransaction(AnsiString("LrtL"));
  EXPECT_FALSE(List.IsEmpty());
  EXPECT_EQ(Db->DispatchTransaction(AnsiString("Blt") + List), AnsiString());
  EXPECT_NE(Db->DispatchTransaction(AnsiString("RotTAfterTheKill")).View().find("TAfterTheKill"),
            std::string_view::npos);
  Sharevault::TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  EXPECT_GT(SaveNew(*Db, Object, "after the kill"), 0);
  EXPECT_TRUE(LocalGetsTheRegisterLock());
}

// A client that takes the register lock and goes silent loses it to the lock watch: once the
// server's clock has passed the lock's ten seconds, a local process has the lock at the next
// tick of the watch.
TEST_F(RemoteRecords, TheLockWatchReleasesASilentClientsRegisterLock) {
  PlatformTesting::TChildClock ServerClock;
  auto Server = StartProgram({"--timer-ms", "200"}, {ServerClock.Setting()});
  auto Silent = OpenRemote();
  Silent->DispatchTransaction(AnsiString("LrtL"));
  EXPECT_FALSE(LocalGetsTheRegisterLock());
  ServerClock.Advance(10000);
  bool Got = false;
  for (int I = 0; I < 600 && !Got; ++I) {  // a minute at most
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Got = LocalGetsTheRegisterLock();
  }
  EXPECT_TRUE(Got);
  EXPECT_NE(PlatformTesting::ReadFileBytes(Served() + "/Clients.log")
                .find("TimerEventCheckReleaseLocks Locks Released"),
            std::string::npos);
}

}  // namespace

namespace {

// Stored classes of the class walk over TCP; the relayhost program knows none of them.
class TWalkedOverTcp : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TWalkedOverTcp, Sharevault::TKVMultiUserDbBaseObj)

 public:
  using TKVMultiUserDbBaseObj::TKVMultiUserDbBaseObj;
};

class TWalkedChildOverTcp : public TWalkedOverTcp {
  KV_PERSISTENT_CLASS(TWalkedChildOverTcp, TWalkedOverTcp)

 public:
  using TWalkedOverTcp::TWalkedOverTcp;
};

class TUnwalkedOverTcp : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TUnwalkedOverTcp, Sharevault::TKVMultiUserDbBaseObj)

 public:
  using TKVMultiUserDbBaseObj::TKVMultiUserDbBaseObj;
};

// Objects 2 to 7 of the served database, stored by a local process before the server starts:
// walked, unwalked, walked, unwalked, the walked class's child, unwalked.
class RemoteClassWalk : public RemoteDatabase {
 protected:
  void SetUp() override {
    RemoteDatabase::SetUp();
    Keepsake::RegPersistentClasses({TWalkedOverTcp::ClassRef(), TWalkedChildOverTcp::ClassRef(),
                                    TUnwalkedOverTcp::ClassRef()});
    Sharevault::TKVMultiUserDBObjectFile Local;
    Local.Open(AnsiString((Served() + "/Clients").c_str()), Sharevault::DbOpenReadWrite);
    for (int Kind : {0, 1, 0, 1, 2, 1}) {
      Sharevault::TKVMultiUserDbBaseObj* Object = nullptr;
      if (Kind == 0) Object = new TWalkedOverTcp(nullptr, nullptr);
      if (Kind == 1) Object = new TUnwalkedOverTcp(nullptr, nullptr);
      if (Kind == 2) Object = new TWalkedChildOverTcp(nullptr, nullptr);
      ASSERT_TRUE(Local.WriteIndexedObject(Object));  // held by its index object from here
    }
    for (Keepsake::TPFClass Class : {TWalkedOverTcp::ClassRef(), TUnwalkedOverTcp::ClassRef()})
      Reg.push_back(Local.RegisterList()->IndexOf(Platform::Utf8ToUnicode(Class->Name)));
    RegisterCount = Local.RegisterList()->Count();
  }

  static std::vector<int> Walk(TKVMultiUserDBRemote& Db, bool Backwards, bool Descendants,
                               int Steps) {
    std::vector<int> Seen;
    for (int I = 0; I < Steps; ++I) {
      Sharevault::TKVMultiUserDbBaseObj* Found =
          Db.NextPrevObjectByClass(TWalkedOverTcp::ClassRef(), Backwards, Descendants, false);
      Seen.push_back(Found != nullptr ? Found->index() : 0);
    }
    return Seen;
  }

  std::vector<int> Reg;  // of the walked and the unwalked class
  int RegisterCount = 0;
};

TEST_F(RemoteClassWalk, StepsOnTheServerBothWaysOverTcp) {
  auto Server = StartProgram();
  auto Db = OpenRemote();
  ASSERT_TRUE(Db->Opened());
  std::vector<std::string> Replies;
  Db->SetTransactionLogging(
      {}, [&](const AnsiString& Reply) { Replies.push_back(Reply.ToStdString()); });
  EXPECT_EQ(Walk(*Db, false, false, 4), (std::vector<int>{2, 4, 0, 2}));
  // The end of the walk is the server's answer of four zero bytes.
  EXPECT_NE(std::find(Replies.begin(), Replies.end(), std::string(4, '\0')), Replies.end());
  EXPECT_EQ(Walk(*Db, true, false, 4), (std::vector<int>{4, 2, 0, 4}));
  // The objects were made from the answers, of their own class.
  auto* Found = Db->NextPrevObjectByClass(TWalkedOverTcp::ClassRef(), false, false, true);
  ASSERT_NE(dynamic_cast<TWalkedOverTcp*>(Found), nullptr);
  EXPECT_EQ(Found->index(), 2);
}

TEST_F(RemoteClassWalk, WithDescendantsTheServerFindsExactlyTheMarkedClasses) {
  auto Server = StartProgram();
  auto Db = OpenRemote();
  EXPECT_EQ(Walk(*Db, false, true, 4), (std::vector<int>{2, 4, 6, 0}));
  // A table of the client's own making marks only the unwalked class: only its objects.
  std::string Table(static_cast<std::size_t>(RegisterCount), 'N');
  Table[static_cast<std::size_t>(Reg[1])] = 'Y';
  std::vector<int> Seen;
  std::uint32_t Position = 0;
  do {
    const std::string Request = RelayhostTesting::Le32(Position) + "NY" +
                                RelayhostTesting::Le32(static_cast<std::uint32_t>(RegisterCount)) +
                                Table;
    const AnsiString Answer = Db->DispatchTransaction(AnsiString("Cit") + AnsiString(Request));
    Position = RelayhostTesting::Le32At(Answer.ToStdString(), 0);
    Seen.push_back(static_cast<int>(Position));
  } while (Position != 0 && Seen.size() < 10);
  EXPECT_EQ(Seen, (std::vector<int>{3, 5, 7, 0}));
}

TEST_F(RemoteClassWalk, MalformedRequestsAndFarPositionsAreAnsweredSafely) {
  auto Server = StartProgram();
  auto Db = OpenRemote();
  const std::string Ref = RelayhostTesting::Le32(static_cast<std::uint32_t>(Reg[0]));
  const auto Cit = [&](std::uint32_t Position, const char* Direction, const std::string& Tail) {
    return Db->DispatchTransaction(AnsiString("Cit") + AnsiString(RelayhostTesting::Le32(Position) +
                                                                  Direction + "N" + Ref + Tail));
  };
  EXPECT_EQ(FailureOf([&] { Cit(0, "N", "x"); }),
            "DispatchTransaction::Cit<>Err Result=Error: Txn=Cit::Bad Sz");
  // The largest position there is: backwards it starts at the end of the list, forwards it
  // ends the walk at once.
  EXPECT_EQ(RelayhostTesting::Le32At(Cit(0x7FFFFFFF, "Y", "").ToStdString(), 0), 4u);
  EXPECT_EQ(Cit(0x7FFFFFFF, "N", ""), AnsiString(std::string_view("\0\0\0\0", 4)));
  EXPECT_EQ(Db->DispatchTransaction(AnsiString("Got")), AnsiString("8"));  // still serving
}

}  // namespace
