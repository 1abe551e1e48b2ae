// Several sessions of one served database at once, through the relayhost program on loopback,
// with this test process also working on the served files as a local process: a bulk update of
// one session beside the saves of another, the register lock kept by one while another
// connects, objects a local process adds, the status word set from two sides and guarded
// against the values the engine keeps for itself, class names of any bytes, a session that
// ends while a local process holds a record, and a session waiting for another's lock while a
// third is served, over TCP and through the HTTP gateway.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "Keepsake/ClassRegister.h"
#include "Platform/RangeLock.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildClock.h"
#include "Relayhost/HostTestSupport.h"
#include "Relayhost/Load/LoadRecord.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/TKVIndexObject.h"

namespace {

using Bytewell::AnsiString;
using Farvault::TKVMultiUserDBRemote;
using RelayhostTesting::FreshStartKey;
using RelayhostTesting::Le32;
using RelayhostTesting::TFrame;
using RelayhostTesting::THttpWireClient;
using RelayhostTesting::TWireClient;
using Relayload::TLoadRecord;

// A stored class whose name is no UTF-8 text: its bytes must reach the lock file and come back
// to every client as they are.
class TOddlyNamed : public TLoadRecord {
 public:
  static const Keepsake::TPersistClassInfo& StaticClass() {
    static const Keepsake::TPersistClassInfo Info{
        {"TOdd\xff\xfe\x80Named", &TLoadRecord::StaticClass()},
        &Keepsake::CreatePersistentInstance<TOddlyNamed>};
    return Info;
  }
  static Keepsake::TPFClass ClassRef() { return &StaticClass(); }
  const Keepsake::TPersistClassInfo& PersistClassType() const override { return StaticClass(); }
  using TLoadRecord::TLoadRecord;
};

// Posts Body to the gateway on Client's connection, without waiting for the reply.
void PostTo(TWireClient& Client, const std::string& Body) {
  Client.Send("POST /cgi-bin/Relaygate.exe HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
              std::to_string(Body.size()) + "\r\n\r\n" + Body);
}

// The code of the frame in the reply Client reads next; what came instead when it is no 200
// reply with a frame.
std::string ReplyCode(TWireClient& Client) {
  const RelayhostTesting::THttpAnswer Answer = RelayhostTesting::ReadHttpAnswer(Client, 60000);
  if (Answer.Status() != "200") return "no frame, after: " + Answer.Head;
  int RefId = 0;
  return RelayhostTesting::SplitFrame(RelayhostTesting::FrameOfHttpBody(Answer.Body, RefId)).Code;
}

class SessionsBesideEachOther : public RelayhostTesting::RemoteClientTest {
 protected:
  void SetUp() override {
    RemoteClientTest::SetUp();
    Relayload::RegisterLoadClasses();
    Keepsake::RegPersistentClasses({&TOddlyNamed::StaticClass()});
  }

  std::string Base() const { return Served() + "/Clients"; }

  std::unique_ptr<TKVMultiUserDBRemote> OpenRemote() {
    auto Db = std::make_unique<TKVMultiUserDBRemote>();
    Db->SetPersonality(AnsiString(RelayhostTesting::ClientPersonality));
    Farvault::TTCPConnectionSettings Settings;
    Settings.HeadTries = 2;
    Settings.ReadWaitMs = 30000;
    Db->Create(AnsiString("C:\\Data\\Clients.VDB"), Sharevault::DbOpenReadWrite, AnsiString(),
               AnsiString("127.0.0.1"), Port, false, Settings);
    return Db;
  }

  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> OpenLocal() {
    auto Db = std::make_unique<Sharevault::TKVMultiUserDBObjectFile>();
    Db->Open(AnsiString(Base().c_str()), Sharevault::DbOpenReadWrite);
    return Db;
  }

  // A new object of Owner saved through Db: its number, or 0 when the save was refused.
  template <typename TClass = TLoadRecord>
  static std::int32_t SaveNew(Sharevault::TKVMultiUserDBObjectFile& Db, const std::string& Owner,
                              std::int32_t Serial) {
    auto* Record = new TClass(nullptr, nullptr);  // the database's index object owns it
    Record->Become(Owner, Serial, 0);
    bool Saved = false;
    const std::string Failure = FailureOf([&] { Saved = Db.WriteIndexedObject(Record); });
    if (!Saved || Failure != "no failure") {
      // Refused before its index object took it over: the instance is still the test's.
      if (Record->IndexObj() == nullptr || Record->IndexObj()->GetObject() != Record) delete Record;
      return 0;
    }
    return Record->index();
  }

  static TLoadRecord* Read(Sharevault::TKVMultiUserDBObjectFile& Db, std::int32_t Number) {
    return dynamic_cast<TLoadRecord*>(Db.ReadFOByIndexASClass(Number, TLoadRecord::ClassRef()));
  }

  // The labels of every load record on file, as a local process reads them, by number.
  std::map<std::int32_t, std::string> RecordsOnFile() {
    auto Db = OpenLocal();
    std::map<std::int32_t, std::string> Labels;
    for (std::int32_t N = 1; N <= Db->TotalObjectsInDb(); ++N)
      if (TLoadRecord* Record = Read(*Db, N))
        Labels[N] = Record->Label() + (Record->HoldsItsOwnContent() ? "" : " (damaged)");
    return Labels;
  }

  Sharevault::RObjRef RecordOnFile(std::int32_t Number) {
    const std::string Index = PlatformTesting::ReadFileBytes(Base() + ".VIX");
    const std::size_t At = static_cast<std::size_t>(Number) * Sharevault::RObjRefSize;
    if (Index.size() < At + Sharevault::RObjRefSize) return {};
    return Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Index.data() + At));
  }

  // Whether a local process can take the register lock of the served database now.
  bool LocalGetsTheRegisterLock() {
    auto Local = OpenLocal();
    std::unique_ptr<Platform::TStream> Lock;
    try {
      if (!Local->LoadRegisterList(Lock, true)) return false;
    } catch (const Platform::Exception&) {
      return false;
    }
    Local->BuildNewLockFile(Lock);
    return true;
  }

  // Whether the served database's log shows Line within a minute.
  bool DatabaseLogShows(const std::string& Line) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      for (const auto& Entry : std::filesystem::directory_iterator(Served())) {
        const std::string Name = Entry.path().filename().string();
        if ((Name.ends_with(".log") || Name.ends_with(".LOG")) &&
            PlatformTesting::ReadFileBytes(Entry.path().string()).find(Line) != std::string::npos)
          return true;
      }
      if (std::chrono::steady_clock::now() > Deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // The "Lut" body a client sends for record Number under lock id Id: the serial form (its copy
  // of the record left empty but for the status word), the request character, and "FRC" +
  // seconds for a forced release.
  static std::string LutBody(std::int32_t Number, std::uint32_t Id, char Request,
                             int ForceSeconds = 0, std::uint16_t Status = 0) {
    Sharevault::RObjRef Copy;
    Copy.Status = Status;
    const Sharevault::TRObjRefBytes Record = Sharevault::EncodeRObjRef(Copy);
    std::string Body = Le32(static_cast<std::uint32_t>(Number)) +
                       std::string(Record.begin(), Record.end()) + Le32(Id) + Request +
                       std::to_string(Id);
    if (ForceSeconds > 0) Body += "FRC" + std::to_string(ForceSeconds);
    return Body;
  }
};

TEST_F(SessionsBesideEachOther, ANewObjectSavedBesideABulkUpdateIsNeverGivenToAnotherSession) {
  PlatformTesting::TChildClock ServerClock;
  auto Server = StartProgram({}, {ServerClock.Setting()});
  auto Bulk = OpenRemote();
  auto Other = OpenRemote();
  ASSERT_TRUE(Bulk->Opened() && Other->Opened());
  // Both have stored the class before: nothing but a number stands in the other's way.
  const std::int32_t First = SaveNew(*Other, "other", 0);
  ASSERT_GT(First, 0);
  ASSERT_GT(SaveNew(*Bulk, "before", 0), 0);
  ASSERT_TRUE(Bulk->StartBulkUpDate());

  // The other session's new object needs a number the bulk update may also hand out: it is
  // refused, as a local process beside a bulk update is, or keeps a number of its own. A wait
  // for the register lock passes its whole time on the server's clock.
  std::int32_t During = 0;
  {
    const PlatformTesting::TFastChildClock Fast(ServerClock);
    During = SaveNew(*Other, "other", 1);
  }
  std::vector<std::int32_t> BulkNumbers;
  for (int I = 0; I < 3; ++I) BulkNumbers.push_back(SaveNew(*Bulk, "bulk", I));
  ASSERT_TRUE(Bulk->EndBulkUpDate());

  std::map<std::int32_t, std::string> Expected = {{First, "other#0 v0"},
                                                  {First + 1, "before#0 v0"}};
  for (int I = 0; I < 3; ++I) {
    ASSERT_GT(BulkNumbers[static_cast<std::size_t>(I)], 0) << I;
    Expected[BulkNumbers[static_cast<std::size_t>(I)]] = "bulk#" + std::to_string(I) + " v0";
  }
  if (During > 0) Expected[During] = "other#1 v0";
  EXPECT_EQ(RecordsOnFile(), Expected);

  // Once the bulk update is over, the other session saves new objects again.
  const std::int32_t After = SaveNew(*Other, "other", 2);
  ASSERT_GT(After, 0);
  EXPECT_EQ(RecordsOnFile()[After], "other#2 v0");
}

// The server read an object's number for one session while a local bulk update had it and
// had not saved it yet; a later bulk update of another session reads the object as saved.
TEST_F(SessionsBesideEachOther, ABulkUpdateReadsWhatWasSavedSinceTheServerLastReadIt) {
  auto Server = StartProgram();
  auto Reader = OpenRemote();
  auto Bulk = OpenRemote();
  ASSERT_GT(SaveNew(*Bulk, "bulk", 0), 0);
  std::int32_t N = 0;
  {
    auto Local = OpenLocal();
    ASSERT_TRUE(Local->StartBulkUpDate());
    N = SaveNew(*Local, "local", 0);
    ASSERT_GT(N, 0);
    EXPECT_EQ(Read(*Reader, N), nullptr) << "not saved before the bulk update's end";
    ASSERT_TRUE(Local->EndBulkUpDate());
  }
  ASSERT_TRUE(Bulk->StartBulkUpDate());
  TLoadRecord* Record = Read(*Bulk, N);
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(Record->Label(), "local#0 v0");
  EXPECT_TRUE(Bulk->EndBulkUpDate());
}

TEST_F(SessionsBesideEachOther, TheRegisterLockIsFreeOnceABulkUpdateEndsWhoeverConnectedMeanwhile) {
  auto Server = StartProgram();
  auto Bulk = OpenRemote();
  ASSERT_TRUE(Bulk->StartBulkUpDate());
  ASSERT_GT(SaveNew(*Bulk, "bulk", 0), 0);
  // A client connects while the bulk update runs: its session starts on the same database.
  auto Later = OpenRemote();
  ASSERT_TRUE(Later->Opened());
  ASSERT_TRUE(Bulk->EndBulkUpDate());

  // The lock is free for everyone at once: a local process, a new class of the later session,
  // the later session's own register lock, and a further client.
  EXPECT_TRUE(LocalGetsTheRegisterLock());
  EXPECT_NE(Later->DispatchTransaction(AnsiString("RotTAfterTheBulk")).View().find("TAfterTheBulk"),
            std::string_view::npos);
  EXPECT_EQ(FailureOf([&] { Later->DispatchTransaction(AnsiString("LrtL")); }), "no failure");
  EXPECT_EQ(FailureOf([&] { Later->DispatchTransaction(AnsiString("LrtN")); }), "no failure");
  auto Third = OpenRemote();
  EXPECT_TRUE(Third->Opened());
  EXPECT_GT(SaveNew(*Third, "third", 0), 0);
}

// A local process listed a class after the server's database objects read the list; a
// session's list that holds it is taken by whichever of them serves the session's "Blt".
TEST_F(SessionsBesideEachOther, AListWithAClassAnotherProcessListedIsTakenByEveryServerObject) {
  auto Server = StartProgram();
  auto Owner = Admitted();
  auto Writer = Admitted();
  std::int32_t N = 0;
  {
    auto Local = OpenLocal();
    N = SaveNew(*Local, "contested", 0);
    std::unique_ptr<Platform::TStream> Lock;
    ASSERT_TRUE(Local->LoadRegisterList(Lock, true));
    Local->RegisterList()->Add(AnsiString("TListedLocally"));
    Local->BuildNewLockFile(Lock);
  }
  ASSERT_GT(N, 0);
  const TFrame List = Writer->Request("Lrt", "N");
  ASSERT_EQ(List.Code, "Lrt");
  ASSERT_NE(List.Body.find("TListedLocally"), std::string::npos);

  // The server's first database object waits in a forced release; the list goes to another.
  ASSERT_EQ(Owner->Request("Lut", LutBody(N, 77, 'L')).Code, "Lut");
  auto Forcer = Admitted();
  Forcer->Send(RelayhostTesting::Frame("Lut", LutBody(N, 88, 'L', 60), Forcer->SessionKey));
  ASSERT_TRUE(DatabaseLogShows("Forced lock release of object " + std::to_string(N) +
                               ": held by 77, asked by 88"));
  const TFrame Written = Writer->Request("Blt", List.Body);
  EXPECT_EQ(Written.Code, "Blt") << Written.Body;

  EXPECT_EQ(Owner->Request("Lut", LutBody(N, 77, 'N')).Code, "Lut");
  EXPECT_EQ(Forcer->ReadFrame().Code, "Lut");
}

TEST_F(SessionsBesideEachOther, AHandshakeIsAnsweredWhileAnotherSessionKeepsTheRegisterLock) {
  auto Server = StartProgram();
  auto Holder = Admitted();
  ASSERT_EQ(Holder->Request("Lrt", "L").Code, "Lrt");

  // A new session needs an object no earlier one left in the pool; the lock is not free for
  // storing one, and the client is admitted all the same.
  TWireClient Wire(Port);
  EXPECT_EQ(Wire.Handshake(RelayhostTesting::ClientPersonality, "clients.vdb", FreshStartKey())
                .substr(0, 2),
            "DS");
  EXPECT_EQ(Wire.Request("Got", "").Code, "Got");
  // A real client opens too: its first request reads the register list the holder keeps.
  auto Client = OpenRemote();
  EXPECT_TRUE(Client->Opened());

  ASSERT_EQ(Holder->Request("Lrt", "N").Code, "Lrt");
  EXPECT_GT(SaveNew(*Client, "client", 0), 0);
}

TEST_F(SessionsBesideEachOther, EveryClientSeesWhatALocalProcessAddedBeforeItsRequest) {
  auto Server = StartProgram();
  auto Client = OpenRemote();
  ASSERT_GT(SaveNew(*Client, "client", 0), 0);
  const std::int32_t Before = Client->TotalObjectsInDb();

  std::vector<std::int32_t> Added;
  {
    auto Local = OpenLocal();
    for (int I = 0; I < 3; ++I) Added.push_back(SaveNew(*Local, "local", I));
  }
  ASSERT_EQ(Added.back(), Before + 3);

  EXPECT_EQ(Client->TotalObjectsInDb(), Before + 3);
  EXPECT_EQ(Client->DispatchTransaction(AnsiString("Bit" + std::to_string(Before))),
            AnsiString(std::to_string(Before + 3)));
  for (int I = 0; I < 3; ++I) {
    TLoadRecord* Record = Read(*Client, Added[static_cast<std::size_t>(I)]);
    ASSERT_NE(Record, nullptr) << I;
    EXPECT_EQ(Record->Label(), "local#" + std::to_string(I) + " v0");
  }
  // A class walk of another client, opened before the local objects came, finds them all.
  auto Walker = OpenRemote();
  {
    auto Local = OpenLocal();
    Added.push_back(SaveNew(*Local, "local", 3));
  }
  std::vector<std::string> Walked;
  for (bool First = true;; First = false) {
    auto* Found = dynamic_cast<TLoadRecord*>(
        Walker->NextPrevObjectByClass(TLoadRecord::ClassRef(), false, false, First));
    if (Found == nullptr) break;
    Walked.push_back(Found->Label());
  }
  EXPECT_EQ(Walked, (std::vector<std::string>{"client#0 v0", "local#0 v0", "local#1 v0",
                                              "local#2 v0", "local#3 v0"}));
}

TEST_F(SessionsBesideEachOther, AStatusAnotherSessionSetIsNotOverwrittenUnseen) {
  auto Server = StartProgram();
  auto First = OpenRemote();
  auto Second = OpenRemote();
  const std::int32_t N = SaveNew(*First, "first", 0);
  ASSERT_GT(N, 0);
  TLoadRecord* Mine = Read(*First, N);
  TLoadRecord* Theirs = Read(*Second, N);
  ASSERT_NE(Mine, nullptr);
  ASSERT_NE(Theirs, nullptr);

  Theirs->SetStatus(1);
  EXPECT_EQ(RecordOnFile(N).Status, 1);
  // The first session last saw 0: as for a local process, the status another set stands.
  EXPECT_EQ(FailureOf([&] { Mine->SetStatus(2); }), "Failed to Set DB Object Status");
  EXPECT_EQ(RecordOnFile(N).Status, 1);
  // Once it has read the record again, the change is its own to make.
  ASSERT_EQ(Mine->RefreshFromDb(false), nullptr);
  EXPECT_EQ(FailureOf([&] { Mine->SetStatus(2); }), "no failure");
  EXPECT_EQ(RecordOnFile(N).Status, 2);
  // And a session's own changes follow each other without a read in between.
  EXPECT_EQ(FailureOf([&] { Mine->SetStatus(3); }), "no failure");
  EXPECT_EQ(RecordOnFile(N).Status, 3);
}

// The status words the engine keeps for itself (a new object's 0xFFFE, an emptied record's
// 0xFFFF) are refused to a client as to a local process: the record keeps its status, and the
// reply shows the status that stands. A status of the application's is set.
TEST_F(SessionsBesideEachOther, AClientsStatusWordIsGuardedAgainstTheEnginesOwnValues) {
  auto Server = StartProgram();
  std::int32_t N = 0;
  {
    auto Local = OpenLocal();
    N = SaveNew(*Local, "marked", 0);
  }
  ASSERT_GT(N, 0);
  auto Client = Admitted();
  const auto StatusShown = [](const TFrame& Reply) {
    if (Reply.Body.size() < 4 + Sharevault::RObjRefSize) return -1;
    return static_cast<int>(
        Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Reply.Body.data()) + 4)
            .Status);
  };
  const struct {
    std::uint16_t Sent;
    int Stands;
  } Cases[] = {{0xFFFE, 0}, {0xFFFF, 0}, {7, 7}, {0xFFFF, 7}, {0xFFFE, 7}, {0, 0}};
  for (const auto& Case : Cases) {
    const TFrame Reply = Client->Request("Lut", LutBody(N, 77, 'N', 0, Case.Sent));
    ASSERT_EQ(Reply.Code, "Lut") << Case.Sent << ": " << Reply.Body;
    EXPECT_EQ(StatusShown(Reply), Case.Stands) << Case.Sent;
    EXPECT_EQ(RecordOnFile(N).Status, Case.Stands) << Case.Sent;
  }
  EXPECT_EQ(RecordsOnFile()[N], "marked#0 v0");
}

TEST_F(SessionsBesideEachOther, ClassNamesTravelAndAreStoredByteForByte) {
  auto Server = StartProgram();
  auto Client = OpenRemote();
  const std::string Names[] = {"TCaf\xc3\xa9", "\xe9", "\xff\xfe\x80name"};
  for (const std::string& Name : Names) {
    for (int Time = 0; Time < 2; ++Time) {
      const std::string Reply =
          Client->DispatchTransaction(AnsiString(std::string_view("Rot" + Name))).ToStdString();
      EXPECT_NE(Reply.find(Le32(static_cast<std::uint32_t>(Name.size())) + Name), std::string::npos)
          << Name;
    }
  }
  // An object of a class whose name is no UTF-8 text, saved by one session and read by another.
  const std::int32_t N = SaveNew<TOddlyNamed>(*Client, "odd", 0);
  ASSERT_GT(N, 0);
  auto Other = OpenRemote();
  auto* Odd = dynamic_cast<TOddlyNamed*>(Other->ReadFOByIndexASClass(N, TOddlyNamed::ClassRef()));
  ASSERT_NE(Odd, nullptr);
  EXPECT_EQ(Odd->Label(), "odd#0 v0");

  auto Local = OpenLocal();
  std::vector<std::string> OnFile;
  const Tallyrack::TKVStringPtrList& List = *Local->RegisterList();
  for (int I = 0; I < List.Count(); ++I) OnFile.push_back(AnsiString(List.Get(I)).ToStdString());
  for (const std::string& Name :
       {Names[0], Names[1], Names[2], std::string(TOddlyNamed::StaticClass().Name)})
    EXPECT_EQ(std::count(OnFile.begin(), OnFile.end(), Name), 1) << Name;
  EXPECT_EQ(std::count(OnFile.begin(), OnFile.end(), ""), 0);
}

TEST_F(SessionsBesideEachOther, AnEndingSessionUnlocksItsRecordsWhileALocalProcessHoldsAnother) {
  auto Server = StartProgram();
  std::int32_t Held = 0;
  std::int32_t Locked = 0;
  {
    auto Local = OpenLocal();
    Held = SaveNew(*Local, "held", 0);
    Locked = SaveNew(*Local, "locked", 0);
  }
  ASSERT_GT(Held, 0);
  ASSERT_LT(Held, Locked);
  // A client locks a record and goes away without unlocking it.
  auto Client = Admitted();
  ASSERT_EQ(Client->Request("Lut", LutBody(Locked, 99, 'L')).Code, "Lut");
  ASSERT_EQ(RecordOnFile(Locked).LockID, 99u);

  // A local process is in the middle of a write of another record: it holds its 24 bytes.
  Platform::TFileStream Index(Platform::Utf8ToUnicode(Base() + ".VIX"),
                              Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
  const std::uint64_t HeldAt = static_cast<std::uint64_t>(Held) * Sharevault::RObjRefSize;
  ASSERT_TRUE(Platform::TryLockRange(Index.Handle(), HeldAt, Sharevault::RObjRefSize));

  Client.reset();  // the connection closes: the server ends the session
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (RecordOnFile(Locked).LockID != 0 && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(RecordOnFile(Locked).LockID, 0u);
  Platform::UnlockRange(Index.Handle(), HeldAt, Sharevault::RObjRefSize);
}

// The server keeps more than one database object on the files; the only session's forced
// index rebuild is not refused for them. The server's pauses pass at once: the rebuild's pause
// before it clears the index files waits for no one here.
TEST_F(SessionsBesideEachOther,
       TheOnlySessionsForcedIndexRebuildIsNotRefusedForTheServersOwnOpens) {
  auto Server = StartProgram({}, {PlatformTesting::PassingPauses()});
  auto Client = OpenRemote();
  const std::int32_t N = SaveNew(*Client, "kept", 0);
  ASSERT_GT(N, 0);
  EXPECT_EQ(FailureOf([&] { Client->ForceIndexRebuild(); }), "no failure");
  TLoadRecord* Record = Read(*Client, N);
  ASSERT_NE(Record, nullptr);
  EXPECT_EQ(Record->Label(), "kept#0 v0");
}

TEST_F(SessionsBesideEachOther, ASessionWaitingForAnothersLockHoldsUpNoOther) {
  auto Server = StartProgram();
  auto Owner = Admitted();
  // A record to fight over: the control object's neighbour, made by a local process.
  std::int32_t N = 0;
  {
    auto Local = OpenLocal();
    N = SaveNew(*Local, "contested", 0);
  }
  ASSERT_GT(N, 0);
  ASSERT_EQ(Owner->Request("Lut", LutBody(N, 77, 'L')).Code, "Lut");
  ASSERT_EQ(RecordOnFile(N).LockID, 77u);

  // Another session forces the lock away, waiting up to a minute for the owner to let go.
  auto Forcer = Admitted();
  Forcer->Send(RelayhostTesting::Frame("Lut", LutBody(N, 88, 'L', 60), Forcer->SessionKey));
  ASSERT_TRUE(DatabaseLogShows("Forced lock release of object " + std::to_string(N) +
                               ": held by 77, asked by 88"));

  // Meanwhile a third session is served, before the forced release has an answer.
  auto Third = Admitted();
  EXPECT_EQ(Third->Request("Got", "").Code, "Got");
  std::string Early;
  EXPECT_FALSE(Forcer->ReadExact(Early, 1, 100)) << "the forced release was answered first";

  // The owner lets go, and the waiting session gets the record.
  EXPECT_EQ(Owner->Request("Lut", LutBody(N, 77, 'N')).Code, "Lut");
  const TFrame Forced = Forcer->ReadFrame();
  EXPECT_EQ(Forced.Code, "Lut");
  EXPECT_EQ(RecordOnFile(N).LockID, 88u);
}

// One gateway session's requests wait for each other, never for a worker of the gateway: while
// its forced release waits for the owner and eight more of its requests wait behind it, more
// than the gateway has workers, another client is admitted and served. The eight are requests
// of the session, or handshakes of its client's reconnect, which end the session in its turn.
TEST_F(SessionsBesideEachOther, AnHttpSessionsWaitsLeaveTheGatewayToOtherClients) {
  auto Server = StartProgramWithGateway();
  auto Owner = Admitted();
  const auto Handshake = [](THttpWireClient& Client) {
    return Client.Handshake(RelayhostTesting::ClientPersonality, "clients.vdb", FreshStartKey())
        .substr(0, 2);
  };
  const struct {
    const char* What;
    std::function<std::string(const std::string& SessionKey)> Further;
    const char* Answered;
  } Cases[] = {
      {"requests", [](const std::string& Key) { return RelayhostTesting::Frame("Got", "", Key); },
       "Got"},
      {"reconnects",
       [](const std::string&) {
         return TWireClient::HandshakeRequest(RelayhostTesting::ClientPersonality, "clients.vdb",
                                              FreshStartKey());
       },
       "Sct"},
  };
  std::uint32_t ForcerId = 88;  // a lock id is bound to the first session that uses it
  for (const auto& Case : Cases) {
    ++ForcerId;
    std::int32_t N = 0;
    {
      auto Local = OpenLocal();
      N = SaveNew(*Local, "contested", 0);
    }
    ASSERT_GT(N, 0);
    ASSERT_EQ(Owner->Request("Lut", LutBody(N, 77, 'L')).Code, "Lut");

    THttpWireClient Forcer(HttpPort);
    ASSERT_EQ(Handshake(Forcer), "DS");
    // Nine requests of the session at once, one per connection: the forced release first,
    // waiting up to a minute, then, once the database's log shows it under way, eight others.
    std::vector<std::unique_ptr<TWireClient>> Posts;
    for (int I = 0; I < 9; ++I) {
      Posts.push_back(std::make_unique<TWireClient>(HttpPort));
      const std::string Frame =
          I == 0 ? RelayhostTesting::Frame("Lut", LutBody(N, ForcerId, 'L', 60), Forcer.SessionKey)
                 : Case.Further(Forcer.SessionKey);
      PostTo(*Posts.back(), RelayhostTesting::HttpBody(Frame, Forcer.RefId));
      if (I == 0) {
        ASSERT_TRUE(DatabaseLogShows("Forced lock release of object " + std::to_string(N) +
                                     ": held by 77, asked by " + std::to_string(ForcerId)))
            << Case.What;
      }
    }

    // Meanwhile another client is admitted and served, before the forced release has an answer.
    THttpWireClient Other(HttpPort);
    ASSERT_EQ(Handshake(Other), "DS") << Case.What;
    EXPECT_EQ(Other.Request("Got", "").Code, "Got") << Case.What;
    std::string Early;
    EXPECT_FALSE(Posts.front()->ReadExact(Early, 1, 100))
        << Case.What << ": the forced release was answered first";

    // The owner lets go: the forced release takes the record, and the session's other requests
    // are answered after it, each on its own connection.
    EXPECT_EQ(Owner->Request("Lut", LutBody(N, 77, 'N')).Code, "Lut");
    EXPECT_EQ(ReplyCode(*Posts.front()), "Lut") << Case.What;
    for (std::size_t I = 1; I < Posts.size(); ++I)
      EXPECT_EQ(ReplyCode(*Posts[I]), Case.Answered) << Case.What << " " << I;
    // A reconnect ended the session; else it goes on.
    EXPECT_EQ(Forcer.Request("Got", "").Code, std::string(Case.Answered) == "Sct" ? "Err" : "Got")
        << Case.What;
  }
}

}  // namespace
