// Residents linked while another process works on the same address or person: a link made on
// an older copy of either side is made again on what that process saved, so that every person
// pointing at the address is listed there and every listed person points back; and when one
// side cannot be saved, neither side of the link is on file and the link is reported as not
// made.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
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

  // Carl, stored and linked to the address after Ann.
  TKVDbName* LinkedCarl() {
    TKVDbName* Carl = StorePerson("BROWN", "CARL");
    EXPECT_TRUE(Carl->SetAddressObj(Home));
    return Carl;
  }
  // What Do answers while another process holds the record lock of object Number, as an open
  // edit dialog does (the rounds that wait for the lock do so without pausing).
  bool WhileAnotherProcessHolds(std::int32_t Number, const std::function<bool()>& Do) {
    auto Holder = LockedByAnotherProcess(Number);
    Platform::SetDelay([](std::int64_t) {});
    const bool Answer = Do();
    Platform::SetDelay(nullptr);
    Holder->Release();
    EXPECT_EQ(Holder->Wait(), 0);
    return Answer;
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

// Erasing answers whether the record went: one another process holds stays on file, alive.
TEST_F(ResidentsProcesses, AnAddressOrPersonAnotherProcessHoldsIsNotErased) {
  TKVDbName* Carl = LinkedCarl();
  const std::int32_t CarlNo = Carl->index();
  const Links Both{Ann->index(), CarlNo};
  for (const std::int32_t Number : {HomeNo, CarlNo}) {
    EXPECT_FALSE(WhileAnotherProcessHolds(Number, [&] {
      return Number == HomeNo ? Home->EraseAddress() : Carl->EraseName();
    })) << Number;
    std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh =
        OpenDb(Sharevault::DbOpenReadWrite);
    EXPECT_NE(Fresh->ReadFileObjectByIndex(Number), nullptr) << Number;
    // Nothing linked to it changed either.
    EXPECT_EQ(OnFile().Listed, Both) << Number;
    EXPECT_EQ(OnFile().PointingHere, Both) << Number;
  }
  // Free again: both go, each taking its side of the links with it.
  EXPECT_TRUE(Carl->EraseName());
  EXPECT_EQ(OnFile().Listed, Links{Ann->index()});
  const std::int32_t AnnNo = Ann->index();
  EXPECT_TRUE(Home->EraseAddress());
  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh = OpenDb(Sharevault::DbOpenReadWrite);
  EXPECT_EQ(Fresh->ReadFileObjectByIndex(CarlNo), nullptr);
  EXPECT_EQ(Fresh->ReadFileObjectByIndex(HomeNo), nullptr);
  auto* AnnOnFile = dynamic_cast<TKVDbName*>(Fresh->ReadFileObjectByIndex(AnnNo));
  ASSERT_NE(AnnOnFile, nullptr);
  EXPECT_EQ(AnnOnFile->AddressObjIdx(), 0);
}

// A person another process holds cannot be saved without the address: whichever way it is
// unlinked, it stays listed there and pointing there, and the unlink answers False.
TEST_F(ResidentsProcesses, AResidentAnotherProcessHoldsStaysLinkedOnBothSides) {
  TKVDbName* Carl = LinkedCarl();
  const std::int32_t CarlNo = Carl->index();
  const Links Both{Ann->index(), CarlNo};
  // Last, every resident is dropped: Ann, whom nobody holds, goes.
  const struct {
    const char* Name;
    std::function<bool()> Unlink;
    Links Left;
  } Cases[] = {
      {"moved out", [&] { return Carl->SetAddressObj(nullptr); }, Both},
      {"dropped by the address", [&] { return Home->DropNameLink(Carl, true); }, Both},
      {"de-identified", [&] { return Carl->DeIdentify(); }, Both},
      {"all residents dropped", [&] { return Home->DropAllResidents(); }, Links{CarlNo}},
  };
  for (const auto& Case : Cases) {
    EXPECT_FALSE(WhileAnotherProcessHolds(CarlNo, Case.Unlink)) << Case.Name;
    const TOnFile Found = OnFile();
    EXPECT_EQ(Found.PointingHere, Case.Left) << Case.Name;
    EXPECT_EQ(Found.Listed, Case.Left) << Case.Name;
  }
}

// An address is erased only once no resident points at it any more, and a person only once
// the address has let go of it: what another process holds on one side keeps both.
TEST_F(ResidentsProcesses, AnEraseThatTheOtherSideOfALinkRefusesLeavesTheLinkOnFile) {
  TKVDbName* Carl = LinkedCarl();
  const std::int32_t CarlNo = Carl->index();
  // The address held: Carl stays, linked on both sides.
  EXPECT_FALSE(WhileAnotherProcessHolds(HomeNo, [&] { return Carl->EraseName(); }));
  EXPECT_EQ(OnFile().Listed, (Links{Ann->index(), CarlNo}));
  EXPECT_EQ(OnFile().PointingHere, (Links{Ann->index(), CarlNo}));
  // Carl held: the address stays, listing him as its prime resident; Ann is unlinked.
  EXPECT_FALSE(WhileAnotherProcessHolds(CarlNo, [&] { return Home->EraseAddress(); }));
  const TOnFile Found = OnFile();
  EXPECT_EQ(Found.Listed, Links{CarlNo});
  EXPECT_EQ(Found.PointingHere, Links{CarlNo});
  EXPECT_EQ(Found.Prime, CarlNo);
  // Free again, the erase goes through, and nobody points at the number any more.
  EXPECT_TRUE(Home->EraseAddress());
  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh = OpenDb(Sharevault::DbOpenReadWrite);
  EXPECT_EQ(Fresh->ReadFileObjectByIndex(HomeNo), nullptr);
  EXPECT_TRUE(OnFile().PointingHere.empty());
}

// Saving a person lists it again at its address; when another process holds the address so
// that it cannot, the person's save writes nothing either, and is made once the address is free.
TEST_F(ResidentsProcesses, APersonWhoseAddressCannotListItIsNotSaved) {
  TKVDbName* Carl = LinkedCarl();
  const std::int32_t CarlNo = Carl->index();
  // The address's list lost Carl, as an older copy another process saved might leave it.
  std::erase(Home->NameLinks(), CarlNo);
  ASSERT_TRUE(Home->SaveToDb());
  Carl->SetPhoneNumber("(07) 3555 0111");
  const auto Save = [Carl] {
    try {
      return Carl->SaveToDb();
    } catch (const std::exception&) {
      return false;
    }
  };
  EXPECT_FALSE(WhileAnotherProcessHolds(HomeNo, Save));
  std::unique_ptr<Sharevault::TKVMultiUserDBObjectFile> Fresh = OpenDb(Sharevault::DbOpenReadWrite);
  auto* CarlOnFile = dynamic_cast<TKVDbName*>(Fresh->ReadFileObjectByIndex(CarlNo));
  ASSERT_NE(CarlOnFile, nullptr);
  EXPECT_EQ(S(CarlOnFile->PhoneNumber()), "");
  EXPECT_EQ(OnFile().Listed, Links{Ann->index()});

  EXPECT_TRUE(Save());
  const TOnFile Found = OnFile();
  EXPECT_EQ(Found.Listed, (Links{Ann->index(), CarlNo}));
  EXPECT_EQ(Found.PointingHere, Found.Listed);
  Fresh = OpenDb(Sharevault::DbOpenReadWrite);
  CarlOnFile = dynamic_cast<TKVDbName*>(Fresh->ReadFileObjectByIndex(CarlNo));
  ASSERT_NE(CarlOnFile, nullptr);
  EXPECT_EQ(S(CarlOnFile->PhoneNumber()), "(07) 3555 0111");
}

}  // namespace
