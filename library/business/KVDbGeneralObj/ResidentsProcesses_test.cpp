// Residents linked while another process works on the same address or person: a link made on
// an older copy of either side is made again on what that process saved, so that every person
// pointing at the address is listed there and every listed person points back; and when one
// side cannot be saved, neither side of the link is on file and the link is reported as not
// made.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "Platform/Delay.h"

namespace {

using namespace KVDbGeneralObjTesting;
using Links = std::vector<std::int32_t>;

class ResidentsProcesses : public BusinessRecordsTest {
 protected:
  void SetUp() override {
    BusinessRecordsTest::SetUp();
    Home = StoreNewAddress(*Db, "14 MAIN ST", 1);
    HomeNo = Home->index();
    Ann = StorePerson("JONES", "ANN");
    ASSERT_TRUE(Ann->SetAddressObj(Home));
  }
  // What another process opening the database finds: the address's residents, and the persons
  // that point at the address, each in number order.
  struct TOnFile {
    Links Listed;
    Links PointingHere;
    std::int32_t Prime = 0;
  };
  TOnFile OnFile() {
    TOnFile Found;
    std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh =
        OpenDb(Sharevault::DbOpenReadWrite);
    auto* Address = dynamic_cast<TKVDbAddressOnly*>(Fresh->ReadFileObjectByIndex(HomeNo));
    if (Address == nullptr) return Found;
    Found.Listed = Address->NameLinks();
    Found.Prime = Address->PrimeResidentNameIdx();
    for (auto* Object = Fresh->NextPrevObjectByClass(TKVDbName::ClassRef(), false, true, true);
         Object != nullptr;
         Object = Fresh->NextPrevObjectByClass(TKVDbName::ClassRef(), false, true, false)) {
      auto* Person = dynamic_cast<TKVDbName*>(Object);
      if (Person != nullptr && Person->AddressObjIdx() == HomeNo) {
        Found.PointingHere.push_back(Person->index());
      }
    }
    std::sort(Found.Listed.begin(), Found.Listed.end());
    std::sort(Found.PointingHere.begin(), Found.PointingHere.end());
    return Found;
  }

  TKVDbAddressOnly* Home = nullptr;
  std::int32_t HomeNo = 0;
  TKVDbName* Ann = nullptr;
};

TEST_F(ResidentsProcesses, APersonLinkedOnAnOlderCopyOfTheAddressIsListedWithTheOthers) {
  auto Other = OlderCopyInAnotherProcess<TKVDbAddressOnly>(
      HomeNo, [](TKVDbAddressOnly& Older, Sharevault::TKVMultiUserDBObjectFile& Theirs) {
        if (Older.NameLinks().size() != 1) return 1;
        return StoreNewPerson(Theirs, "BROWN", "CARL")->SetAddressObj(&Older) ? 0 : 2;
      });
  NextMillisecond();
  TKVDbName* Bob = StorePerson("SMITH", "BOB");
  ASSERT_TRUE(Bob->SetAddressObj(Home));
  Other->Release();
  ASSERT_EQ(Other->Wait(), 0);

  const TOnFile Found = OnFile();
  EXPECT_EQ(Found.Listed.size(), 3u);
  EXPECT_EQ(Found.Listed, Found.PointingHere);
  EXPECT_EQ(Found.Prime, Ann->index());
}

TEST_F(ResidentsProcesses, APersonChangedElsewhereIsLinkedOnTheCopyAsSaved) {
  TKVDbName* Carl = StorePerson("BROWN", "CARL");
  const std::int32_t CarlNo = Carl->index();
  auto Other = OlderCopyInAnotherProcess<TKVDbName>(
      CarlNo, [](TKVDbName& Same, Sharevault::TKVMultiUserDBObjectFile&) {
        Same.SetPhoneNumber("(07) 3555 0111");
        return Same.SaveToDb() ? 0 : 1;
      });
  Other->Release();
  ASSERT_EQ(Other->Wait(), 0);
  // This process still holds Carl as it was before the other one saved him.
  EXPECT_TRUE(Carl->SetAddressObj(Home));

  const TOnFile Found = OnFile();
  EXPECT_EQ(Found.Listed, (Links{Ann->index(), CarlNo}));
  EXPECT_EQ(Found.PointingHere, Found.Listed);
  // Nothing the other process saved is lost.
  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh = OpenDb(Sharevault::DbOpenReadWrite);
  auto* Saved = dynamic_cast<TKVDbName*>(Fresh->ReadFileObjectByIndex(CarlNo));
  ASSERT_NE(Saved, nullptr);
  EXPECT_EQ(S(Saved->PhoneNumber()), "(07) 3555 0111");
}

TEST_F(ResidentsProcesses, ALinkWhosePersonCannotBeSavedIsOnNeitherSide) {
  TKVDbName* Carl = StorePerson("BROWN", "CARL");
  const std::int32_t CarlNo = Carl->index();
  // The other process holds Carl's record lock, as an open edit dialog does, until told.
  auto Holder = LockedByAnotherProcess(CarlNo);
  Platform::SetDelay([](std::int64_t) {});
  EXPECT_FALSE(Carl->SetAddressObj(Home));
  Platform::SetDelay(nullptr);
  Holder->Release();
  ASSERT_EQ(Holder->Wait(), 0);

  const TOnFile Found = OnFile();
  EXPECT_EQ(Found.Listed, Links{Ann->index()});
  EXPECT_EQ(Found.PointingHere, Links{Ann->index()});
  // Once the lock is gone the same link is made on both sides.
  EXPECT_TRUE(Carl->SetAddressObj(Home));
  EXPECT_EQ(OnFile().Listed, (Links{Ann->index(), CarlNo}));
  EXPECT_EQ(OnFile().PointingHere, (Links{Ann->index(), CarlNo}));
}

}  // namespace
