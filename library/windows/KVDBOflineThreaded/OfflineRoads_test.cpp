// The offline roads of a remote database against the server's core in process: index lists
// fetched by the background thread, applied and cached; the cached list used while the server
// holds the answer back, and only when it was stored under the database's encryption state;
// server file copies handed to the thread; failures raised on the thread counted up to the
// eleventh, which ends it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KVDBOflineThreaded/OfflineHostTestSupport.h"
#include "KVDBOflineThreaded/TBackgroundThread.h"
#include "Keepsake/ClassRegister.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Relayhost/Host.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Wirepact/RemoteDb.h"

namespace {

using Bytewell::AnsiString;
using KVDBOflineThreaded::TBackgroundThread;
using KVDBOflineThreaded::TBGTransactionData;
using KVDBOflineThreaded::TOffLineSupport;
using KVDBOflineThreadedTesting::Pattern;
using KVDBOflineThreadedTesting::TGate;
using Wirepact::TRemoteDb;
using Wirepact::TTransactionData;
using Wirepact::TTransactionTypes;

// A stored record filed by its name in index 3.
class TNamedRecord : public Sharevault::TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TNamedRecord, Sharevault::TKVMultiUserDbBaseObj)

 public:
  TNamedRecord(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Store(S);
    WriteStrmString(S, Name);
  }
  void Load(Platform::TStream& S) override {
    TKVMultiUserDbBaseObj::Load(S);
    Name = ReadStrmAnsiString(S);
  }
  AnsiString Name;
};

class TNamedRemote : public Farvault::TKVMultiUserDBRemote {
  KV_CLASS(TNamedRemote, Farvault::TKVMultiUserDBRemote)

 public:
  void LoadIndexs() override {
    AddIndex(
        [](Sharevault::TKVMultiUserDbBaseObj* Obj) {
          const auto* Record = dynamic_cast<TNamedRecord*>(Obj);
          return Record ? Record->Name : AnsiString();
        },
        Sharevault::idx3, false);
  }
};

const AnsiString CacheKey("C:\\Data\\Clients.VDB::127.0.0.1");

class OfflineRoads : public KVDBOflineThreadedTesting::OfflineHostTest {
 protected:
  void SetUp() override {
    OfflineHostTest::SetUp();
    Keepsake::RegPersistentClasses({TNamedRecord::ClassRef()});
  }
  void TearDown() override {
    Platform::SetDelay(nullptr);
    OfflineHostTest::TearDown();
  }

  // A host whose "Rst" answers wait at RstGate while HoldRst is set.
  std::unique_ptr<Relayhost::THost> StartHoldingHost() {
    return StartHostFor([this](Relayhost::THost& H) {
      H.SetTestHandler(TTransactionTypes::RfshSupInx, [this](TRemoteDb& Db, TTransactionData& Txn) {
        if (HoldRst) RstGate.Enter();
        const TRemoteDb::THandler Executor =
            TRemoteDb::ExecutorHandlers()[static_cast<std::size_t>(TTransactionTypes::RfshSupInx)];
        return Executor(Db, Txn);
      });
    });
  }

  std::unique_ptr<TNamedRemote> OpenNamed(const std::string& AServer = "") {
    auto Db = std::make_unique<TNamedRemote>();
    Db->SetPersonality(AnsiString(RelayhostTesting::ClientPersonality));
    Farvault::TTCPConnectionSettings Settings;
    Settings.HeadTries = 2;
    Settings.ReadWaitMs = 10000;
    Db->Create(AnsiString("C:\\Data\\Clients.VDB"), Sharevault::DbOpenReadWrite, AnsiString(),
               AnsiString(AServer.empty() ? "127.0.0.1" : AServer.c_str()), Port, !AServer.empty(),
               Settings);
    return Db;
  }

  static void Save(Sharevault::TKVMultiUserDBObjectFile& Db, const char* Name) {
    auto Record = std::make_unique<TNamedRecord>(nullptr, nullptr);
    Record->Name = AnsiString(Name);
    ASSERT_TRUE(Db.WriteIndexedObject(Record.release()));
  }

  static TNamedRecord* Find(Sharevault::TKVMultiUserDBObjectFile& Db, const char* Name) {
    return dynamic_cast<TNamedRecord*>(
        Db.ReadFileObjectBySecondaryIndex(AnsiString(Name), Sharevault::idx3, true, true));
  }

  // Returns once the thread has worked every request queued before this call.
  void Drain(Farvault::TKVMultiUserDBRemote& Db) {
    auto Sentinel = SimpleRequest(Db, "NoSuchCommand");
    ASSERT_TRUE(SupportOf(Db)->BackgroundThread()->AddTransaction(Sentinel));
    Settled(*Sentinel);
    ASSERT_TRUE(Sentinel->ReplyIn() || Sentinel->Abandoned());
  }

  // Two records saved through one client, whose fetch of index 3 fills the cache.
  void SaveFoxAndHen() {
    auto Writer = OpenNamed();
    Save(*Writer, "Fox");
    Save(*Writer, "Hen");
    ASSERT_NE(Find(*Writer, "Hen"), nullptr);
    Drain(*Writer);
  }

  static std::pair<AnsiString, bool> Cached(TOffLineSupport& Support, int Slot) {
    AnsiString Text;
    bool Encrypted = false;
    Support.CachedIndexList(Slot, Text, Encrypted);
    return {Text, Encrypted};
  }

  std::atomic<bool> HoldRst{false};
  TGate RstGate;
};

TEST_F(OfflineRoads, ARefreshThroughTheThreadAppliesTheListAndCachesIt) {
  auto Host = StartHoldingHost();
  SaveFoxAndHen();
  auto Reader = OpenNamed();
  TNamedRecord* Hen = Find(*Reader, "Hen");
  ASSERT_NE(Hen, nullptr);
  EXPECT_EQ(Hen->Name, AnsiString("Hen"));
  EXPECT_FALSE(Reader->SupIndex(Sharevault::idx3)->CurrentIsLocalCopy());
  EXPECT_FALSE(Reader->RemoteOfflineSupIndexesLoading());
  ASSERT_NE(SupportOf(*Reader)->ExistingThread(), nullptr);

  Drain(*Reader);
  const auto [Text, Encrypted] = Cached(*SupportOf(*Reader), 3);
  EXPECT_EQ(Text.ToStdString().substr(0, 5), ".VX3Y");  // the server's whole answer
  EXPECT_FALSE(Encrypted);
  EXPECT_EQ(Cached(*SupportOf(*Reader), 4).first, AnsiString());

  // A later answer that only says the list is current leaves the cached list in place.
  auto Again = SupportOf(*Reader)->BackgroundThread()->QueueRefreshSupIndexList(
      Reader->SupIndex(Sharevault::idx3), 3);
  ASSERT_NE(Again, nullptr);
  ASSERT_TRUE(Settled(*Again));
  EXPECT_EQ(Again->ResponseData.Length(), 9);
  Drain(*Reader);
  EXPECT_EQ(Cached(*SupportOf(*Reader), 3).first, Text);
}

TEST_F(OfflineRoads, WhileTheServerHoldsTheAnswerTheCachedListIsUsedAtOnce) {
  auto Host = StartHoldingHost();
  SaveFoxAndHen();
  HoldRst = true;
  auto Reader = OpenNamed();
  TOffLineSupport* Support = SupportOf(*Reader);
  ASSERT_FALSE(Cached(*Support, 3).first.IsEmpty());  // the cache is open now

  // The list only: reading an object would wait behind the held answer on the server.
  const Sharevault::TKVSupIndexKeyListSnapshot List =
      Reader->SecondaryIndexStringList(Sharevault::idx3, true);
  ASSERT_NE(List, nullptr);
  ASSERT_EQ(List->Count(), 2);
  EXPECT_EQ(List->Key(0), AnsiString("Fox"));
  EXPECT_EQ(RstGate.Entered(), 1);  // the server still holds the answer
  EXPECT_TRUE(Reader->SupIndex(Sharevault::idx3)->CurrentIsLocalCopy());
  EXPECT_TRUE(Reader->RemoteOfflineSupIndexesLoading());

  // The server's answer replaces the local copy when it comes.
  RstGate.Open();
  Drain(*Reader);
  EXPECT_FALSE(Reader->SupIndex(Sharevault::idx3)->CurrentIsLocalCopy());
  EXPECT_FALSE(Reader->RemoteOfflineSupIndexesLoading());
  EXPECT_NE(Find(*Reader, "Hen"), nullptr);
}

TEST_F(OfflineRoads, AListCachedUnderAnotherEncryptionStateIsNeverApplied) {
  auto Host = StartHoldingHost();
  SaveFoxAndHen();
  {
    // The same list, as if stored while the database was encrypted.
    KVDBOflineThreaded::TOfflineDb Cache;
    Cache.Create(AnsiString(Platform::UnicodeToUtf8(KVDBOflineThreaded::OffLineCacheFileName())),
                 Sharevault::DbOpenReadWrite, KVDBOflineThreaded::DefaultOfflineCacheKey());
    AnsiString Text;
    bool Encrypted = false;
    Cache.CachedIndexList(CacheKey, 3, Text, Encrypted);
    ASSERT_FALSE(Text.IsEmpty());
    Sharevault::TKVMultiUserDBObjectFile Anyone;
    Cache.StoreIndexList(&Anyone, CacheKey, 3, Text, true);
  }
  HoldRst = true;
  auto Reader = OpenNamed();
  ASSERT_TRUE(Cached(*SupportOf(*Reader), 3).second);

  // The engine's first pause in its wait for the list: nothing was applied; the server may
  // answer now.
  bool Paused = false;
  bool HadList = true;
  bool WasLocalCopy = true;
  Sharevault::TKVSupIndexRef* Index = Reader->SupIndex(Sharevault::idx3);
  const std::thread::id Caller = std::this_thread::get_id();
  Platform::SetDelay([&](std::int64_t Ms) {
    if (std::this_thread::get_id() == Caller && !Paused) {
      Paused = true;
      HadList = Index->ListLoaded();
      WasLocalCopy = Index->CurrentIsLocalCopy();
      RstGate.Open();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(Ms));
  });
  ASSERT_NE(Find(*Reader, "Fox"), nullptr);
  EXPECT_TRUE(Paused);
  EXPECT_FALSE(HadList);
  EXPECT_FALSE(WasLocalCopy);
  EXPECT_FALSE(Index->CurrentIsLocalCopy());
}

TEST_F(OfflineRoads, TenRaisedFailuresLeaveTheThreadWorkingAndTheEleventhEndsIt) {
  auto Host = StartHoldingHost();
  SaveFoxAndHen();
  auto Reader = OpenNamed();
  ASSERT_NE(Find(*Reader, "Hen"), nullptr);
  Drain(*Reader);
  TOffLineSupport* Support = SupportOf(*Reader);
  TBackgroundThread* Thread = Support->ExistingThread();
  ASSERT_NE(Thread, nullptr);
  // The cache object of this database now serves another database object: every answer
  // stored from now on raises "Cache.FCurrentDb<>Adb::" on the thread.
  Sharevault::TKVMultiUserDBObjectFile Other;
  {
    const std::lock_guard<std::recursive_mutex> Hold(Thread->LockObj());
    Support->OffLineDb()->FindCache(CacheKey)->Bind(&Other, CacheKey);
  }
  Sharevault::TKVSupIndexRef* Index = Reader->SupIndex(Sharevault::idx3);
  // A read as of a client without a list: the server answers with the whole list, which the
  // thread applies and then fails to store.
  const auto WholeListRequest = [&] {
    auto Request = TBGTransactionData::Create(AnsiString(std::string("Rst.VX3N\0\0\0\0", 12)),
                                              AnsiString(".VX3"), TTransactionTypes::RfshSupInx,
                                              AnsiString("Rst"), Index, Reader.get());
    Request->FCacheKey = CacheKey;
    return Request;
  };
  for (int I = 1; I <= 10; ++I) {
    auto Request = WholeListRequest();
    ASSERT_TRUE(Thread->AddTransaction(Request)) << I;
    EXPECT_TRUE(Settled(*Request)) << I;  // the list itself was applied
  }
  Drain(*Reader);
  EXPECT_EQ(Thread->ErrorCount(), 10);
  EXPECT_FALSE(Thread->Terminated());
  EXPECT_TRUE(Thread->Connected());

  ASSERT_TRUE(Thread->AddTransaction(WholeListRequest()));
  ASSERT_TRUE(Thread->WaitEnded(60000));
  EXPECT_EQ(Thread->ErrorCount(), 11);
  EXPECT_EQ(Thread->QueueRefreshSupIndexList(Index, 3), nullptr);
  EXPECT_FALSE(Thread->AddTransaction(SimpleRequest(*Reader, "NoSuchCommand")));
  EXPECT_FALSE(Support->OLStreamACopyOfFileFromServer(AnsiString("x"), AnsiString(Dir.File("x"))));
  EXPECT_NE(
      PlatformTesting::ReadFileBytes(Dir.File("data") + "/Velmor Solutions/Remote_Clients.log")
          .find("Thread Error::Cache.FCurrentDb<>Adb::" + CacheKey.ToStdString()),
      std::string::npos);
}

// Saves made on a local copy, against the relayhost program: the thread fetches the server's
// list before the saves reach the server, and puts it in place while this thread goes on
// saving through the database. The saves are made again on the server's list by this thread
// alone (the database's connection and objects are never used from the background thread), and
// afterwards every saved object is found under its key as it is now.
TEST_F(OfflineRoads, SavesOnALocalCopyAreMadeAgainOnTheServersListByTheDatabasesThread) {
  auto Server = StartProgram();
  SaveFoxAndHen();
  auto Reader = OpenNamed();
  TOffLineSupport* Support = SupportOf(*Reader);
  Support->SetWaitPeriodMs(200);
  ASSERT_FALSE(Cached(*Support, 3).first.IsEmpty());  // the cache is open, the thread made
  TBackgroundThread* Thread = Support->BackgroundThread();
  ASSERT_FALSE(Thread->AltDbMissing());
  Sharevault::TKVSupIndexRef* Index = Reader->SupIndex(Sharevault::idx3);
  // A new record saved; the database holds it from then on.
  const auto SaveNew = [&Reader](const char* Name) {
    auto Record = std::make_unique<TNamedRecord>(nullptr, nullptr);
    Record->Name = AnsiString(Name);
    TNamedRecord* Kept = Record.get();
    return Reader->WriteIndexedObject(Record.release()) ? Kept : nullptr;
  };
  const auto No = [](Sharevault::TKVMultiUserDbBaseObj* Obj) { return Obj->IndexObj()->index(); };

  std::vector<TNamedRecord*> Saved;
  {
    // Held, the index's lock keeps the thread from putting the server's answer in place: the
    // refresh gets no answer in time and applies the cached list as a local copy. The server
    // answers before the saves below reach it.
    std::unique_lock<Platform::TCriticalSection> Hold(Index->ReloadLock());
    ASSERT_NE(Find(*Reader, "Fox"), nullptr);
    ASSERT_TRUE(Index->CurrentIsLocalCopy());
    for (const char* Name : {"Owl0", "Owl1", "Owl2", "Owl3", "Owl4"}) {
      Saved.push_back(SaveNew(Name));
      ASSERT_NE(Saved.back(), nullptr) << Name;
    }
    // A key changed on the copy: the list must end up with the new one only.
    Saved[3]->Name = AnsiString("Ibis");
    ASSERT_TRUE(Saved[3]->SaveToDb());
    ASSERT_TRUE(Index->CurrentIsLocalCopy());
  }

  // The thread now replaces the copy, while this thread goes on saving through the database.
  TNamedRecord* Ticker = SaveNew("Ticker");
  ASSERT_NE(Ticker, nullptr);
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  int Saves = 0;
  while (Index->CurrentIsLocalCopy() && std::chrono::steady_clock::now() < Deadline) {
    ASSERT_TRUE(Ticker->SaveToDb());
    ++Saves;
  }
  ASSERT_FALSE(Index->CurrentIsLocalCopy()) << Saves;
  Drain(*Reader);
  EXPECT_EQ(Thread->ErrorCount(), 0);

  // The list as it stands, not fetched again.
  const Sharevault::TKVSupIndexKeyListSnapshot List =
      Reader->SecondaryIndexStringList(Sharevault::idx3, false);
  ASSERT_NE(List, nullptr);
  std::vector<std::string> Keys;
  for (int I = 0; I < List->GetCount(); ++I) Keys.push_back(List->Key(I).ToStdString());
  EXPECT_EQ(Keys, (std::vector<std::string>{"Fox", "Hen", "Ibis", "Owl0", "Owl1", "Owl2", "Owl4",
                                            "Ticker"}));
  for (TNamedRecord* Record : Saved)
    EXPECT_EQ(Index->FindFirstExact(Record->Name), No(Record)) << Record->Name.ToStdString();
  EXPECT_EQ(Index->FindFirstExact(AnsiString("Owl3")), -1);
  EXPECT_EQ(Index->FindFirstExact(AnsiString("Ticker")), No(Ticker));
}

// The whole remote road through the relayhost program, over TCP and over its HTTP gateway: the
// handshake, the register list, a new object's "Put" with number 0, its "Pot" and "Lut" from a
// second client, its key list fetched by the thread's "Rst", and a 250000-byte server file the
// thread copies (in chunks over TCP, whole over HTTP).
class OfflineEndToEnd : public OfflineRoads, public ::testing::WithParamInterface<bool> {};

TEST_P(OfflineEndToEnd, TheWholeRemoteRoadRunsThroughTheProgram) {
  const bool Http = GetParam();
  auto Server = StartProgram({"--http-port", "0"});
  const std::string Line = Server->ReadLine(60000);
  ASSERT_EQ(Line.rfind("http-port ", 0), 0u) << Line;
  const std::string Gateway =
      Http ? "http://127.0.0.1:" + Line.substr(10) + "/cgi-bin/Relaygate.exe" : "";
  const std::string Transfer = "Tmp~FileTransfer~20261216_111111_0002Snap.tmp";
  std::filesystem::create_directory(Served() + "/TempSnapShots");
  PlatformTesting::WriteFileBytes(Served() + "/TempSnapShots/" + Transfer, Pattern(250000));

  std::vector<std::string> Sent;
  const auto Record = [&Sent](const AnsiString& Text) { Sent.push_back(Text.ToStdString()); };
  const auto SentCode = [&Sent](const std::string& Code) {
    for (const std::string& Text : Sent)
      if (Text.compare(0, 3, Code) == 0) return true;
    return false;
  };

  auto Writer = OpenNamed(Gateway);
  ASSERT_TRUE(Writer->Opened());
  EXPECT_EQ(Writer->IsHttpConnection(), Http);
  Writer->SetTransactionLogging(Record, {});
  Save(*Writer, "Owl");
  bool NewPut = false;
  for (const std::string& Text : Sent)
    if (Text.compare(0, 3, "Put") == 0 && Text.size() >= 7 &&
        Text.substr(3, 4) == std::string(4, '\0'))
      NewPut = true;
  EXPECT_TRUE(NewPut);
  Drain(*Writer);

  Sent.clear();
  auto Reader = OpenNamed(Gateway);
  Reader->SetTransactionLogging(Record, {});
  TNamedRecord* Owl = Find(*Reader, "Owl");
  ASSERT_NE(Owl, nullptr);
  EXPECT_EQ(Owl->Name, AnsiString("Owl"));
  Owl->SetLock(true);
  EXPECT_TRUE(Owl->GetLock());
  Owl->SetLock(false);
  EXPECT_TRUE(SentCode("Pot"));
  EXPECT_TRUE(SentCode("Lut"));
  // The key list came through the thread's own connection, not the reader's.
  EXPECT_FALSE(SentCode("Rst"));
  Drain(*Reader);
  EXPECT_EQ(Cached(*SupportOf(*Reader), 3).first.ToStdString().substr(0, 5), ".VX3Y");

  const std::string Local = Dir.File("copies/whole.tmp");
  std::filesystem::create_directory(Dir.File("copies"));
  ASSERT_TRUE(Reader->StreamACopyOfFileFromServer(
      AnsiString(("TempSnapShots\\" + Transfer).c_str()), AnsiString(Local), nullptr));
  Drain(*Reader);
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Local), Pattern(250000));
}

INSTANTIATE_TEST_SUITE_P(OverTcpAndHttp, OfflineEndToEnd, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& Info) {
                           return Info.param ? std::string("Http") : std::string("Tcp");
                         });

}  // namespace
