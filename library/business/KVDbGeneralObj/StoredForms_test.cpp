// The stored forms of persons, addresses and placement records, byte for byte, written by hand
// from their layouts; and the fields each older data version lacks.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "KVDbGeneralObj/TKvDbNmAddFormSvObj.h"
#include "Keepsake/ClassRegister.h"
#include "Platform/PlatformText.h"

namespace {

using namespace KVDbGeneralObjTesting;
using KVDbGeneralObj::TKvDbNmAddFormSvObj;

// 17 March 1950 as a date-time: 18339 days after 30 December 1899.
const std::string BirthBytes("\x00\x00\x00\x00\xc0\xe8\xd1\x40", 8);
// The same date as BirthBytes, whose eight bytes are the little-endian double 0x40D1E8C000000000:
// 16384 + 1955 = 18339. The day count is whole, so the tests can compare it exactly, without a
// tolerance. Change both constants together.
constexpr double Birth = 18339;

// A person as stored at Version, the fields of later versions left out.
std::string PersonBytes(int Version) {
  // The version word fills bytes 0 and 1 and the address number bytes 2 to 5;
  // PersonStoresEveryFieldInOrder overwrites the number at that offset. Phone and fax each take
  // two fields, area code then digits, while the mobile number is one.
  std::string Out = Word(Version) + Int32(7) + Str("SMITH") + Str("MR") + Str("JOHN,PAUL") +
                    Str("JACK") + Str("j@x.au") + Str("02") + Str("98765432") + Str("03") +
                    Str("11112222") + Str("0400123456") + BirthBytes;
  // The guards run in ascending order, and each adds its fields behind those already there, so a
  // higher version only lengthens the record. At 21010, for example, the postal address is written
  // but not the business phone.
  if (Version > 20800) Out += Str("PO Box 12, Smalltown, 4000");
  if (Version > 21010) Out += Str("07") + Str("33334444");
  // This byte must stay the last one of a current record, because the store test replaces the
  // final byte to clear it.
  if (Version > 21308) Out += Byte(1);
  return Out;
}

// An address as stored at Version.
std::string AddressBytes(int Version) {
  // The resident list stands directly after the version word, which the test of a list never made
  // relies on when it cuts out bytes 2 to 7.
  std::string Out =
      Word(Version) + IntList({5, 9}) + Str("12") + Str("MAIN") + Str("ST N") + Int32(3);
  // 9 is the second resident on purpose: a prime resident that was merely defaulted to the first
  // one listed would be 5 and would show up as a difference.
  if (Version > 20404) Out += Int32(9);
  if (Version > 20500) Out += Str("The Towers");
  // Three fields share this guard: the two alternative indexes, 1 and 0, and the notes. They are
  // present or absent together.
  if (Version > 20806) Out += Byte(1) + Byte(0) + Str("Gate code 12\r\nSecond line");
  if (Version > 20904) Out += Int32(44);
  return Out;
}

// The setters get names in mixed case and phone numbers with brackets and blanks. The expected
// bytes hold the upper-cased names and the split numbers, so "(02) 9876 5432" must come out as
// "02" and "98765432". The e-mail address keeps its case.
TEST_F(BusinessRecordsTest, PersonStoresEveryFieldInOrder) {
  TKVDbName Person(nullptr, nullptr);
  Person.SetFamilyName("smith");
  Person.SetHonerific("Mr");
  Person.SetGivenNames("john,paul");
  Person.SetFamiliarName("Jack");
  Person.SetEmailAddress("j@x.au");
  Person.SetPhoneNumber("(02) 9876 5432");
  Person.SetFaxNumber("(03) 1111 2222");
  Person.SetMobilePhoneNumber("0400123456");
  Person.SetDateOfBirth(Birth);
  Person.SetExtraPostalAddress("PO Box 12, Smalltown, 4000");
  Person.SetBusPhoneNumber("(07) 3333 4444");
  Person.SetFamilyName("smith");
  // 21900 lies above each guard, so the expected record has all the fields; it is also the version
  // word that storing writes.
  std::string Expected = PersonBytes(21900);
  Expected.replace(2, 4, Int32(0));                   // no address linked
  Expected.replace(Expected.size() - 1, 1, Byte(0));  // not de-identified
  EXPECT_EQ(Stored(Person), Expected);
  // Store upper-cases the names in memory too.
  EXPECT_EQ(S(Person.FamilyName()), "SMITH");
  EXPECT_EQ(S(Person.GivenNames()), "JOHN,PAUL");
  EXPECT_EQ(S(Person.FamiliarName()), "JACK");
}

TEST_F(BusinessRecordsTest, PersonLoadsEveryField) {
  TKVDbName Person(nullptr, nullptr);
  EXPECT_EQ(LoadFrom(Person, PersonBytes(21900)), 0);
  EXPECT_EQ(Person.AddressObjIdx(), 7);
  EXPECT_EQ(S(Person.FamilyName()), "SMITH");
  EXPECT_EQ(S(Person.Honerific()), "MR");
  EXPECT_EQ(S(Person.GivenNames()), "JOHN,PAUL");
  EXPECT_EQ(S(Person.FamiliarName()), "JACK");
  EXPECT_EQ(S(Person.EmailAddress()), "j@x.au");
  EXPECT_EQ(S(Person.STDCode()), "02");
  // The number is put together again from its two stored fields, with blanks added: "02" and
  // "98765432" give "(02) 9876 5432".
  EXPECT_EQ(S(Person.PhoneNumber()), "(02) 9876 5432");
  EXPECT_EQ(S(Person.StdFax()), "03");
  // The fax number is joined without any blanks, unlike the phone and business numbers. Text
  // comparisons between the two kinds have to allow for that.
  EXPECT_EQ(S(Person.FaxNumber()), "(03)11112222");
  EXPECT_EQ(S(Person.MobilePhoneNumber()), "0400123456");
  EXPECT_EQ(Person.DateOfBirth(), Birth);
  EXPECT_EQ(S(Person.ExtraPostalAddress()), "PO Box 12, Smalltown, 4000");
  EXPECT_EQ(S(Person.BusSTDCode()), "07");
  EXPECT_EQ(S(Person.BusPhoneNumber()), "(07) 3333 4444");
  EXPECT_TRUE(Person.DeIdentified());
  // What it loaded it stores again unchanged, apart from the current data version.
  std::string Again = PersonBytes(21900);
  EXPECT_EQ(Stored(Person), Again);
}

// At each guard the field is absent at the version itself and present one above it.
TEST_F(BusinessRecordsTest, PersonGuardEdges) {
  struct TCase {
    int Version;
    bool Extra, Business, DeIdentified;
  };
  // The versions come in pairs around the guards 20800, 21010 and 21308. A guard changed from > to
  // >= would fail on the first of its pair, and one set too high on the second.
  for (const TCase& C : std::vector<TCase>{{20800, false, false, false},
                                           {20801, true, false, false},
                                           {21010, true, false, false},
                                           {21011, true, true, false},
                                           {21308, true, true, false},
                                           {21309, true, true, true}}) {
    SCOPED_TRACE(C.Version);
    // A new object for each case, so that a field missing from the record cannot pass on a value
    // left by the case before.
    TKVDbName Person(nullptr, nullptr);
    EXPECT_EQ(LoadFrom(Person, PersonBytes(C.Version)), 0);
    // After a load the object reports the version it was read at, not the current one.
    EXPECT_EQ(Person.Version(), C.Version);
    EXPECT_EQ(S(Person.ExtraPostalAddress()), C.Extra ? "PO Box 12, Smalltown, 4000" : "");
    EXPECT_EQ(S(Person.BusSTDCode()), C.Business ? "07" : "");
    EXPECT_EQ(S(Person.BusPhoneNumber()), C.Business ? "(07) 3333 4444" : "");
    EXPECT_EQ(Person.DeIdentified(), C.DeIdentified);
  }
}

// 20700 is below all three guards, so the record ends with the date of birth. Reading that date
// correctly shows that the fields before it were taken at their right lengths.
TEST_F(BusinessRecordsTest, PersonStoredAt20700LacksTheLaterFields) {
  TKVDbName Person(nullptr, nullptr);
  EXPECT_EQ(LoadFrom(Person, PersonBytes(20700)), 0);
  EXPECT_EQ(S(Person.FamilyName()), "SMITH");
  EXPECT_EQ(Person.DateOfBirth(), Birth);
  EXPECT_EQ(S(Person.ExtraPostalAddress()), "");
  EXPECT_EQ(S(Person.BusPhoneNumber()), "");
  EXPECT_FALSE(Person.DeIdentified());
}

TEST_F(BusinessRecordsTest, AddressStoresEveryFieldInOrder) {
  // The record holds an alternative as its position in these lists, counted from 0, so their order
  // is part of the stored form. They are globals, set here before the setters look a text up.
  KVDbGeneralObj::AddressAlt1Values = {"Unit", "House"};
  KVDbGeneralObj::AddressAlt2Values = {"Owned", "Rented"};
  TKVDbAddressOnly Address(nullptr, nullptr);
  Address.SetStrNo("12");
  Address.SetStrName("MAIN");
  // The words are stored in short form: "Street North" becomes "ST N".
  Address.SetStrAve("Street North");
  Address.SetCityIndex(3);
  Address.SetLocationName("The Towers");
  // The text is matched without regard to case or outer blanks: " house " finds "House" at
  // position 1, and "OWNED" below finds position 0.
  Address.SetAddressAlt1Value(" house ");
  Address.SetAddressAlt2Value("OWNED");
  Address.SetNotes("Gate code 12\r\n\r\nSecond line");  // the blank line is not stored
  Address.SetApplicationExtensionDataIndex(44);
  // The list is filled directly with person numbers, as there is no database here to hold the
  // persons. It has to come before the prime resident, who is chosen from it.
  Address.NameLinks() = {5, 9};
  // The prime resident is set through the list: 9 is listed.
  Address.SetPrimeResidentNameIdx(9);
  EXPECT_EQ(Stored(Address), AddressBytes(21900));
}

TEST_F(BusinessRecordsTest, AddressLoadsEveryField) {
  KVDbGeneralObj::AddressAlt1Values = {"Unit", "House"};
  TKVDbAddressOnly Address(nullptr, nullptr);
  EXPECT_EQ(LoadFrom(Address, AddressBytes(21900)), 0);
  EXPECT_EQ(Address.NameLinks(), (std::vector<std::int32_t>{5, 9}));
  EXPECT_EQ(S(Address.StrNo()), "12");
  EXPECT_EQ(S(Address.StrName()), "MAIN");
  EXPECT_EQ(S(Address.StrAve()), "ST N");
  EXPECT_EQ(Address.CityIndex(), 3);
  EXPECT_EQ(Address.PrimeResidentNameIdx(), 9);
  EXPECT_EQ(S(Address.LocationName()), "The Towers");
  EXPECT_EQ(Address.AddressAlt1Index(), 1);
  EXPECT_EQ(S(Address.AddressAlt1Value()), "House");
  // Only the stored position is checked, since this test fills no list for the second alternative.
  EXPECT_EQ(Address.AddressAlt2Index(), 0);
  EXPECT_EQ(S(Address.Notes()), "Gate code 12\r\nSecond line");
  EXPECT_EQ(Address.ApplicationExtensionDataIndex(), 44);
  // The bytes were at the current version already, so storing must give back exactly what was
  // loaded.
  EXPECT_EQ(Stored(Address), AddressBytes(21900));
}

TEST_F(BusinessRecordsTest, AddressGuardEdges) {
  struct TCase {
    int Version;
    bool Prime, Location, AltsAndNotes, Extension;
  };
  // Four guards, each tried at its own version and one above: 20404, 20500, 20806 and 20904.
  for (const TCase& C : std::vector<TCase>{{20404, false, false, false, false},
                                           {20405, true, false, false, false},
                                           {20500, true, false, false, false},
                                           {20501, true, true, false, false},
                                           {20806, true, true, false, false},
                                           {20807, true, true, true, false},
                                           {20904, true, true, true, false},
                                           {20905, true, true, true, true}}) {
    SCOPED_TRACE(C.Version);
    TKVDbAddressOnly Address(nullptr, nullptr);
    EXPECT_EQ(LoadFrom(Address, AddressBytes(C.Version)), 0);
    EXPECT_EQ(Address.PrimeResidentNameIdx(), C.Prime ? 9 : 0);
    EXPECT_EQ(S(Address.LocationName()), C.Location ? "The Towers" : "");
    // 255 means that no alternative is chosen. 0 cannot serve for that, because it is the position
    // of the first entry.
    EXPECT_EQ(Address.AddressAlt1Index(), C.AltsAndNotes ? 1 : 255);
    EXPECT_EQ(Address.AddressAlt2Index(), C.AltsAndNotes ? 0 : 255);
    EXPECT_EQ(S(Address.Notes()), C.AltsAndNotes ? "Gate code 12\r\nSecond line" : "");
    EXPECT_EQ(Address.ApplicationExtensionDataIndex(), C.Extension ? 44 : 0);
  }
}

TEST_F(BusinessRecordsTest, AddressStoredAt20400TakesTheFirstResidentAsPrime) {
  TKVDbAddressOnly Address(nullptr, nullptr);
  EXPECT_EQ(LoadFrom(Address, AddressBytes(20400)), 0);
  // This has to be checked before PrimeResident is called, since that call fills the number in.
  EXPECT_EQ(Address.PrimeResidentNameIdx(), 0);
  EXPECT_EQ(S(Address.LocationName()), "");
  EXPECT_EQ(Address.AddressAlt1Index(), 255);
  EXPECT_EQ(S(Address.Notes()), "");
  EXPECT_EQ(Address.ApplicationExtensionDataIndex(), 0);
  // Asked for, the prime resident defaults to the first listed (not saved). Without a
  // database no person can be read.
  EXPECT_EQ(Address.PrimeResident(), nullptr);
  // The call above answered nullptr and still changed the object: the number went from 0 to 5, the
  // first resident listed.
  EXPECT_EQ(Address.PrimeResidentNameIdx(), 5);
}

// A resident list never made is written empty and read back as never made, so its key keeps
// saying "No Record"; an empty list that exists reads back the same way.
TEST_F(BusinessRecordsTest, ResidentListNeverMadeSurvivesARoundTrip) {
  TKVDbAddressOnly Address(nullptr, nullptr);
  const std::string Bytes = Stored(Address);
  // An empty list takes six bytes, three words, right after the two-byte version word. The next
  // check spells these words out by hand, so that an error in the IntList helper cannot hide one
  // in the stored form.
  EXPECT_EQ(Bytes.substr(2, 6), IntList({}));
  EXPECT_EQ(Bytes.substr(2, 6), Word(11111) + Word(0) + Word(11112));
  TKVDbAddressOnly Loaded(nullptr, nullptr);
  LoadFrom(Loaded, Bytes);
  EXPECT_FALSE(Loaded.HasNameLinks());
  // Pos counts from 1 and answers 0 when the text is not found, so this only asks that the key
  // contains the words somewhere.
  EXPECT_NE(Bytewell::Pos("| No Record| ", Loaded.IndexString()), 0);
}

TEST_F(BusinessRecordsTest, NewAddressHoldsItsPlaceholdersAndNoAlternatives) {
  TKVDbAddressOnly Address(nullptr, nullptr);
  // The placeholder texts go to file like typed ones, in the number and street name fields. City,
  // prime resident and extension numbers start at 0, both alternatives at 255, and the other texts
  // are empty.
  EXPECT_EQ(Stored(Address), Word(21900) + IntList({}) + Str("Eg. Flat 5 46") +
                                 Str("Insert Street Name") + Str("") + Int32(0) + Int32(0) +
                                 Str("") + Byte(255) + Byte(255) + Str("") + Int32(0));
}

TEST_F(BusinessRecordsTest, PlacementRecordStoresTopLeftWidthHeightThenParent) {
  TKvDbNmAddFormSvObj Place(nullptr, nullptr);
  // Four different values, so that two fields swapped in storing or loading would show. 65526 is
  // 65536 - 10, the 16-bit pattern of -10.
  Place.SetPlace(/*Top*/ 20, /*Left*/ 65526, /*Width*/ 300, /*Height*/ 200);
  Place.SetParentObjIndex(12);
  // The record is 14 bytes long: five words and a 4-byte parent number.
  const std::string Expected =
      Word(21900) + Word(20) + Word(65526) + Word(300) + Word(200) + Int32(12);
  EXPECT_EQ(Stored(Place), Expected);
  TKvDbNmAddFormSvObj Loaded(nullptr, nullptr);
  EXPECT_EQ(LoadFrom(Loaded, Expected), 0);
  EXPECT_EQ(Loaded.Top(), 20);
  // Left comes back as the unsigned 65526 and not as -10, so code that needs a signed position has
  // to convert it.
  EXPECT_EQ(Loaded.Left(), 65526);
  EXPECT_EQ(Loaded.Width(), 300);
  EXPECT_EQ(Loaded.Height(), 200);
  EXPECT_EQ(Loaded.ParentObjIndex(), 12);
}

TEST_F(BusinessRecordsTest, StartUpRegistersTheClassesInOrder) {
  const std::string All = Platform::UnicodeToUtf8(Keepsake::AllClasses());
  // The names are searched as one unbroken run with its separators, so a changed order or another
  // class in between fails, while classes before or after the run do not matter.
  EXPECT_NE(All.find("|TCoreAddressObj|TKVDbAddressOnly|TKVDbName|TCoreConfigManager|"
                     "TKVConfigBaseObj|TKvDbNmAddFormSvObj|"),
            std::string::npos)
      << All;
  EXPECT_EQ(Keepsake::DBGlobalStartError(), "");
  // A second start-up registers nothing twice.
  KVDbGeneralObj::KVDbGeneralObjStartUp();
  EXPECT_EQ(Keepsake::DBGlobalStartError(), "");
}

TEST_F(BusinessRecordsTest, ShutDownEmptiesTheAlternativeValueLists) {
  // Both lists are filled first; lists that were empty anyway would pass even if the shut-down did
  // nothing.
  KVDbGeneralObj::AddressAlt1Values = {"Unit"};
  KVDbGeneralObj::AddressAlt2Values = {"Owned"};
  KVDbGeneralObj::KVDbGeneralObjShutDown();
  EXPECT_EQ(KVDbGeneralObj::AddressAlt1Values.Length(), 0);
  EXPECT_EQ(KVDbGeneralObj::AddressAlt2Values.Length(), 0);
}

}  // namespace
