// Supplementary indexes of remote databases through the relayhost program: key lists fetched
// and stored with "Rst", keys filed with each "Put", the dates that tell lists apart, and the
// hold a locking read keeps on an index file, watched from real local processes.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "Platform/Exception.h"
#include "Platform/PlatformText.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/ChildClock.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/PausedClock.h"
#include "Relayhost/HostTestSupport.h"
#include "Relayhost/RemoteKeyedTesting.h"

// Named apart: the unity build puts several test files into one translation unit.
namespace RemoteSupIndexTesting {

using Bytewell::AnsiString;
using PlatformTesting::TChildProcess;
using RelayhostTesting::IndexFileEntries;
using RelayhostTesting::SaveKeyedThrough;
using RelayhostTesting::TKeyedLocalDb;
using RelayhostTesting::TKeyedRemoteDb;
using RelayhostTesting::TRemoteKeyed;
using Sharevault::idx3;
using Sharevault::idx7;

using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

std::string Hex(const std::string& Bytes) {
  static const char* const Digits = "0123456789ABCDEF";
  std::string Out;
  for (const char C : Bytes) {
    const auto B = static_cast<unsigned char>(C);
    if (!Out.empty()) Out += ' ';
    Out += Digits[B >> 4];
    Out += Digits[B & 15];
  }
  return Out;
}

std::string Le32(std::int32_t Value) {
  std::string Out;
  for (int I = 0; I < 4; ++I)
    Out.push_back(static_cast<char>(static_cast<std::uint32_t>(Value) >> (8 * I)));
  return Out;
}

// The image of an index file with these entries, in this order.
std::string IndexImage(const TEntries& Entries) {
  std::string Out = "\x69\x2B";
  Out.push_back(static_cast<char>(Entries.size() & 0xFF));
  Out.push_back(static_cast<char>((Entries.size() >> 8) & 0xFF));
  for (const auto& [Key, No] : Entries) {
    Out.push_back(static_cast<char>(Key.size()));
    Out += Key + Le32(No);
  }
  return Out + "\x6A\x2B";
}

TEntries ListEntries(const Sharevault::TKVSupIndexKeyList& List) {
  TEntries Out;
  for (int I = 0; I < List.GetCount(); ++I)
    Out.emplace_back(List.Key(I).ToStdString(), List.ObjectNo(I));
  return Out;
}

class RemoteSupIndexes : public RelayhostTesting::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Farvault::FarvaultStartUp();
    Keepsake::RegPersistentClasses({TRemoteKeyed::ClassRef()});
    setenv("XDG_DATA_HOME", Dir.File("data").c_str(), 1);
  }
  void TearDown() override {
    Farvault::FarvaultShutDown();
    HostTest::TearDown();
  }

  std::unique_ptr<TKeyedRemoteDb> OpenKeyed(bool Watch = true) {
    auto Db = std::make_unique<TKeyedRemoteDb>();
    Db->SetPersonality(AnsiString("TESTCLIENT01"));
    Farvault::TTCPConnectionSettings Settings;
    Settings.HeadTries = 2;
    Settings.ReadWaitMs = 20000;
    Db->Create(AnsiString("C:\\Data\\Clients.VDB"), Sharevault::DbOpenReadWrite, AnsiString(),
               AnsiString("127.0.0.1"), Port, false, Settings);
    if (Watch) {
      // Every request and reply body, as sent and received.
      Db->SetTransactionLogging(
          [this](const AnsiString& A) { Sent.push_back(A.ToStdString()); },
          [this](const AnsiString& A) { Received.push_back(A.ToStdString()); });
    }
    return Db;
  }
  std::string ServedBase() const { return Served() + "/Clients"; }
  std::string IndexPath(char Slot) const { return ServedBase() + ".VX" + Slot; }
  std::string ServedLog() const { return PlatformTesting::ReadFileBytes(ServedBase() + ".log"); }
  std::string LastSent(const std::string& Code) const {
    for (auto It = Sent.rbegin(); It != Sent.rend(); ++It)
      if (It->rfind(Code, 0) == 0) return *It;
    return "(none)";
  }
  // Whether another process can have slot 3's index file alone now.
  bool FreeForAnotherProcess() const {
    const std::string Path = IndexPath('3');
    TChildProcess Probe([&](TChildProcess&) {
      try {
        Platform::TFileStream Held(Platform::Utf8ToUnicode(Path),
                                   Platform::fmOpenReadWrite | Platform::fmShareExclusive);
        return 0;
      } catch (const Platform::Exception&) {
        return 1;
      }
    });
    return Probe.Wait() == 0;
  }
  // A local process saves a keyed object on the served files.
  std::int32_t SaveLocally(const std::string& Key) const {
    const std::string Base = ServedBase();
    TChildProcess Local([&](TChildProcess&) {
      TKeyedLocalDb Db;
      Db.Open(AnsiString(Base.c_str()), Sharevault::DbOpenReadWrite);
      TRemoteKeyed* Obj = SaveKeyedThrough(Db, Key);
      return Obj != nullptr ? 0 : 1;
    });
    return Local.Wait();
  }
  Sharevault::TKVSupIndexRef* Slot3(TKeyedRemoteDb& Db) const { return Db.SupIndex(idx3); }

  std::vector<std::string> Sent;
  std::vector<std::string> Received;
};

TEST_F(RemoteSupIndexes, KeysTravelBehindThePutAndBothSidesHoldThem) {
  auto Server = StartProgram();
  auto Db = OpenKeyed();
  TRemoteKeyed* Obj = SaveKeyedThrough(*Db, "Fox", "Seven");
  ASSERT_NE(Obj, nullptr);
  const std::int32_t N = Obj->index();
  EXPECT_EQ(IndexFileEntries(ServedBase(), idx7), (TEntries{{"Seven", N}}));

  // Without its slot 7 key the object leaves slot 7 on the server; "Fox" travels alone.
  Obj->Key7 = AnsiString();
  ASSERT_TRUE(Obj->SaveToDb());
  const std::string Put = LastSent("Put");
  EXPECT_EQ(Hex(Put.substr(Put.size() - 8)), "2A 03 03 00 46 6F 78 2A");
  EXPECT_EQ(IndexFileEntries(ServedBase(), idx7), TEntries{});
  EXPECT_EQ(IndexFileEntries(ServedBase(), idx3), (TEntries{{"Fox", N}}));

  // A key of 300 characters travels as its first 250, and both sides hold those.
  TRemoteKeyed* Long = SaveKeyedThrough(*Db, std::string(300, 'L'));
  ASSERT_NE(Long, nullptr);
  const std::string LongPut = LastSent("Put");
  EXPECT_EQ(Hex(LongPut.substr(LongPut.size() - 255, 4)), "2A 03 FA 00");
  const TEntries Expected = {{"Fox", N}, {std::string(250, 'L'), Long->index()}};
  EXPECT_EQ(IndexFileEntries(ServedBase(), idx3), Expected);
  EXPECT_EQ(ListEntries(*Slot3(*Db)->CurrentList()), Expected);

  // Another client finds the object by its key through the server's list.
  auto Other = OpenKeyed(false);
  Sharevault::TKVMultiUserDbBaseObj* Found =
      Other->ReadFileObjectBySecondaryIndex(AnsiString("fox"), idx3, true, true);
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(Found->index(), N);
}

TEST_F(RemoteSupIndexes, ListsTravelOnlyWhenTheServersDateDiffers) {
  auto Server = StartProgram();
  auto Db = OpenKeyed();
  Sharevault::TKVSupIndexRef* Index = Slot3(*Db);
  // No file yet: "N" with -1, and the client knows the server has no list.
  Db->SecondaryIndexStringList(idx3, true);
  EXPECT_EQ(Hex(Received.back()), Hex(".VX3N" + Le32(-1)));
  EXPECT_TRUE(Index->NoListOnServer());
  EXPECT_EQ(Index->CurrentList()->GetCount(), 0);

  TRemoteKeyed* Obj = SaveKeyedThrough(*Db, "Ann");
  ASSERT_NE(Obj, nullptr);
  Index->DropIndexData();
  Db->SecondaryIndexStringList(idx3, true);
  const std::int32_t Date = Index->LastFileDate();
  EXPECT_EQ(Received.back(), ".VX3Y" + Le32(Date) + IndexImage({{"Ann", Obj->index()}}));
  // A current list gets the 9-byte "N", a read for an update "L".
  Db->SecondaryIndexStringList(idx3, true);
  EXPECT_EQ(Hex(Received.back()), Hex(".VX3N" + Le32(Date)));
  Platform::TMemoryStream Fetch;
  Index->LoadFromFile(&Fetch);
  EXPECT_EQ(Hex(Received.back()), Hex(".VX3L" + Le32(Date)));
  EXPECT_FALSE(FreeForAnotherProcess());
  Index->SaveToFile(nullptr);  // the update ends the hold
  EXPECT_EQ(LastSent("Rst").substr(0, 8), "Rst.VX3Y");
  EXPECT_TRUE(FreeForAnotherProcess());

  // An answer older than the list held changes nothing; the server's newer one replaces it.
  const std::string Older = ".VX3Y" + Le32(Index->LastFileDate() - 1) + IndexImage(TEntries());
  EXPECT_TRUE(Db->RefreshIndexListFromTransactionRtn(Index, AnsiString(std::string_view(Older)),
                                                     ".VX3", false));
  EXPECT_EQ(Index->CurrentList()->GetCount(), 1);
  ASSERT_EQ(SaveLocally("Bob"), 0);
  Db->SecondaryIndexStringList(idx3, true);
  EXPECT_GT(Index->LastFileDate(), Date);
  EXPECT_EQ(Index->CurrentList()->GetCount(), 2);
}

TEST_F(RemoteSupIndexes, AnOutdatedListIsRefusedAndLoggedUnlessItsSenderHoldsTheWholeDatabase) {
  auto Server = StartProgram();
  auto Db = OpenKeyed();
  TRemoteKeyed* Mine = SaveKeyedThrough(*Db, "Mine");
  ASSERT_NE(Mine, nullptr);
  Db->SecondaryIndexStringList(idx3, true);
  const std::int32_t Date = Slot3(*Db)->LastFileDate();
  ASSERT_EQ(SaveLocally("Local"), 0);
  const TEntries Both = IndexFileEntries(ServedBase(), idx3);
  ASSERT_EQ(Both.size(), 2u);

  Slot3(*Db)->SaveToFile(nullptr);
  EXPECT_EQ(Received.back().substr(0, 5), ".VX3N");
  EXPECT_NE(Received.back().substr(5, 4), Le32(Date));  // the server's date, to read again
  EXPECT_EQ(IndexFileEntries(ServedBase(), idx3), Both);
  EXPECT_NE(ServedLog().find("Index File Out of date .VX3::"), std::string::npos) << ServedLog();
  EXPECT_NE(ServedLog().find("Count::1No One::Mine"), std::string::npos);

  // A list based on an older file from the holder of the whole-database lock is stored.
  ASSERT_EQ(SaveLocally("Local 2"), 0);
  ASSERT_TRUE(Db->StartBulkUpDate());
  const std::string Stale = "Rst.VX3Y" + Le32(Date) + IndexImage(TEntries{{"Mine", Mine->index()}});
  EXPECT_EQ(Db->DispatchTransaction(AnsiString(std::string_view(Stale))).View().substr(0, 5),
            ".VX3N");
  EXPECT_EQ(IndexFileEntries(ServedBase(), idx3), (TEntries{{"Mine", Mine->index()}}));
  ASSERT_TRUE(Db->EndBulkUpDate());
}

TEST_F(RemoteSupIndexes, ABulkUpdateSendsNoKeysAndItsEndSendsTheLists) {
  auto Server = StartProgram();
  auto Db = OpenKeyed();
  ASSERT_TRUE(Db->StartBulkUpDate());
  TRemoteKeyed* Obj = SaveKeyedThrough(*Db, "Bulky");
  ASSERT_NE(Obj, nullptr);
  const std::int32_t N = Obj->index();
  EXPECT_EQ(LastSent("Put").find("Bulky*"), std::string::npos);
  EXPECT_EQ(IndexFileEntries(ServedBase(), idx3), TEntries{});
  ASSERT_TRUE(Db->EndBulkUpDate());
  EXPECT_EQ(IndexFileEntries(ServedBase(), idx3), (TEntries{{"Bulky", N}}));
}

TEST_F(RemoteSupIndexes, ALocalCopyTakesItsSavesIntoTheServersList) {
  auto Server = StartProgram();
  auto Db = OpenKeyed();
  Sharevault::TKVSupIndexRef* Index = Slot3(*Db);
  // A cached list, as offline support hands one over before the server answers.
  const std::string Cached = ".VX3Y" + Le32(1) + IndexImage(TEntries());
  ASSERT_TRUE(Db->RefreshIndexListFromTransactionRtn(Index, AnsiString(std::string_view(Cached)),
                                                     ".VX3", true));
  TRemoteKeyed* A = SaveKeyedThrough(*Db, "Alpha");
  TRemoteKeyed* B = SaveKeyedThrough(*Db, "Beta");
  ASSERT_NE(A, nullptr);
  ASSERT_NE(B, nullptr);
  EXPECT_TRUE(Index->CurrentIsLocalCopy());

  Db->SecondaryIndexStringList(idx3, true);
  EXPECT_FALSE(Index->CurrentIsLocalCopy());
  EXPECT_EQ(ListEntries(*Index->CurrentList()),
            (TEntries{{"Alpha", A->index()}, {"Beta", B->index()}}));
}

TEST_F(RemoteSupIndexes, AListImageOverTwoMillionBytesFails) {
  TEntries Many;
  for (int I = 0; I < 10000; ++I) {
    const std::string Key = std::to_string(100000 + I);
    Many.emplace_back(Key + std::string(250 - Key.size(), 'k'), I + 2);
  }
  PlatformTesting::WriteFileBytes(IndexPath('3'), IndexImage(Many));
  auto Server = StartProgram();
  auto Db = OpenKeyed();
  std::string Failure = "no failure";
  try {
    Db->SecondaryIndexStringList(idx3, true);
  } catch (const std::exception& E) {
    Failure = E.what();
  }
  EXPECT_EQ(
      Failure.rfind("RefreshIndexListFromTransactionRtn:RefreshSupIndexList::<Bad Index File", 0),
      0u)
      << Failure.substr(0, 200);
}

// ---- Real processes ----------------------------------------------------------------------

TEST_F(RemoteSupIndexes, TwoClientsAndALocalProcessAddKeysAtOnceAndNoneIsLost) {
  auto Server = StartProgram();
  const std::string Base = ServedBase();
  constexpr int Each = 15;
  std::vector<std::unique_ptr<TChildProcess>> Writers;
  for (int W = 0; W < 3; ++W) {
    Writers.push_back(std::make_unique<TChildProcess>([&, W](TChildProcess& Self) {
      std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Db;
      if (W < 2) {
        Db = OpenKeyed(false);
      } else {
        auto Local = std::make_unique<TKeyedLocalDb>();
        Local->Open(AnsiString(Base.c_str()), Sharevault::DbOpenReadWrite);
        Db = std::move(Local);
      }
      Self.Signal();
      Self.WaitForParent();
      for (int I = 0; I < Each; ++I) {
        if (SaveKeyedThrough(*Db, "w" + std::to_string(W) + "-" + std::to_string(I)) == nullptr)
          return 1;
      }
      return 0;
    }));
  }
  for (auto& Writer : Writers) Writer->WaitForSignal();
  for (auto& Writer : Writers) Writer->Release();
  for (auto& Writer : Writers) ASSERT_EQ(Writer->Wait(), 0);

  const TEntries Entries = IndexFileEntries(Base, idx3);
  EXPECT_EQ(Entries.size(), 3u * Each);
  for (int W = 0; W < 3; ++W) {
    for (int I = 0; I < Each; ++I) {
      const std::string Key = "w" + std::to_string(W) + "-" + std::to_string(I);
      int Seen = 0;
      for (const auto& Entry : Entries) Seen += Entry.first == Key ? 1 : 0;
      EXPECT_EQ(Seen, 1) << Key;
    }
  }
}

// A client's hold of an index file that it leaves unused for ten seconds on the server's clock
// ends by itself: a local writer that found the file held then stores its key.
TEST_F(RemoteSupIndexes, ASilentClientsHoldEndsByItselfAndALocalWriterGoesOn) {
  PlatformTesting::TChildClock ServerClock;
  auto Server = StartProgram({"--timer-ms", "200"}, {ServerClock.Setting()});
  auto Db = OpenKeyed();
  ASSERT_NE(SaveKeyedThrough(*Db, "Held"), nullptr);
  Platform::TMemoryStream Fetch;
  Slot3(*Db)->LoadFromFile(&Fetch);  // "L", and nothing more from this client
  ASSERT_EQ(Received.back().substr(0, 5), ".VX3L");

  const std::string Base = ServedBase();
  TChildProcess Writer([&](TChildProcess& Self) {
    TKeyedLocalDb Local;
    Local.Open(AnsiString(Base.c_str()), Sharevault::DbOpenReadWrite);
    // The entries as another process reads them; -1 while the file cannot be read.
    const auto Count = [&]() -> int {
      try {
        return static_cast<int>(IndexFileEntries(Base, idx3).size());
      } catch (const std::exception&) {
        return -1;
      }
    };
    // Tries until its key is in the file; the first that fails tells the test, which then
    // moves the server's clock past the hold. That first try's waits for the held file can
    // only end by their time-out: their pauses pass at once.
    auto FirstTry = std::make_unique<PlatformTesting::TPausedClock>();
    bool Told = false;
    const auto Start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - Start < std::chrono::minutes(2)) {
      const int Before = Count();
      if (Before >= 0) {
        SaveKeyedThrough(Local, "Local");
        if (Count() > Before) return Told ? 0 : 2;
      }
      if (!Told) {
        Told = true;
        FirstTry.reset();
        Self.Signal();
      }
    }
    return 1;
  });
  Writer.WaitForSignal();
  ServerClock.Advance(10000);
  EXPECT_EQ(Writer.Wait(), 0);
  EXPECT_NE(ServedLog().find("Index hold released after 10 s unused::.VX3"), std::string::npos);
}

TEST_F(RemoteSupIndexes, AnotherSessionsPlainReadLeavesTheHoldAndTheHoldersEndReleasesIt) {
  auto Server = StartProgram();
  auto Holder = OpenKeyed();
  ASSERT_NE(SaveKeyedThrough(*Holder, "Held"), nullptr);
  Platform::TMemoryStream Fetch;
  Slot3(*Holder)->LoadFromFile(&Fetch);
  EXPECT_FALSE(FreeForAnotherProcess());

  auto Reader = OpenKeyed(false);
  EXPECT_EQ(Reader->SecondaryIndexStringList(idx3, true)->GetCount(), 1);
  EXPECT_FALSE(FreeForAnotherProcess());

  // The holder's connection ends: its session ends, and so does the hold.
  Holder.reset();
  bool Free = false;
  for (int Try = 0; Try < 100 && !Free; ++Try) {
    Free = FreeForAnotherProcess();
    if (!Free) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(Free);
}

}  // namespace RemoteSupIndexTesting
