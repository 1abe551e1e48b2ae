// Stored business objects in an encrypted database: the switch through the object road,
// processes with and without the key, and a process that opened before another's switch.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::TChildProcess;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;
using SharevaultTesting::TTestRecord;

class EncryptedObjectsTest : public SharevaultTesting::StoredObjectTest {
 protected:
  std::unique_ptr<TKVMultiUserDBObjectFile> OpenWithKey(const char* Key) const {
    auto Db = OpenDb(DbOpenReadWrite);
    Db->SetEncryptionKey(Key);
    return Db;
  }
  static bool Contains(const std::string& Bytes, const std::string& Text) {
    return Bytes.find(Text) != std::string::npos;
  }
};

TEST_F(EncryptedObjectsTest, ObjectsReadBackAfterEachSwitchAndTheirTextIsHiddenWhileEncrypted) {
  auto Db = OpenWithKey("ledger key");
  const std::int32_t First = AddRecord(*Db, "Margaret Lindqvist", 41);
  const std::int32_t Second = AddRecord(*Db, "Harbour Road 17", 7);
  ASSERT_TRUE(Db->ForceEncrypt());
  EXPECT_FALSE(Contains(FileBytes(".VDB"), "Margaret Lindqvist"));
  EXPECT_FALSE(Contains(FileBytes(".VDB"), "Harbour Road 17"));
  {
    auto Other = OpenWithKey("ledger key");
    ASSERT_TRUE(Other->Encrypted());
    EXPECT_EQ(S(ReadRecord(*Other, First)->Name), "Margaret Lindqvist");
    EXPECT_EQ(ReadRecord(*Other, Second)->Value, 7);
    // A save through the object road is stored scrambled too.
    TTestRecord* Record = ReadRecord(*Other, Second);
    Record->Name = "Harbour Road 19";
    ASSERT_TRUE(Record->SaveToDb());
    EXPECT_FALSE(Contains(FileBytes(".VDB"), "Harbour Road 19"));
  }
  Tick();
  ASSERT_TRUE(Db->ForceDecrypt());
  auto Plain = OpenWithKey("");
  EXPECT_EQ(S(ReadRecord(*Plain, Second)->Name), "Harbour Road 19");
  EXPECT_TRUE(Contains(FileBytes(".VDB"), "Margaret Lindqvist"));
}

TEST_F(EncryptedObjectsTest, AProcessWithoutTheKeyIsRefusedAWriteOfAStoredObject) {
  std::int32_t Number = 0;
  {
    auto Db = OpenWithKey("ledger key");
    Number = AddRecord(*Db, "kept from the keyless", 3);
    ASSERT_TRUE(Db->ForceEncrypt());
  }
  // The stored objects from the record's block on (a control object before it may change
  // with every register lock).
  const auto From = static_cast<std::size_t>(OnDisk(Number).FileOffset - BlockHeaderSize);
  const std::string Data = FileBytes(".VDB").substr(From);
  TChildProcess Keyless([this](TChildProcess&) {
    auto Db = OpenWithKey("");
    if (!Db->Encrypted()) return 1;
    // Its stored objects are scrambled, and a new one would go in clear: refused.
    auto* Record = new TTestRecord(nullptr, nullptr);
    Record->Name = "written without the key";
    Db->SetSuppressDbErrors(false);
    const std::string Refused = MessageOf([&] { Db->WriteIndexedObject(Record); });
    return Refused.find("Encrypted Database requires a Key") != std::string::npos ? 0 : 5;
  });
  EXPECT_EQ(Keyless.Wait(), 0);
  EXPECT_EQ(FileBytes(".VDB").substr(From), Data);
}

TEST_F(EncryptedObjectsTest, AProcessOpenBeforeASwitchIsRefusedDuringItAndFollowsItAfterwards) {
  std::int32_t Number = 0;
  {
    auto Db = OpenWithKey("ledger key");
    Number = AddRecord(*Db, "before the switch", 1);
  }
  TChildProcess Switcher([this](TChildProcess& Self) {
    Self.WaitForParent();
    Tick();  // the switch stamps its records later than the save before it
    auto Db = OpenWithKey("ledger key");
    Db->SetSwapTestHook([&Self](TKVMultiUserDBObjectFile::TSwapStage Stage, std::int32_t) {
      if (Stage != TKVMultiUserDBObjectFile::TSwapStage::BeforeMagicWrite) return;
      Self.Signal();
      Self.WaitForParent();
    });
    return Db->ForceEncrypt() ? 0 : 1;
  });
  auto Db = OpenWithKey("ledger key");
  TTestRecord* Record = ReadRecord(*Db, Number);
  ASSERT_NE(Record, nullptr);
  Switcher.Release();
  Switcher.WaitForSignal();
  Record->Value = 2;
  Tick();
  EXPECT_FALSE(Record->SaveToDb());  // every converted record is locked by the switch
  Switcher.Release();
  ASSERT_EQ(Switcher.Wait(), 0);

  // The copy read before the switch is stale now; read again, it saves under the new state.
  Tick();
  EXPECT_FALSE(Record->SaveToDb());
  Record->RefreshFromDb(false);
  EXPECT_EQ(S(Record->Name), "before the switch");
  Record->Name = "after the switch";
  Tick();
  ASSERT_TRUE(Record->SaveToDb());
  EXPECT_TRUE(Db->Encrypted());
  EXPECT_FALSE(Contains(FileBytes(".VDB"), "after the switch"));
  auto Fresh = OpenWithKey("ledger key");
  EXPECT_EQ(S(ReadRecord(*Fresh, Number)->Name), "after the switch");
}

}  // namespace
}  // namespace Sharevault
