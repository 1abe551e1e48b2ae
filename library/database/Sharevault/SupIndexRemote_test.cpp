// The supplementary indexes of a remote database, client side, over the loopback to a server
// database on real files: the "Rst" bodies byte for byte, the answers a client applies, the
// keys behind a "Put", local copies, the offline road and the copy-on-write lists.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Sharevault/SupIndexRemoteTestSupport.h"
#include "Sharevault/TOffLineSupportBase.h"

namespace Sharevault {
namespace {

using PlatformTesting::WriteFileBytes;
using SharevaultTesting::B;
using SharevaultTesting::Entries;
using SharevaultTesting::IndexImage;
using SharevaultTesting::MessageOf;
using SharevaultTesting::RstBody;
using SharevaultTesting::RstDateOf;
using SharevaultTesting::S;
using SharevaultTesting::TKeyedObj;

using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

class SupIndexRemote : public SharevaultTesting::RemoteSupIndexTest {
 protected:
  TKVSupIndexRef* Slot3() const { return Client->SupIndex(idx3); }
  bool Apply(const std::string& Answer, const char* Extension = ".VX3", bool LocalCopy = false) {
    return Client->RefreshIndexListFromTransactionRtn(Slot3(), AnsiString(std::string_view(Answer)),
                                                      Extension, LocalCopy);
  }
  TKeyedObj* SaveRemote(const std::string& Key) { return SaveKeyed(*Client, Key); }
  std::string LastPut() const {
    for (auto It = Client->Requests().rbegin(); It != Client->Requests().rend(); ++It) {
      if (It->View().starts_with("Put")) return S(*It);
    }
    return "(none)";
  }
};

TEST_F(SupIndexRemote, RequestBodiesCarryExtensionActionDateAndOnlyWithYTheImage) {
  // A list from the server with a date, so that the requests carry it.
  const std::string Image = IndexImage({{"Ann", 5}, {"Bob", 9}});
  ASSERT_TRUE(Apply(RstBody(".VX3", 'Y', 0x01020304, Image)));
  struct TCase {
    bool Save, StreamGiven;
    std::string Expected;
  } Cases[] = {
      {false, false, ".VX3N" + B({4, 3, 2, 1})},
      {false, true, ".VX3L" + B({4, 3, 2, 1})},
      {true, false, ".VX3Y" + B({4, 3, 2, 1}) + Image},
      {true, true, ".VX3Y" + B({4, 3, 2, 1}) + Image},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(S(Client->PackSupIndexList(Slot3(), Case.Save, Case.StreamGiven)), Case.Expected)
        << Case.Save << Case.StreamGiven;
  }
  // Without a list a save has nothing to send; anything but an index packs nothing.
  EXPECT_EQ(S(Client->PackSupIndexList(Client->SupIndex(idx7), true, false)),
            ".VX7N" + B({0, 0, 0, 0}));
  EXPECT_EQ(S(Client->PackSupIndexList(Client, true, false)), "");
}

TEST_F(SupIndexRemote, AnswersAreAppliedByActionAndDate) {
  const std::string First = IndexImage({{"Ann", 5}});
  const std::string Second = IndexImage({{"Bob", 9}, {"Cy", 2}});
  ASSERT_TRUE(Apply(RstBody(".VX3", 'Y', 100, First)));
  EXPECT_EQ(Slot3()->LastFileDate(), 100);

  // An older list is ignored (the answer still counts as a list).
  EXPECT_TRUE(Apply(RstBody(".VX3", 'Y', 99, Second)));
  EXPECT_EQ(Entries(*Slot3()->CurrentList()), (TEntries{{"Ann", 5}}));
  // An equal date replaces, and so does a newer, also with an empty list.
  EXPECT_TRUE(Apply(RstBody(".VX3", 'Y', 100, Second)));
  EXPECT_EQ(Entries(*Slot3()->CurrentList()), (TEntries{{"Bob", 9}, {"Cy", 2}}));
  EXPECT_TRUE(Apply(RstBody(".VX3", 'Y', 101, IndexImage({}))));
  EXPECT_EQ(Slot3()->CurrentList()->GetCount(), 0);
  EXPECT_EQ(Slot3()->LastFileDate(), 101);

  // "L" and "N" keep the list and take the date.
  ASSERT_TRUE(Apply(RstBody(".VX3", 'Y', 102, First)));
  EXPECT_FALSE(Apply(RstBody(".VX3", 'N', 105)));
  EXPECT_EQ(Slot3()->LastFileDate(), 105);
  EXPECT_FALSE(Apply(RstBody(".VX3", 'L', 106)));
  EXPECT_EQ(Slot3()->LastFileDate(), 106);
  EXPECT_EQ(Entries(*Slot3()->CurrentList()), (TEntries{{"Ann", 5}}));
  EXPECT_FALSE(Slot3()->NoListOnServer());
}

TEST_F(SupIndexRemote, NoListOnTheServerLeavesAnEmptyList) {
  ASSERT_FALSE(Slot3()->ListLoaded());
  EXPECT_FALSE(Apply(RstBody(".VX3", 'N', -1)));
  EXPECT_TRUE(Slot3()->ListLoaded());
  EXPECT_EQ(Slot3()->CurrentList()->GetCount(), 0);
  EXPECT_TRUE(Slot3()->NoListOnServer());
}

TEST_F(SupIndexRemote, MalformedAnswersRaiseAndAreLogged) {
  ASSERT_TRUE(Apply(RstBody(".VX3", 'Y', 7, IndexImage({{"Ann", 5}}))));
  const std::string Wrapped = "RefreshIndexListFromTransactionRtn:";
  struct TCase {
    std::string Answer;
    std::string Message;
    bool Logged;
  } Cases[] = {
      {".VX3N" + B({1, 0, 0}), Wrapped + "RefreshSupIndexList::<>::.VX3N[01][00][00]", true},
      {RstBody(".VX3", 'Q', 7), Wrapped + "RefreshSupIndexList::<>::.VX3Q[07][00][00][00]", true},
      {RstBody(".VX3", 'Y', 7, "XY"),
       Wrapped + "RefreshSupIndexList::<Bad Index File <.VX3> Start Reg No= 22872>::.VX3Y[07][00]"
                 "[00][00]XY",
       true},
      {RstBody(".VX4", 'N', 7), Wrapped + "InxId:.VX4N[07][00][00][00]", false},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(MessageOf([&] { Apply(Case.Answer); }), Case.Message);
    EXPECT_EQ(
        ClientLog().find("not (ActionChar in [L, N, Y])::" +
                         Case.Message.substr(Case.Message.rfind("::") + 2)) != std::string::npos,
        Case.Logged)
        << Case.Message;
    EXPECT_EQ(Entries(*Slot3()->CurrentList()), (TEntries{{"Ann", 5}}));
    EXPECT_EQ(Slot3()->LastFileDate(), 7);
  }
}

TEST_F(SupIndexRemote, AnImageIsReadForItsFirstTwoMillionBytesOnly) {
  // 10000 keys of 250 bytes: an image of 2,550,006 bytes, cut before its end marker.
  std::vector<std::pair<std::string, std::int32_t>> Many;
  for (int I = 0; I < 10000; ++I) {
    std::string Key = std::to_string(100000 + I);
    Many.emplace_back(Key + std::string(250 - Key.size(), 'k'), I + 1);
  }
  const std::string Big = IndexImage(Many);
  ASSERT_GT(Big.size(), 2000000u);
  EXPECT_EQ(MessageOf([&] { Apply(RstBody(".VX3", 'Y', 7, Big)); })
                .rfind("RefreshIndexListFromTransactionRtn:RefreshSupIndexList::<Bad Index File "
                       "<.VX3>  End Reg No= ",
                       0),
            0u);
  Many.resize(7000);  // 1,785,006 bytes
  EXPECT_TRUE(Apply(RstBody(".VX3", 'Y', 7, IndexImage(Many))));
  EXPECT_EQ(Slot3()->CurrentList()->GetCount(), 7000);
}

TEST_F(SupIndexRemote, ASaveCarriesItsKeysAndTheServerFilesThem) {
  Seven = "old seven";
  TKeyedObj* Obj = SaveRemote("Fox");
  const std::int32_t N = No(Obj);
  // Slot 3's entry, then slot 7's, in slot order behind the stream.
  EXPECT_EQ(LastPut().substr(LastPut().size() - 8 - 14),
            B({0x2A, 3, 3, 0}) + "Fox*" + B({0x2A, 7, 9, 0}) + "old seven*");
  EXPECT_EQ(ServerIndex('3'), IndexImage({{"Fox", N}}));
  EXPECT_EQ(ServerIndex('7'), IndexImage({{"old seven", N}}));

  // Slot 7 has no key now: only slot 3 travels, and the server drops the object from 7.
  Seven.clear();
  ASSERT_TRUE(Obj->SaveToDb());
  const std::string Tail = LastPut().substr(LastPut().size() - 8);
  EXPECT_EQ(Tail, B({0x2A, 0x03, 0x03, 0x00, 0x46, 0x6F, 0x78, 0x2A}));
  EXPECT_EQ(ServerIndex('7').substr(0, 4), B({0x69, 0x2B, 0, 0}));
  EXPECT_EQ(ServerIndex('3'), IndexImage({{"Fox", N}}));
  // The client's own lists followed without asking the server again.
  EXPECT_EQ(Entries(*Slot3()->CurrentList()), (TEntries{{"Fox", N}}));
  EXPECT_EQ(Client->SupIndex(idx7)->CurrentList()->GetCount(), 0);
  EXPECT_FALSE(S(Client->Requests().back()).starts_with("Rst"));
}

// A client's save with no key for a slot, after a client of another server on the same files
// filed a key there for the object that this server's list does not hold: the server decides
// the removal on the list read from the file it holds for the change, and the entry goes.
TEST_F(SupIndexRemote, AnEmptyKeyRemovesAnEntryAnotherServerFiledMeanwhile) {
  const std::int32_t Other = No(SaveRemote("Other"));
  TKeyedObj* Obj = SaveRemote("");
  const std::int32_t N = No(Obj);
  ASSERT_EQ(OnDisk('3'), (TEntries{{"Other", Other}}));
  {
    auto OtherServer = OpenDb(DbOpenReadWrite);
    SharevaultTesting::TLoopbackExecutor OtherExecutor(*OtherServer);
    SharevaultTesting::TKeyedLoopbackClient OtherClient(
        [&](const AnsiString& Request) { return OtherExecutor.Answer(Request); },
        AnsiString(Dir.File("other.log").c_str()), &Seven);
    OtherClient.Connect();
    auto* Theirs = dynamic_cast<TKeyedObj*>(OtherClient.ReadFileObjectByIndex(N));
    ASSERT_NE(Theirs, nullptr);
    Theirs->Key = "SECOND";
    ASSERT_TRUE(Theirs->SaveToDb());
  }
  ASSERT_EQ(OnDisk('3'), (TEntries{{"Other", Other}, {"SECOND", N}}));
  Obj->RefreshFromDb(false);
  ASSERT_EQ(S(Obj->Key), "SECOND");
  Obj->Key = "";
  ASSERT_TRUE(Obj->SaveToDb());
  EXPECT_EQ(OnDisk('3'), (TEntries{{"Other", Other}}));
}

TEST_F(SupIndexRemote, AKeyOf300CharactersTravelsAs250OnBothSides) {
  const std::string Long(300, 'q');
  TKeyedObj* Obj = SaveRemote(Long);
  const std::string Put = LastPut();
  EXPECT_EQ(Put.substr(Put.size() - 255), B({0x2A, 3, 0xFA, 0x00}) + std::string(250, 'q') + "*");
  EXPECT_EQ(Entries(*Slot3()->CurrentList()), (TEntries{{std::string(250, 'q'), No(Obj)}}));
  EXPECT_EQ(ServerIndex('3'), IndexImage({{std::string(250, 'q'), No(Obj)}}));
}

TEST_F(SupIndexRemote, AKeyFunctionThatRaisesFilesTheObjectUnderTheErrorKey) {
  auto* Obj = new TKeyedObj(nullptr, nullptr);
  Obj->Key = "Never";
  Obj->Raise = true;
  ASSERT_TRUE(Client->WriteIndexedObject(Obj));
  EXPECT_NE(LastPut().find(B({0x2A, 3, 15, 0}) + "BIG INDEX ERROR*"), std::string::npos);
  EXPECT_EQ(Entries(*Slot3()->CurrentList()), (TEntries{{"BIG INDEX ERROR", No(Obj)}}));
}

TEST_F(SupIndexRemote, NoKeysTravelDuringABulkUpdateAndItsEndSendsTheLists) {
  ASSERT_TRUE(Client->StartBulkUpDate());
  TKeyedObj* Obj = SaveRemote("Bulky");
  const std::int32_t N = No(Obj);
  const std::string Put = LastPut();
  EXPECT_EQ(Put.find("Bulky*"), std::string::npos);
  EXPECT_EQ(S(Client->PackageIndexChanges(Obj)), "");
  // The end sends the whole list, which the server takes from the lock's holder.
  ASSERT_TRUE(Client->EndBulkUpDate());
  EXPECT_EQ(ServerIndex('3'), IndexImage({{"Bulky", N}}));
}

TEST_F(SupIndexRemote, ACurrentListGetsANineByteAnswer) {
  TKeyedObj* Obj = SaveRemote("Ann");
  Slot3()->DropIndexData();
  const TKVSupIndexKeyListSnapshot First = Client->SecondaryIndexStringList(idx3, true);
  EXPECT_EQ(Entries(*First), (TEntries{{"Ann", No(Obj)}}));
  const std::int32_t Date = Slot3()->LastFileDate();
  ASSERT_GT(Date, 0);

  Client->SecondaryIndexStringList(idx3, true);
  EXPECT_EQ(LastRstReply(), RstBody(".VX3", 'N', Date));
  // A read for an update, outside a bulk update, is answered "L".
  Platform::TMemoryStream Fetch;
  Slot3()->LoadFromFile(&Fetch);
  EXPECT_EQ(LastRstReply(), RstBody(".VX3", 'L', Date));
  EXPECT_EQ(Entries(*Slot3()->CurrentList()), (TEntries{{"Ann", No(Obj)}}));
}

TEST_F(SupIndexRemote, AnotherClientsSaveReachesALookupThroughTheServer) {
  auto* Other = NewClient("other.log");
  TKeyedObj* Obj = SaveKeyed(*Other, "Zed");
  Slot3()->DropIndexData();
  TKVMultiUserDbBaseObj* Found =
      Client->ReadFileObjectBySecondaryIndex(AnsiString("zed"), idx3, true, true);
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(Found->index(), No(Obj));
}

// A remote lookup holds the object it is handed to its entry's key as a local one does: an
// entry damaged on the server to name another object is reported, never answered with that
// object, and the entries that lead to their own objects are found as ever.
TEST_F(SupIndexRemote, AnEntryNamingAnObjectOfAnotherKeyIsReported) {
  const std::int32_t Ann = No(SaveRemote("Ann"));
  const std::int32_t Bob = No(SaveRemote("Bob"));
  const std::int32_t Cy = No(SaveRemote("Cy"));
  WriteFileBytes(IndexFile('3'), IndexImage({{"Ann", Bob}, {"Bob", Ann}, {"Cy", Cy}}));
  Slot3()->DropIndexData();
  Client->SetSuppressDbErrors(true);
  EXPECT_EQ(Client->ReadFileObjectBySecondaryIndex(AnsiString("Ann"), idx3, true, true), nullptr);
  EXPECT_NE(S(Client->LastDbError())
                .find("Index Key Mismatch ::.VX3::Ann::Object " + std::to_string(Bob) + "::Bob"),
            std::string::npos)
      << S(Client->LastDbError());
  TKVMultiUserDbBaseObj* Found =
      Client->ReadFileObjectBySecondaryIndex(AnsiString("Cy"), idx3, true, true);
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(Found->index(), Cy);
}

TEST_F(SupIndexRemote, ALocalCopyTakesBothSavesIntoTheServersList) {
  // The list a cache would give: the server's first object only.
  TKeyedObj* First = SaveRemote("First");
  const std::int32_t Date = Slot3()->LastFileDate();
  const std::string OnlyFirst = IndexImage({{"First", No(First)}});
  ASSERT_TRUE(Apply(RstBody(".VX3", 'Y', Date + 1, OnlyFirst), ".VX3", true));
  ASSERT_TRUE(Slot3()->CurrentIsLocalCopy());
  TKeyedObj* A = SaveRemote("Alpha");
  TKeyedObj* Bee = SaveRemote("Beta");
  EXPECT_EQ(Slot3()->CurrentList()->GetCount(), 3);
  const TEntries All{{"Alpha", No(A)}, {"Beta", No(Bee)}, {"First", No(First)}};

  // Another local copy without them, as a second refresh the server did not answer in time
  // gives: the saves are made on it too, and stay recorded for the server's list.
  ASSERT_TRUE(Apply(RstBody(".VX3", 'Y', Date + 1, OnlyFirst), ".VX3", true));
  EXPECT_EQ(Entries(*Slot3()->IndexList()), All);

  // The server's list, fetched before the two saves reached it, put in place from a thread of
  // its own as a background worker does: that thread reads no object through the database;
  // this thread's next use of the list makes the saves again.
  Client->ClearRequests();
  std::thread Worker([&] { Apply(RstBody(".VX3", 'Y', Date + 2, OnlyFirst)); });
  Worker.join();
  EXPECT_FALSE(Slot3()->CurrentIsLocalCopy());
  EXPECT_TRUE(Client->Requests().empty());
  EXPECT_EQ(Entries(*Slot3()->CurrentList()), (TEntries{{"First", No(First)}}));
  EXPECT_EQ(Slot3()->FindFirstExact(AnsiString("Beta")), No(Bee));
  EXPECT_EQ(Entries(*Slot3()->CurrentList()), All);
  // The changes were made once: a second server list brings nothing back.
  ASSERT_TRUE(Apply(RstBody(".VX3", 'Y', Date + 3, OnlyFirst)));
  EXPECT_EQ(Slot3()->IndexList()->GetCount(), 1);
}

class TWaitingOffline : public TOffLineSupportBase {
 public:
  TWaitingOffline(TKVMultiUserDBObjectFile* Db, std::string Answer)
      : TOffLineSupportBase(Db), FAnswer(std::move(Answer)) {}
  void OLRefreshSupIndexList(Platform::TObject* Index, const AnsiString& Ext) override {
    ++Calls;
    // The worker answers from a thread of its own while the caller waits.
    std::thread Worker([this, Index, Ext] {
      FDb->RefreshIndexListFromTransactionRtn(Index, AnsiString(std::string_view(FAnswer)), Ext,
                                              true);
    });
    Worker.join();
  }
  int Calls = 0;

 private:
  std::string FAnswer;
};

class TOfflineClient : public SharevaultTesting::TKeyedLoopbackClient {
 public:
  using TKeyedLoopbackClient::TKeyedLoopbackClient;
  TOffLineSupportBase* OfflineObj() override { return Offline.get(); }
  std::unique_ptr<TOffLineSupportBase> Offline;
};

TEST_F(SupIndexRemote, APlainReadGoesToTheOfflineWorkerAndUpdatesDoNot) {
  std::string NoSeven;
  TOfflineClient Cached(Executor->AsAnswer(), AnsiString(Dir.File("offline.log").c_str()),
                        &NoSeven);
  auto* Worker = new TWaitingOffline(&Cached, RstBody(".VX3", 'Y', 4, IndexImage({{"Kept", 3}})));
  Cached.Offline.reset(Worker);
  Cached.ClearRequests();

  Cached.SecondaryIndexStringList(idx3, false);
  EXPECT_EQ(Worker->Calls, 1);
  EXPECT_TRUE(Cached.Requests().empty());
  EXPECT_TRUE(Cached.SupIndex(idx3)->CurrentIsLocalCopy());
  EXPECT_EQ(Entries(*Cached.SupIndex(idx3)->CurrentList()), (TEntries{{"Kept", 3}}));

  // A read for an update asks the server itself.
  Platform::TMemoryStream Fetch;
  Cached.SupIndex(idx3)->LoadFromFile(&Fetch);
  EXPECT_EQ(Worker->Calls, 1);
  ASSERT_FALSE(Cached.Requests().empty());
  EXPECT_EQ(S(Cached.Requests().back()).substr(0, 8), "Rst.VX3L");
}

TEST_F(SupIndexRemote, TheOfflineWaitGivesUpWithoutAnAnswer) {
  std::string NoSeven;
  TOfflineClient Cached(Executor->AsAnswer(), AnsiString(Dir.File("offline.log").c_str()),
                        &NoSeven);
  struct TSilent : TOffLineSupportBase {
    using TOffLineSupportBase::TOffLineSupportBase;
    void OLRefreshSupIndexList(Platform::TObject*, const AnsiString&) override {}
  };
  Cached.Offline = std::make_unique<TSilent>(&Cached);
  EXPECT_EQ(MessageOf([&] { Cached.SecondaryIndexStringList(idx3, false); }),
            "Unable to Get an Index");
}

TEST_F(SupIndexRemote, ASnapshotNeverChangesUnderItsReader) {
  ASSERT_TRUE(Apply(RstBody(".VX3", 'Y', 1, IndexImage({{"Ann", 5}}))));
  const TKVSupIndexKeyListSnapshot Before = Slot3()->CurrentList();
  Slot3()->ChangeList([](TKVSupIndexKeyList& List) { List.AddKey("Bob", 6); });
  EXPECT_EQ(Entries(*Before), (TEntries{{"Ann", 5}}));
  EXPECT_EQ(Entries(*Slot3()->CurrentList()), (TEntries{{"Ann", 5}, {"Bob", 6}}));

  // A worker thread replaces the list again and again while this thread looks keys up: every
  // lookup sees one whole list or the other.
  const std::string One = RstBody(".VX3", 'Y', 10, IndexImage({{"Ann", 5}, {"Cy", 7}}));
  const std::string Two = RstBody(".VX3", 'Y', 10, IndexImage({{"Ann", 8}, {"Dee", 9}}));
  std::atomic<bool> Done{false};
  std::thread Worker([&] {
    for (int I = 0; I < 300; ++I) Apply(I % 2 == 0 ? One : Two);
    Done = true;
  });
  int Lookups = 0;
  while (!Done || Lookups == 0) {
    const TKVSupIndexKeyListSnapshot Seen = Slot3()->CurrentList();
    const std::int32_t Ann = Seen->ObjectNo(0);
    ASSERT_TRUE((Ann == 5 && S(Seen->Key(1)) == "Cy") || (Ann == 8 && S(Seen->Key(1)) == "Dee") ||
                (Ann == 5 && S(Seen->Key(1)) == "Bob"));
    ++Lookups;
  }
  Worker.join();
}

TEST_F(SupIndexRemote, WhatAWorkerAppliesIsReadSafelyFromTheCallersThread) {
  // The offline support's thread applies the server's lists and cached local copies while the
  // caller's thread (an edit form that opens) asks whether any list is still a local copy and
  // when an index last changed.
  constexpr std::uint32_t Day = (46u << 25) | (12u << 21) | (16u << 16);
  std::atomic<bool> Done{false};
  std::thread Worker([&] {
    for (std::uint32_t I = 1; I <= 300; ++I) {
      const auto Date = static_cast<std::int32_t>(Day | ((I / 30) << 5) | (I % 30));
      Apply(RstBody(".VX3", 'Y', Date, IndexImage({{"Ann", 5}})), ".VX3", I % 2 == 1);
    }
    Done = true;
  });
  int Asked = 0;
  while (!Done || Asked == 0) {
    Client->RemoteOfflineSupIndexesLoading();
    Client->IndexLastChange(idx3);
    ++Asked;
  }
  Worker.join();
  EXPECT_FALSE(Client->RemoteOfflineSupIndexesLoading());
  EXPECT_GT(Client->IndexLastChange(idx3), 0.0);
}

TEST_F(SupIndexRemote, AServerSideRequestOnARemoteDatabaseIsRefused) {
  EXPECT_EQ(MessageOf([&] {
              Client->RemoteUpdateSupplementaryIndex(
                  AnsiString(std::string_view(RstBody(".VX3", 'N', 0))));
            }),
            "RemoteUpdateIndex::RemoteFile npt allowed");
}

}  // namespace
}  // namespace Sharevault
