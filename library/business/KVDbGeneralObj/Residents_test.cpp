// Persons and addresses linked both ways on a real database: moving in and out, the prime
// resident, erasing, repairing, and the unsaved new address a person owns.

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "Keepsake/TKVPersistFileObject.h"

namespace {

using namespace KVDbGeneralObjTesting;
using Keepsake::TKVPersistFileObject;
using Links = std::vector<std::int32_t>;

class ResidentsTest : public BusinessRecordsTest {
 protected:
  // A stored address with number and street.
  TKVDbAddressOnly* StoreAddress(const char* No, const char* Name) {
    auto* Address = TKVDbAddressOnly::CreateWithFormattedData(No, Name, "ST", 0).release();
    EXPECT_TRUE(Db->WriteIndexedObject(Address));
    return Address;
  }
  // Closes and reopens the database, so that what follows is read from the files.
  void Reopen() {
    Db.reset();
    Db = OpenDb(Sharevault::DbOpenReadWrite);
  }
};

TEST_F(ResidentsTest, APersonSavedWithANewAddressStoresBothAndIsPrime) {
  auto* First = new TKVDbName(nullptr, nullptr);
  First->SetFamilyName("SMITH");
  First->SetGivenNames("JOHN");
  TKVDbAddressOnly* Home = First->CheckCreateAddress();
  EXPECT_EQ(First->CheckCreateAddress(), Home);  // one new address, not two
  Home->SetStrNo("12");
  Home->SetStrName("MAIN");
  EXPECT_TRUE(First->AddressIsAllocated());
  EXPECT_TRUE(First->OwnsAnAddress());
  ASSERT_TRUE(Db->WriteIndexedObject(First));
  const std::int32_t PersonNo = First->index();
  const std::int32_t HomeNo = First->AddressObjIdx();
  ASSERT_GT(HomeNo, 0);
  EXPECT_EQ(First->AddressObjectWaitingSave(), nullptr);
  EXPECT_EQ(Home->index(), HomeNo);

  Reopen();
  TKVDbAddressOnly* Read = Address(HomeNo);
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(S(Read->StrName()), "MAIN");
  EXPECT_EQ(Read->NameLinks(), Links{PersonNo});
  EXPECT_EQ(Read->PrimeResidentNameIdx(), PersonNo);
  EXPECT_EQ(Person(PersonNo)->AddressObjIdx(), HomeNo);
  EXPECT_EQ(Person(PersonNo)->GetAddressObj(), Read);
  EXPECT_EQ(Read->PrimeResident(), Person(PersonNo));
  EXPECT_EQ(S(Read->PrimeResidentName()), "John Smith");
  EXPECT_TRUE(Person(PersonNo)->OwnsAnAddress());
  EXPECT_EQ(S(Person(PersonNo)->Address1()), "12 MAIN ");
}

TEST_F(ResidentsTest, MovingInAndOutKeepsThePrimeResident) {
  TKVDbAddressOnly* Home = StoreAddress("12", "MAIN");
  TKVDbAddressOnly* Other = StoreAddress("3", "HIGH");
  TKVDbName* First = StorePerson("SMITH", "JOHN");
  TKVDbName* Second = StorePerson("JONES", "ANN");
  First->SetAddressObj(Home);
  Second->SetAddressObj(Home);
  EXPECT_EQ(Home->NameLinks(), (Links{First->index(), Second->index()}));
  EXPECT_EQ(Home->PrimeResidentNameIdx(), First->index());
  EXPECT_FALSE(Second->OwnsAnAddress());
  // Linking again to the same address changes nothing.
  Second->SetAddressObj(Home);
  EXPECT_EQ(Home->NameLinks(), (Links{First->index(), Second->index()}));

  // The first moves away: the prime goes to the second, on disk too.
  First->SetAddressObj(Other);
  EXPECT_EQ(Home->NameLinks(), Links{Second->index()});
  EXPECT_EQ(Home->PrimeResidentNameIdx(), Second->index());
  EXPECT_EQ(Other->NameLinks(), Links{First->index()});
  const std::int32_t HomeNo = Home->index(), OtherNo = Other->index();
  const std::int32_t FirstNo = First->index(), SecondNo = Second->index();
  Reopen();
  EXPECT_EQ(Address(HomeNo)->NameLinks(), Links{SecondNo});
  EXPECT_EQ(Address(HomeNo)->PrimeResidentNameIdx(), SecondNo);
  EXPECT_EQ(Person(FirstNo)->AddressObjIdx(), OtherNo);
  EXPECT_EQ(Person(SecondNo)->AddressObjIdx(), HomeNo);

  // The prime resident is chosen only among the listed, and saved.
  Address(HomeNo)->SetPrimeResidentNameIdx(FirstNo);
  EXPECT_EQ(Address(HomeNo)->PrimeResidentNameIdx(), SecondNo);
  // Moving the last one out leaves no prime and an empty list.
  Person(SecondNo)->SetAddressObj(nullptr);
  EXPECT_EQ(Address(HomeNo)->PrimeResidentNameIdx(), 0);
  EXPECT_TRUE(Address(HomeNo)->NameLinks().empty());
  EXPECT_EQ(Person(SecondNo)->AddressObjIdx(), 0);
  EXPECT_EQ(S(Address(HomeNo)->PrimeResidentName()), "Addressee Unknown");
}

TEST_F(ResidentsTest, DropAllResidentsAndEraseAddressUnlinkEveryone) {
  TKVDbAddressOnly* Home = StoreAddress("12", "MAIN");
  TKVDbName* First = StorePerson("SMITH", "JOHN");
  TKVDbName* Second = StorePerson("JONES", "ANN");
  First->SetAddressObj(Home);
  Second->SetAddressObj(Home);
  Home->DropAllResidents();
  EXPECT_TRUE(Home->NameLinks().empty());
  EXPECT_EQ(Home->PrimeResidentNameIdx(), 0);
  EXPECT_EQ(First->AddressObjIdx(), 0);
  EXPECT_EQ(Second->AddressObjIdx(), 0);

  First->SetAddressObj(Home);
  Second->SetAddressObj(Home);
  const std::int32_t HomeNo = Home->index();
  const std::int32_t FirstNo = First->index(), SecondNo = Second->index();
  Home->EraseAddress();  // frees Home
  Reopen();
  EXPECT_EQ(Db->ReadFileObjectByIndex(HomeNo), nullptr);
  EXPECT_EQ(Person(FirstNo)->AddressObjIdx(), 0);
  EXPECT_EQ(Person(SecondNo)->AddressObjIdx(), 0);
  EXPECT_EQ(Person(FirstNo)->GetAddressObj(), nullptr);
}

TEST_F(ResidentsTest, EraseNameLeavesTheAddressWithoutIt) {
  TKVDbAddressOnly* Home = StoreAddress("12", "MAIN");
  TKVDbName* First = StorePerson("SMITH", "JOHN");
  TKVDbName* Second = StorePerson("JONES", "ANN");
  First->SetAddressObj(Home);
  Second->SetAddressObj(Home);
  const std::int32_t HomeNo = Home->index();
  const std::int32_t FirstNo = First->index(), SecondNo = Second->index();
  First->EraseName();  // frees First
  Reopen();
  EXPECT_EQ(Db->ReadFileObjectByIndex(FirstNo), nullptr);
  EXPECT_EQ(Address(HomeNo)->NameLinks(), Links{SecondNo});
  EXPECT_EQ(Address(HomeNo)->PrimeResidentNameIdx(), SecondNo);
}

TEST_F(ResidentsTest, RepairAndRevalidateTheResidentList) {
  TKVDbAddressOnly* Home = StoreAddress("12", "MAIN");
  TKVDbAddressOnly* Other = StoreAddress("3", "HIGH");
  TKVDbName* First = StorePerson("SMITH", "JOHN");
  TKVDbName* Second = StorePerson("JONES", "ANN");
  TKVDbName* Third = StorePerson("BROWN", "BOB");
  First->SetAddressObj(Home);
  Second->SetAddressObj(Home);
  Third->SetAddressObj(Other);
  // A stale entry: the list says Third lives here, Third says elsewhere.
  Home->NameLinks().push_back(Third->index());
  Home->ReValidateNameLinks();
  EXPECT_EQ(Home->NameLinks(), (Links{First->index(), Second->index()}));
  EXPECT_EQ(Third->AddressObjIdx(), Other->index());

  // Repair keeps only the prime resident (until the persons link themselves again).
  Home->RepairResidentList();
  EXPECT_EQ(Home->NameLinks(), Links{First->index()});
  EXPECT_EQ(Home->PrimeResidentNameIdx(), First->index());
  Second->SetAddressObj(Home);
  EXPECT_EQ(Home->NameLinks(), (Links{First->index(), Second->index()}));

  // A prime resident who lives elsewhere is no prime: the list empties.
  Home->NameLinks() = {Third->index()};
  Home->SetPrimeResidentNameIdx(Third->index());
  Home->RepairResidentList();
  EXPECT_EQ(Home->PrimeResidentNameIdx(), 0);
  EXPECT_TRUE(Home->NameLinks().empty());
  // A prime resident without an address is given this one, in memory.
  TKVDbName* Fourth = StorePerson("GREEN", "GAIL");
  Home->NameLinks() = {Fourth->index()};
  Home->SetPrimeResidentNameIdx(Fourth->index());
  Home->RepairResidentList();
  EXPECT_EQ(Home->PrimeResidentNameIdx(), Fourth->index());
  EXPECT_EQ(Fourth->AddressObjIdx(), Home->index());
  // A prime resident that does not exist is none.
  Home->NameLinks() = {9999};
  Home->SetPrimeResidentNameIdx(9999);
  Home->RepairResidentList();
  EXPECT_EQ(Home->PrimeResidentNameIdx(), 0);
}

// The person's unsaved new address frees itself when the person is dropped from it; the
// person no longer holds it and nothing touches it afterwards (the sanitizer build checks).
TEST_F(ResidentsTest, ADroppedWaitingAddressIsFreedAndNeverTouchedAgain) {
  TKVDbName* Person = StorePerson("SMITH", "JOHN");
  TKVDbAddressOnly* Waiting = Person->CheckCreateAddress();
  EXPECT_EQ(Waiting->NameLinks(), Links{Person->index()});
  Waiting->DropNameLink(Person, true);
  EXPECT_FALSE(TKVPersistFileObject::IsPersistentObjectStillValid(Waiting));
  EXPECT_EQ(Person->AddressObjectWaitingSave(), nullptr);
  EXPECT_FALSE(Person->AddressIsAllocated());
  EXPECT_TRUE(Person->SaveToDb());

  // Without a database of its own the unsaved address reads no resident: dropping them all
  // only empties its list, and erasing it does nothing.
  Waiting = Person->CheckCreateAddress();
  Waiting->DropAllResidents();
  EXPECT_TRUE(Waiting->NameLinks().empty());
  EXPECT_EQ(Person->AddressObjectWaitingSave(), Waiting);
  Waiting->EraseAddress();
  EXPECT_TRUE(TKVPersistFileObject::IsPersistentObjectStillValid(Waiting));
  Person->ReleaseNewAddress();
  EXPECT_FALSE(TKVPersistFileObject::IsPersistentObjectStillValid(Waiting));
}

TEST_F(ResidentsTest, AnUnstoredPersonWaitsForItsAddress) {
  TKVDbAddressOnly* Home = StoreAddress("12", "MAIN");
  TKVDbName Visitor(nullptr, nullptr);
  TKVDbName Another(nullptr, nullptr);
  Home->SetNameLink(&Visitor, true);
  Home->SetNameLink(&Visitor, true);  // the same one again is fine
  EXPECT_EQ(Home->WaitingLink(), &Visitor);
  EXPECT_EQ(MessageOf([&] { Home->SetNameLink(&Another, true); }), "FWaitingLink<>nil");
  // With nobody listed the waiting person is the prime resident.
  EXPECT_EQ(Home->PrimeResident(), &Visitor);
  Home->SetNameLink(nullptr, true);
  Home->DropNameLink(nullptr, true);
}

TEST_F(ResidentsTest, AWaitingPersonStoredFirstBecomesFirstAndPrimeResident) {
  auto* Home = new TKVDbAddressOnly(nullptr, nullptr);
  Home->SetStrNo("12");
  Home->SetStrName("MAIN");
  auto* Person = new TKVDbName(nullptr, nullptr);
  Person->SetFamilyName("SMITH");
  Home->SetNameLink(Person, true);
  ASSERT_TRUE(Db->WriteIndexedObject(Person));
  ASSERT_TRUE(Db->WriteIndexedObject(Home));
  EXPECT_EQ(Home->WaitingLink(), nullptr);
  EXPECT_EQ(Home->NameLinks(), Links{Person->index()});
  EXPECT_EQ(Home->PrimeResidentNameIdx(), Person->index());
  const std::int32_t HomeNo = Home->index();
  Reopen();
  EXPECT_EQ(Address(HomeNo)->NameLinks().size(), 1u);
}

TEST_F(ResidentsTest, AWaitingAddressRedirectedToAnExistingOne) {
  TKVDbAddressOnly* Existing = StoreAddress("12", "MAIN");
  auto* Person = new TKVDbName(nullptr, nullptr);
  Person->SetFamilyName("SMITH");
  TKVDbAddressOnly* Waiting = Person->CheckCreateAddress();
  Waiting->SetUseExistingAddressObject(Existing);
  EXPECT_EQ(Waiting->UseExistingAddressObject(), Existing);
  ASSERT_TRUE(Db->WriteIndexedObject(Person));
  EXPECT_FALSE(TKVPersistFileObject::IsPersistentObjectStillValid(Waiting));
  EXPECT_EQ(Person->AddressObjectWaitingSave(), nullptr);
  EXPECT_EQ(Person->AddressObjIdx(), Existing->index());
  EXPECT_EQ(Existing->NameLinks(), Links{Person->index()});
  // Only stored addresses other than itself can stand in.
  TKVDbAddressOnly Unstored(nullptr, nullptr);
  Existing->SetUseExistingAddressObject(&Unstored);
  Existing->SetUseExistingAddressObject(Existing);
  EXPECT_EQ(Existing->UseExistingAddressObject(), nullptr);
}

TEST_F(ResidentsTest, ALinkedAddressRedirectedToAnotherOne) {
  TKVDbAddressOnly* Old = StoreAddress("12", "MAIN");
  TKVDbAddressOnly* Instead = StoreAddress("14", "MAIN");
  TKVDbName* Person = StorePerson("SMITH", "JOHN");
  Person->SetAddressObj(Old);
  Old->SetUseExistingAddressObject(Instead);
  ASSERT_TRUE(Person->SaveToDb());
  EXPECT_EQ(Person->AddressObjIdx(), Instead->index());
  EXPECT_EQ(Old->UseExistingAddressObject(), nullptr);
  EXPECT_TRUE(Old->NameLinks().empty());
  EXPECT_EQ(Instead->NameLinks(), Links{Person->index()});
}

// A stored person saves itself at the end of SetAddressObj, which stores an unstored address
// given to it; an unstored person keeps it as its own until it is stored.
TEST_F(ResidentsTest, AnUnstoredAddressGivenToAPersonIsStoredWithIt) {
  TKVDbName* Person = StorePerson("SMITH", "JOHN");
  auto* Fresh = TKVDbAddressOnly::CreateWithFormattedData("1", "NEW", "ST", 0).release();
  Person->SetAddressObj(Fresh);
  EXPECT_EQ(Person->AddressObjectWaitingSave(), nullptr);
  ASSERT_GT(Fresh->index(), 0);
  EXPECT_EQ(Person->AddressObjIdx(), Fresh->index());
  EXPECT_EQ(Fresh->NameLinks(), Links{Person->index()});
  auto* Second = TKVDbAddressOnly::CreateWithFormattedData("2", "NEWER", "ST", 0).release();
  Person->SetAddressObj(Second);
  EXPECT_EQ(Person->AddressObjIdx(), Second->index());
  EXPECT_TRUE(Fresh->NameLinks().empty());
  EXPECT_EQ(Second->NameLinks(), Links{Person->index()});

  TKVDbName Unstored(nullptr, nullptr);
  auto* Kept = new TKVDbAddressOnly(nullptr, nullptr);
  Unstored.SetAddressObj(Kept);
  EXPECT_EQ(Unstored.AddressObjectWaitingSave(), Kept);
  EXPECT_EQ(Kept->WaitingLink(), &Unstored);
  // Another one replaces it; the first is freed.
  auto* Replacing = new TKVDbAddressOnly(nullptr, nullptr);
  Unstored.SetAddressObj(Replacing);
  EXPECT_FALSE(TKVPersistFileObject::IsPersistentObjectStillValid(Kept));
  EXPECT_EQ(Unstored.AddressObjectWaitingSave(), Replacing);
  // Unstored goes out of scope holding Replacing, and frees it (the leak check sees it).
}

TEST_F(ResidentsTest, AnAddressSetAsideIsReleasedWhenTheNewOneIsTaken) {
  TKVDbAddressOnly* Old = StoreAddress("12", "MAIN");
  TKVDbName* Person = StorePerson("SMITH", "JOHN");
  Person->SetAddressObj(Old);
  TKVDbAddressOnly* Waiting = Person->CheckCreateAddress();
  // A readable linked address is the answer: no new one is made.
  EXPECT_EQ(Waiting, Old);
  EXPECT_EQ(Person->AddressObjectWaitingSave(), nullptr);
}

}  // namespace
