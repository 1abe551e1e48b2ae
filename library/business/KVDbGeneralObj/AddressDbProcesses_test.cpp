// Two processes sharing one address database: what one adds, the other's search finds once it
// refreshes its key list.

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVDbGeneralObj/TCoreConfigManager.h"
#include "Platform/Delay.h"
#include "PlatformTesting/ChildProcess.h"

namespace {

using namespace KVDbGeneralObjTesting;
using KVDbGeneralObj::TAddressDb;
using PlatformTesting::TChildProcess;

class AddressDbProcesses : public BusinessRecordsTest {
 protected:
  std::unique_ptr<TAddressDb> OpenShared(std::uint16_t Mode) {
    auto AddressDb = std::make_unique<TAddressDb>();
    AddressDb->Create(AnsiString(Base("shared").c_str()), Mode, "", "", 0, false);
    return AddressDb;
  }
};

TEST_F(AddressDbProcesses, AnAddressAddedByOneIsFoundByTheOther) {
  std::unique_ptr<TAddressDb> Mine = OpenShared(Sharevault::DbCreate);
  Mine->GetCoreAddressObj()->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
  auto* Existing = new TKVDbAddressOnly(nullptr, nullptr);
  Existing->SetAddress1("3 HIGH RD");
  Existing->SetCityIndex(1);
  ASSERT_TRUE(Mine->WriteIndexedObject(Existing));
  AnsiString Line = "5 NEW ST", No, Name, Type;
  int Matched = 0, Best = 0;
  Rowmill::TTwoDArrayOfAnsiString Rows;
  Rowmill::TArrayofInteger Numbers;
  EXPECT_FALSE(Mine->SearchAddresses(Sharevault::idx0, 0, Line, No, Name, Type, Matched, Best, Rows,
                                     Numbers, ""));

  TChildProcess Other([this](TChildProcess& Self) {
    std::unique_ptr<TAddressDb> Theirs = OpenShared(Sharevault::DbOpenReadWrite);
    TKVDbAddressOnly* Added = Theirs->FindCreateAddress(Sharevault::idx0, "5 New Street",
                                                        "Smalltown", "", "QLD", "AUSTRALIA");
    Self.Signal();
    return Added != nullptr && Added->CityIndex() == 1 ? 0 : 1;
  });
  Other.WaitForSignal();
  ASSERT_EQ(Other.Wait(), 0);

  Mine->SecondaryIndexStringList(Sharevault::idx0, true);
  Line = "5 NEW ST";
  EXPECT_TRUE(Mine->SearchAddresses(Sharevault::idx0, 0, Line, No, Name, Type, Matched, Best, Rows,
                                    Numbers, ""));
  ASSERT_EQ(Rows.Length(), 1);
  EXPECT_EQ(S(Rows[0][2]), "SMALLTOWN, 4000");
  auto* Found = dynamic_cast<TKVDbAddressOnly*>(Mine->ReadFileObjectByIndex(Numbers[0]));
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(S(Found->StrName()), "NEW");
  // The other process used the city table this one made: there is still one.
  EXPECT_EQ(Mine->GetCoreAddressObj()->CityList()->Count(), 1);
}

// A repair of the links that another process's hold on an address keeps from saving says so;
// once the address is free the repair lists the person there.
TEST_F(AddressDbProcesses, ALinkRepairAnotherProcessRefusesIsReported) {
  std::unique_ptr<TAddressDb> Mine = OpenShared(Sharevault::DbCreate);
  TKVDbAddressOnly* Home = StoreNewAddress(*Mine, "14 MAIN ST", 1);
  const std::int32_t HomeNo = Home->index();
  TKVDbName* Ann = StoreNewPerson(*Mine, "JONES", "ANN");
  ASSERT_TRUE(Ann->SetAddressObj(Home));
  // The address loses its list, as a save killed halfway might leave it.
  Home->NameLinks().clear();
  ASSERT_TRUE(Home->SaveToDb());
  auto Holder = LockedByAnotherProcess(HomeNo, "shared");
  Platform::SetDelay([](std::int64_t) {});
  EXPECT_FALSE(Mine->FixAddressLinks());
  Platform::SetDelay(nullptr);
  Holder->Release();
  ASSERT_EQ(Holder->Wait(), 0);
  EXPECT_TRUE(Mine->FixAddressLinks());
  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh =
      OpenDb(Sharevault::DbOpenReadWrite, "shared");
  auto* OnFile = dynamic_cast<TKVDbAddressOnly*>(Fresh->ReadFileObjectByIndex(HomeNo));
  ASSERT_NE(OnFile, nullptr);
  EXPECT_EQ(OnFile->NameLinks(), std::vector<std::int32_t>{Ann->index()});
}

// A process that read its lists before another stored the city table and the configuration
// manager finds the other's, and stores no second one of either from its own lists.
TEST_F(AddressDbProcesses, TheCityTableAndConfigurationAnotherProcessStoredAreFoundNotMadeAgain) {
  OpenShared(Sharevault::DbCreate).reset();
  std::unique_ptr<TAddressDb> Mine = OpenShared(Sharevault::DbOpenReadWrite);
  TChildProcess Other([this](TChildProcess&) {
    std::unique_ptr<TAddressDb> Theirs = OpenShared(Sharevault::DbOpenReadWrite);
    Theirs->GetCoreAddressObj()->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
    return Theirs->GetConfigurationObj() != nullptr ? 0 : 1;
  });
  ASSERT_EQ(Other.Wait(), 0);
  ASSERT_NE(Mine->GetCoreAddressObj(), nullptr);
  EXPECT_EQ(Mine->GetCoreAddressObj()->CityList()->Count(), 1);
  ASSERT_NE(Mine->GetConfigurationObj(), nullptr);
  Mine.reset();

  std::unique_ptr<TAddressDb> After = OpenShared(Sharevault::DbOpenReadWrite);
  for (Keepsake::TPFClass Class : {KVDbGeneralObj::TCoreAddressObj::ClassRef(),
                                   KVDbGeneralObj::TCoreConfigManager::ClassRef()}) {
    int Stored = 0;
    for (auto* Object = After->NextPrevObjectByClass(Class, false, true, true); Object != nullptr;
         Object = After->NextPrevObjectByClass(Class, false, true, false))
      ++Stored;
    EXPECT_EQ(Stored, 1) << Class->Name;
  }
}

}  // namespace
