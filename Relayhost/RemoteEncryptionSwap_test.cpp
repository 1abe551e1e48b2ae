// The encryption switch of a remote database through the relayhost program: a client with the
// key converts every object and every key list over the wire, and a local open of the served
// files with the key then reads every object and finds every key; a swap that fails leaves
// every object readable under the state the data file's magic names; while a swap runs, a
// local process is refused saves of the objects it converts.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/ChildClock.h"
#include "PlatformTesting/ChildProcess.h"
#include "Relayhost/HostTestSupport.h"
#include "Relayhost/RemoteKeyedTesting.h"
#include "Sharevault/TKVIndexObject.h"

// Named apart: the unity build puts several test files into one translation unit.
namespace RemoteEncryptionSwapTesting {

using Bytewell::AnsiString;
using PlatformTesting::TChildProcess;
using RelayhostTesting::IndexFileEntries;
using RelayhostTesting::SaveKeyedThrough;
using RelayhostTesting::TKeyedLocalDb;
using RelayhostTesting::TKeyedRemoteDb;
using RelayhostTesting::TRemoteKeyed;
using Sharevault::idx3;
using Sharevault::idx7;
using Sharevault::TKVMultiUserDBObjectFile;

using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

const char* const SwapKey = "Remote swap key 17";
const std::string PlainMagic = "\x34\x7D\x26\x01";
const std::string EncryptedMagic = "\x2F\xD4\xE1\x5F";

// One stored object as the test wrote it.
struct TSample {
  std::int32_t ObjectNo = 0;
  std::string Key;
  std::string Key7;
};

TEntries Sorted(TEntries Entries) {
  std::sort(Entries.begin(), Entries.end());
  return Entries;
}

class RemoteEncryptionSwap : public RelayhostTesting::RemoteClientTest {
 protected:
  void SetUp() override {
    RemoteClientTest::SetUp();
    Keepsake::RegPersistentClasses({TRemoteKeyed::ClassRef()});
  }

  std::unique_ptr<TKeyedRemoteDb> OpenRemote() {
    auto Db = std::make_unique<TKeyedRemoteDb>();
    Db->SetPersonality(AnsiString(RelayhostTesting::ClientPersonality));
    Farvault::TTCPConnectionSettings Settings;
    Settings.ReadWaitMs = 20000;
    Db->Create(AnsiString("C:\\Data\\Clients.VDB"), Sharevault::DbOpenReadWrite,
               AnsiString(SwapKey), AnsiString("127.0.0.1"), Port, false, Settings);
    EXPECT_TRUE(Db->Opened());
    return Db;
  }
  std::unique_ptr<TKeyedLocalDb> OpenLocal() const {
    auto Db = std::make_unique<TKeyedLocalDb>();
    Db->SetEncryptionKey(AnsiString(SwapKey));
    Db->Open(AnsiString(ServedBase().c_str()), Sharevault::DbOpenReadWrite);
    return Db;
  }
  std::string ServedBase() const { return Served() + "/Clients"; }
  std::string Magic() const {
    return PlatformTesting::ReadFileBytes(ServedBase() + ".VDB").substr(0, 4);
  }

  // Objects with keys of several lengths in both indexes, one without a slot 7 key.
  std::vector<TSample> StoreSamples(TKVMultiUserDBObjectFile& Db) {
    std::vector<TSample> Samples;
    for (const auto& [Key, Key7] :
         std::vector<std::pair<std::string, std::string>>{{"Alder", "seven-a"},
                                                          {"Birch", ""},
                                                          {"Cedar tree of the long valley", "7c"},
                                                          {std::string(240, 'D'), "seven-d"},
                                                          {"Elm", "seven-e"}}) {
      TRemoteKeyed* Obj = SaveKeyedThrough(Db, Key, Key7);
      EXPECT_NE(Obj, nullptr);
      if (Obj != nullptr) Samples.push_back({Obj->index(), Key, Key7});
    }
    return Samples;
  }

  // Index entries as the served index file holds them: keys scrambled with Db's key when
  // Scrambled.
  static TEntries Expected(TKVMultiUserDBObjectFile& Db, const std::vector<TSample>& Samples,
                           bool Slot7, bool Scrambled) {
    TEntries Out;
    for (const TSample& Sample : Samples) {
      std::string Key = Slot7 ? Sample.Key7 : Sample.Key;
      if (Key.empty()) continue;
      if (Scrambled) Db.BlockDataEncrypt(Key.data(), static_cast<std::int64_t>(Key.size()), true);
      Out.emplace_back(Key, Sample.ObjectNo);
    }
    return Sorted(Out);
  }

  // The served files in the state their magic names: the stored keys, and a local open with
  // the key that reads every object, finds each by both its keys and finds no record locked.
  void ExpectServedFilesWhole(TKVMultiUserDBObjectFile& Keyed, const std::vector<TSample>& Samples,
                              bool Encrypted) {
    EXPECT_EQ(Magic(), Encrypted ? EncryptedMagic : PlainMagic);
    EXPECT_EQ(Sorted(IndexFileEntries(ServedBase(), idx3)),
              Expected(Keyed, Samples, false, Encrypted));
    EXPECT_EQ(Sorted(IndexFileEntries(ServedBase(), idx7)),
              Expected(Keyed, Samples, true, Encrypted));
    auto Local = OpenLocal();
    EXPECT_EQ(Local->Encrypted(), Encrypted);
    for (const TSample& Sample : Samples) {
      auto* Read = dynamic_cast<TRemoteKeyed*>(Local->ReadFileObjectByIndex(Sample.ObjectNo));
      ASSERT_NE(Read, nullptr) << Sample.ObjectNo;
      EXPECT_EQ(Read->Key.ToStdString(), Sample.Key);
      EXPECT_EQ(Read->Key7.ToStdString(), Sample.Key7);
      EXPECT_EQ(Read->IndexObj()->LockID(), 0u) << Sample.ObjectNo;
      Sharevault::TKVMultiUserDbBaseObj* Found =
          Local->ReadFileObjectBySecondaryIndex(AnsiString(Sample.Key.c_str()), idx3, true, true);
      ASSERT_NE(Found, nullptr) << Sample.Key;
      EXPECT_EQ(Found->index(), Sample.ObjectNo);
      if (Sample.Key7.empty()) continue;
      Found =
          Local->ReadFileObjectBySecondaryIndex(AnsiString(Sample.Key7.c_str()), idx7, true, true);
      ASSERT_NE(Found, nullptr) << Sample.Key7;
      EXPECT_EQ(Found->index(), Sample.ObjectNo);
    }
  }

  // The objects as the remote client reads them now.
  static void ExpectRemoteReads(TKVMultiUserDBObjectFile& Db, const std::vector<TSample>& Samples) {
    for (const TSample& Sample : Samples) {
      auto* Read = dynamic_cast<TRemoteKeyed*>(Db.ReadFileObjectByIndex(Sample.ObjectNo));
      ASSERT_NE(Read, nullptr) << Sample.ObjectNo;
      EXPECT_EQ(Read->Key.ToStdString(), Sample.Key);
    }
  }
};

// The server runs alone beside this one client: its pauses pass at once, among them the wait
// for the next second that a second snapshot within a second makes.
TEST_F(RemoteEncryptionSwap, AClientWithTheKeySwapsTheServedDatabaseToEncryptedAndBack) {
  auto Server = StartProgram({}, {PlatformTesting::PassingPauses()});
  auto Db = OpenRemote();
  const std::vector<TSample> Samples = StoreSamples(*Db);
  ASSERT_EQ(Samples.size(), 5u);
  EXPECT_FALSE(Db->ForceDecrypt());

  ASSERT_TRUE(Db->ForceEncrypt()) << Db->LastDbError().ToStdString();
  EXPECT_TRUE(Db->Encrypted());
  EXPECT_FALSE(Db->BulkUpdateInProgress());
  ExpectServedFilesWhole(*Db, Samples, true);
  ExpectRemoteReads(*Db, Samples);
  // The server took its snapshot first, in its own folder.
  EXPECT_FALSE(Platform::FindFiles(
                   Platform::Utf8ToUnicode(Served() + "/SnapBeforeEncrption/SNP*Clients.VDB"))
                   .empty());
  // Already encrypted: nothing happens.
  const std::string Data = PlatformTesting::ReadFileBytes(ServedBase() + ".VDB");
  EXPECT_FALSE(Db->ForceEncrypt());
  EXPECT_TRUE(PlatformTesting::ReadFileBytes(ServedBase() + ".VDB") == Data);

  // A save after the swap is scrambled by the client; a new client learns the state at its
  // handshake and reads it.
  TRemoteKeyed* Later = SaveKeyedThrough(*Db, "Fir", "seven-f");
  ASSERT_NE(Later, nullptr);
  std::vector<TSample> All = Samples;
  All.push_back({Later->index(), "Fir", "seven-f"});
  auto Second = OpenRemote();
  EXPECT_TRUE(Second->Encrypted());
  ExpectRemoteReads(*Second, All);
  Second.reset();

  ASSERT_TRUE(Db->ForceDecrypt()) << Db->LastDbError().ToStdString();
  EXPECT_FALSE(Db->Encrypted());
  ExpectServedFilesWhole(*Db, All, false);
  ExpectRemoteReads(*Db, All);
}

// An object that cannot be read in the read pass changes nothing; a failure in the convert
// pass, or a server that does not answer the new magic, puts every converted object back. Either
// way the magic stays, the key lists are in the old form and no record is left locked. The swap
// then succeeds once nothing fails. Each swap takes a snapshot first: the server's pauses pass
// at once, so that the snapshots of the same second wait for the next on its clock alone.
TEST_F(RemoteEncryptionSwap, AFailedSwapLeavesEveryObjectReadableUnderTheMagicsState) {
  auto Server = StartProgram({}, {PlatformTesting::PassingPauses()});
  auto Db = OpenRemote();
  const std::vector<TSample> Samples = StoreSamples(*Db);
  ASSERT_EQ(Samples.size(), 5u);
  const std::int32_t Failing = Samples[3].ObjectNo;

  enum class TFail { ReadPass, ConvertPass, NewMagic };
  struct TCase {
    const char* Name;
    TFail Fail;
    std::string Error;
    std::size_t ConvertedAtLeast;
  };
  for (const TCase& Case :
       {TCase{
            "read pass", TFail::ReadPass,
            "Error SwapEncryption :: Errors in object file at " + std::to_string(Failing) + "  ::",
            0},
        TCase{"convert pass", TFail::ConvertPass, "Error SwapEncryption :: injected\r\n", 3},
        TCase{"new magic refused", TFail::NewMagic,
              "Error SwapEncryption :: DispatchTransaction::no answer to the magic\r\n", 5}}) {
    SCOPED_TRACE(Case.Name);
    std::vector<std::int32_t> Converted;
    Db->SetSwapTestHook([&](TKVMultiUserDBObjectFile::TSwapStage Stage, std::int32_t Number) {
      if (Stage != TKVMultiUserDBObjectFile::TSwapStage::ConvertObject) return;
      Converted.push_back(Number);
      if (Case.Fail == TFail::ConvertPass && Number == Failing)
        throw Platform::Exception("injected");
    });
    bool ReadFailed = false;
    Db->SetTransactionLogging(
        [&](const AnsiString& Sent) {
          const std::string_view Text = Sent.View();
          // The read pass's is the first "Pot" of the object during the swap.
          if (Case.Fail == TFail::ReadPass && !ReadFailed && Text.starts_with("Pot") &&
              Sharevault::TKVIndexObject::IndexFromSerial(AnsiString(Text.substr(3))) == Failing) {
            ReadFailed = true;
            throw Platform::Exception("unreadable");
          }
          if (Case.Fail == TFail::NewMagic && Text == "SmpSetEncrypted^Y")
            throw Platform::Exception("no answer to the magic");
        },
        [](const AnsiString&) {});

    EXPECT_FALSE(Db->ForceEncrypt());
    EXPECT_GE(Converted.size(), Case.ConvertedAtLeast);
    EXPECT_FALSE(Db->Encrypted());
    EXPECT_FALSE(Db->BulkUpdateInProgress());
    EXPECT_EQ(Db->LastDbError().ToStdString().substr(0, Case.Error.size()), Case.Error);
    ExpectServedFilesWhole(*Db, Samples, false);
    ExpectRemoteReads(*Db, Samples);
  }

  Db->SetSwapTestHook(nullptr);
  Db->SetTransactionLogging(nullptr, nullptr);
  ASSERT_TRUE(Db->ForceEncrypt()) << Db->LastDbError().ToStdString();
  ExpectServedFilesWhole(*Db, Samples, true);
}

// The swap locks every record on the server before its bulk update: a local process that
// read an object before the swap cannot save it until the swap is over, and can afterwards.
TEST_F(RemoteEncryptionSwap, ALocalProcessIsRefusedSavesWhileARemoteSwapRuns) {
  auto Server = StartProgram();
  auto Db = OpenRemote();
  const std::vector<TSample> Samples = StoreSamples(*Db);
  ASSERT_EQ(Samples.size(), 5u);
  const std::int32_t Target = Samples[0].ObjectNo;
  const std::string Base = ServedBase();

  // The local process reads the object, then tries to save it at each signal of the parent.
  TChildProcess Local([&](TChildProcess& Self) {
    TKeyedLocalDb Mine;
    Mine.SetEncryptionKey(AnsiString(SwapKey));
    Mine.Open(AnsiString(Base.c_str()), Sharevault::DbOpenReadWrite);
    auto* Obj = dynamic_cast<TRemoteKeyed*>(Mine.ReadFileObjectByIndex(Target));
    if (Obj == nullptr) return 10;
    Self.Signal();
    Self.WaitForParent();
    // Refused, and for the lock the swap holds on the record.
    Obj->Key7 = AnsiString("during the swap");
    if (Obj->SaveToDb()) return 11;
    if (!Mine.IndexObjByRefNo(Target)->IsLockedByOther()) return 12;
    Self.Signal();
    Self.WaitForParent();
    if (Mine.IndexObjByRefNo(Target)->IsLockedByOther()) return 15;
    Obj = dynamic_cast<TRemoteKeyed*>(Mine.ReadFileObjectByIndex(Target));
    if (Obj == nullptr || Obj->Key.ToStdString() != "Alder") return 13;
    Obj->Key7 = AnsiString("after the swap");
    return Obj->SaveToDb() ? 0 : 14;
  });
  Local.WaitForSignal();

  Db->SetSwapTestHook([&](TKVMultiUserDBObjectFile::TSwapStage Stage, std::int32_t) {
    if (Stage != TKVMultiUserDBObjectFile::TSwapStage::BeforeMagicWrite) return;
    Local.Release();
    Local.WaitForSignal();
  });
  ASSERT_TRUE(Db->ForceEncrypt()) << Db->LastDbError().ToStdString();
  Local.Release();
  ASSERT_EQ(Local.Wait(), 0);

  std::vector<TSample> Now = Samples;
  Now[0].Key7 = "after the swap";
  ExpectServedFilesWhole(*Db, Now, true);
}

// Another client, connected before the swap, holds the old state: during the swap its save of
// a record the swap holds is refused though the server's bulk update takes no record locks,
// and afterwards every request of it that carries stored data is refused until it connects
// again, so that it neither shows nor stores objects under the wrong state.
TEST_F(RemoteEncryptionSwap, AClientConnectedBeforeTheSwapCannotStoreUnderTheOldState) {
  auto Server = StartProgram();
  auto Db = OpenRemote();
  const std::vector<TSample> Samples = StoreSamples(*Db);
  ASSERT_EQ(Samples.size(), 5u);
  const std::int32_t Target = Samples[1].ObjectNo;
  auto Other = OpenRemote();
  auto* Obj = dynamic_cast<TRemoteKeyed*>(Other->ReadFileObjectByIndex(Target));
  ASSERT_NE(Obj, nullptr);
  // A "Put" of Target as Other would send it: its record as read, a stream in the old state.
  const auto PutAsOther = [&] {
    Platform::TMemoryStream Strm;
    const std::string Stream = "\x02\x00\x01\x00written in the old state";
    Strm.WriteBuffer(Stream.data(), static_cast<std::int64_t>(Stream.size()));
    Other->DispatchTransaction(Other->PutStmTransaction(Strm, Obj->IndexObj()));
  };

  std::string During;
  Db->SetSwapTestHook([&](TKVMultiUserDBObjectFile::TSwapStage Stage, std::int32_t) {
    if (Stage == TKVMultiUserDBObjectFile::TSwapStage::BeforeMagicWrite)
      During = FailureOf(PutAsOther);
  });
  ASSERT_TRUE(Db->ForceEncrypt()) << Db->LastDbError().ToStdString();
  EXPECT_NE(During.find("Attempt to Write Object Locked by other User"), std::string::npos)
      << During;

  EXPECT_NE(FailureOf(PutAsOther).find("Encryption changed: connect again"), std::string::npos);
  EXPECT_NE(FailureOf([&] {
              Other->DispatchTransaction(Other->PopStmTransaction(Obj->IndexObj()));
            }).find("Encryption changed: connect again"),
            std::string::npos);
  ExpectServedFilesWhole(*Db, Samples, true);
}

}  // namespace RemoteEncryptionSwapTesting
