// A person's property writers, validation, identity removal and texts.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/FormatSettings.h"

namespace {

using namespace KVDbGeneralObjTesting;

// Drives a person record through its writers and checks what its readers then give: names, phones,
// birth date, postal lines, validation, the link to an existing person and removal of identity.
// Persons built from two null pointers have no database behind them and are enough for tests of
// text. Tests of storage use StorePerson and the fixture's Db, and close and reopen Db so that the
// values read come from disk and not from the object in memory. The birth date test also replaces
// the clock and the format settings, which live outside the person.
TEST_F(BusinessRecordsTest, StoringUpperCasesTheNamesOnDiskAndInMemory) {
  TKVDbName* Person = StorePerson("smith", "john");
  Person->SetFamiliarName("bob");
  ASSERT_TRUE(Person->SaveToDb());
  // The object itself has changed: saving, not the setter, makes the upper case, as an unsaved
  // person keeps the case it was given.
  EXPECT_EQ(S(Person->FamilyName()), "SMITH");
  EXPECT_EQ(S(Person->GivenNames()), "JOHN");
  EXPECT_EQ(S(Person->FamiliarName()), "BOB");
  // Taken before Db goes, because the record is found again by its number and the old pointer is
  // not used after the reset.
  const std::int32_t Number = Person->index();
  Db.reset();
  Db = OpenDb(Sharevault::DbOpenReadWrite);
  // The local Person hides the fixture's function of that name, hence this->.
  EXPECT_EQ(S(this->Person(Number)->FamilyName()), "SMITH");
  EXPECT_EQ(S(this->Person(Number)->GivenNames()), "JOHN");
}

TEST_F(BusinessRecordsTest, FriendlyAndFormalNames) {
  TKVDbName Person(nullptr, nullptr);
  Person.SetFamilyName("SMITH");
  Person.SetFamiliarName("BOB");
  Person.SetGivenNames("ROBERT,JAMES");
  Person.SetHonerific("doctor");
  EXPECT_EQ(S(Person.FullFriendlyName()), "Bob Smith");
  // The setter stores the short form of a title, and the formal address expands it again: "doctor"
  // becomes "DR", then "Doctor".
  EXPECT_EQ(S(Person.Honerific()), "DR");
  EXPECT_EQ(S(Person.HonerificFormalAddress()), "Doctor");
  // Only the given names are capitalised; the family name stays as held, so that it stands out in
  // an index.
  EXPECT_EQ(S(Person.NameAsIndex()), "SMITH Robert,James");
  // The comma between given names separates words just as a blank does: "ROBERT,JAMES SMITH" gives
  // R, J and S.
  EXPECT_EQ(S(Person.Initials()), "RJS");
  EXPECT_EQ(S(Person.AddressNameLine()), "DR RJ SMITH");
  Person.SetFamiliarName("");
  // With no familiar name the title takes its place: "DR SMITH" is built first and then
  // capitalised as a whole.
  EXPECT_EQ(S(Person.FullFriendlyName()), "Dr Smith");
  // The placeholder of a new person is no familiar name: the first given name stands in.
  Person.SetFamiliarName(KVDbGeneralObj::FamiliarNamePlaceholder);
  EXPECT_EQ(S(Person.FullFriendlyName()), "Robert Smith");
  // Not a title: nothing is stored.
  Person.SetHonerific("Zorro");
  // The earlier "DR" is gone as well: an unknown title empties the field and does not keep the old
  // value.
  EXPECT_EQ(S(Person.Honerific()), "");
  EXPECT_EQ(S(Person.HonerificFormalAddress()), "");
}

TEST_F(BusinessRecordsTest, PhonesAreSplitAndRebuilt) {
  struct TCase {
    const char* Typed;
    const char* Area;
    const char* Shown;
  };
  // Typed is what the setter gets, Area the code split off, and Shown the text put together again,
  // where the hyphen has become a blank.
  for (const TCase& C : std::vector<TCase>{{"(02) 9876-5432", "02", "(02) 9876 5432"},
                                           // No area code: the text as typed.
                                           {"9876 5432", "", "9876 5432"},
                                           {"", "", ""}}) {
    SCOPED_TRACE(C.Typed);
    TKVDbName Person(nullptr, nullptr);
    Person.SetPhoneNumber(C.Typed);
    EXPECT_EQ(S(Person.STDCode()), C.Area);
    EXPECT_EQ(S(Person.PhoneNumber()), C.Shown);
    // The business number runs through the same rows, which holds both setters to one way of
    // splitting.
    Person.SetBusPhoneNumber(C.Typed);
    EXPECT_EQ(S(Person.BusSTDCode()), C.Area);
    EXPECT_EQ(S(Person.BusPhoneNumber()), C.Shown);
  }
  // The fax keeps only the digits, area code in brackets without a blank.
  TKVDbName Person(nullptr, nullptr);
  Person.SetFaxNumber("(02) 9876-5432");
  EXPECT_EQ(S(Person.StdFax()), "02");
  EXPECT_EQ(S(Person.FaxNumber()), "(02)98765432");
  Person.SetFaxNumber("9876 5432");
  // The "02" of the fax set before must not survive a number typed without an area code.
  EXPECT_EQ(S(Person.StdFax()), "");
  EXPECT_EQ(S(Person.FaxNumber()), "98765432");
  Person.SetPhoneNumber("(02) 9876 5432");
  Person.SetMobilePhoneNumber("0400 111 222");
  // The order is phone, mobile, fax. The fax is the one set last, so it appears without an area
  // code.
  EXPECT_EQ(S(Person.PhoneList(':')), "(02) 9876 5432:0400 111 222:98765432");
}

TEST_F(BusinessRecordsTest, BirthDateTextIsReadTolerantly) {
  // A fixed today, 5 March 2024, is needed because both the century of a two-digit year and the
  // age depend on it.
  Platform::SetClock([] { return Platform::EncodeDate(2024, 3, 5); });
  Platform::FormatSettings() = Platform::TFormatSettings::Create(u"en-AU");
  TKVDbName Person(nullptr, nullptr);
  Person.SetDateOfBirthAsText("17/3/1950");
  EXPECT_EQ(Person.DateOfBirth(), Platform::EncodeDate(1950, 3, 17));
  EXPECT_EQ(S(Person.DateOfBirthAsText()), "17/03/50");
  // A two-digit year is never in the future.
  Person.SetDateOfBirthAsText("1-1-35");
  // Read as 2035 the date would lie after the clock's 2024, so the year becomes 1935. Hyphens
  // serve as separators just like slashes.
  EXPECT_EQ(Person.DateOfBirth(), Platform::EncodeDate(1935, 1, 1));
  // Text that is no date, or a date that does not exist, keeps the date.
  Person.SetDateOfBirthAsText("no idea");
  EXPECT_EQ(Person.DateOfBirth(), Platform::EncodeDate(1935, 1, 1));
  Person.SetDateOfBirthAsText("31/2/1990");
  EXPECT_EQ(Person.DateOfBirth(), Platform::EncodeDate(1935, 1, 1));
  // The age is computed once and kept until the date changes.
  EXPECT_EQ(Person.Age(), Platform::EncodeDate(2024, 3, 5) - Platform::EncodeDate(1935, 1, 1));
  Platform::SetClock([] { return Platform::EncodeDate(2025, 3, 5); });
  // A fresh calculation would give 365 days more, as the clock has moved on by a year; the old
  // figure shows that the kept value is used.
  EXPECT_EQ(Person.Age(), Platform::EncodeDate(2024, 3, 5) - Platform::EncodeDate(1935, 1, 1));
  Person.SetDateOfBirth(Platform::EncodeDate(2000, 3, 5));
  EXPECT_EQ(Person.Age(), Platform::EncodeDate(2025, 3, 5) - Platform::EncodeDate(2000, 3, 5));
  // The clock outlasts this test's person, so the replacement is withdrawn at the end. The checks
  // above are EXPECTs, which do not leave the test early.
  Platform::SetClock(nullptr);
}

TEST_F(BusinessRecordsTest, ExtraPostalAddressOfCommasOnlyIsEmpty) {
  TKVDbName Person(nullptr, nullptr);
  // Storing this as empty matters to PostalAddress, which turns to the linked address when the
  // extra text yields no lines.
  Person.SetExtraPostalAddress(" , ,, ");
  EXPECT_EQ(S(Person.ExtraPostalAddress()), "");
  Person.SetExtraPostalAddress("PO Box 12, Smalltown");
  EXPECT_EQ(S(Person.ExtraPostalAddress()), "PO Box 12, Smalltown");
}

TEST_F(BusinessRecordsTest, PostalAddressFromExtraLines) {
  struct TCase {
    const char* Extra;
    int MaxLines;
    const char* ExcludePostCode;
    const char* ExcludeSuburb;
    std::vector<std::string> Expected;
  };
  // Surplus lines are joined from the end with a bare comma: three lines with a limit of 2 give
  // "Smalltown,4000" as the last, and a limit of 1 joins twice. In the "Care of" row the postcode
  // empties the fourth line and the suburb, whatever its case, the third; both are dropped, while
  // the first line keeps its "Smalltown".
  const std::vector<TCase> Cases{
      {"PO Box 12, Smalltown, 4000", 2, "", "", {"PO Box 12", "Smalltown,4000"}},
      {"po box 12, Smalltown, 4000", 3, "", "", {"PO Box 12", "Smalltown", "4000"}},
      {"PO Box 12, Smalltown, 4000", 1, "", "", {"PO Box 12,Smalltown,4000"}},
      // Only lines from the third on lose the postcode or suburb; emptied lines go.
      {"Care of Smalltown, Main Rd, Smalltown, 4000",
       5,
       "4000",
       "smalltown",
       {"Care Of Smalltown", "Main Rd"}},
      // Without commas and "P.", full stops split.
      {"Flat 2. Main Rd. Smalltown", 5, "", "", {"Flat 2", "Main Rd", "Smalltown"}},
      {"P.O. Box 7. Smalltown", 5, "", "", {"P.O. Box 7. Smalltown"}},
      {"", 2, "", "", {}},
      {"PO Box 12, Smalltown", 0, "", "", {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Extra);
    TKVDbName Person(nullptr, nullptr);
    Person.SetExtraPostalAddress(C.Extra);
    EXPECT_EQ(Lines(Person.PostalAddressFromExtra(C.MaxLines, C.ExcludePostCode, C.ExcludeSuburb)),
              C.Expected);
  }
}

TEST_F(BusinessRecordsTest, PostalAddressFallsBackToTheAddress) {
  TKVDbName Person(nullptr, nullptr);
  // No address: five empty lines.
  EXPECT_EQ(Lines(Person.PostalAddress(2, false)), std::vector<std::string>(5));
  // The fallback runs only for a limit of at least 1, so 0 gives no lines at all, not the five
  // empty ones.
  EXPECT_EQ(Lines(Person.PostalAddress(0, false)), std::vector<std::string>{});
  Person.SetExtraPostalAddress("PO Box 12, Smalltown, 4000");
  // Once the extra text yields lines, the linked address is not consulted.
  EXPECT_EQ(Lines(Person.PostalAddress(2, false)),
            (std::vector<std::string>{"PO Box 12", "Smalltown,4000"}));
}

TEST_F(BusinessRecordsTest, ValidationOfANewPerson) {
  TKVDbName Person(nullptr, nullptr);
  EXPECT_FALSE(Person.ValidateEdit());
  // The message starts with the given names and family name as they stand, here both still
  // placeholders.
  EXPECT_EQ(
      S(Person.ValidateEditString()),
      "Eg Thomas,James Insert Family Name >> Requires a Family Name and a Given Name Entered");
  // Given names still at their placeholder fail on their own.
  Person.SetFamilyName("Smith");
  EXPECT_EQ(S(Person.ValidateEditString()),
            "Eg Thomas,James Smith >> Requires a Family Name and a Given Name Entered");
  // The familiar name placeholder becomes the first given name.
  Person.SetGivenNames(" Thomas , James");
  // ValidateEdit also writes: it fills in the familiar name, taking the first entry of the list
  // without its blanks. The check of FamiliarName therefore has to follow it.
  EXPECT_TRUE(Person.ValidateEdit());
  EXPECT_EQ(S(Person.FamiliarName()), "Thomas");
  EXPECT_EQ(S(Person.ValidateEditString()), "");
  // A family name of blanks only counts as missing.
  Person.SetFamilyName("  ");
  EXPECT_FALSE(Person.ValidateEdit());
  // A person standing for an existing one always passes.
  TKVDbName* Existing = StorePerson("JONES", "ANN");
  Person.SetUseExistingNameObject(Existing);
  // The family name is still blank here, so only the link to the existing person can make this
  // pass.
  EXPECT_TRUE(Person.ValidateEdit());
}

TEST_F(BusinessRecordsTest, UseExistingNameObjectOnlyForANewPerson) {
  TKVDbName* Stored = StorePerson("JONES", "ANN");
  TKVDbName Fresh(nullptr, nullptr);
  TKVDbName OtherFresh(nullptr, nullptr);
  const std::string Refused =
      "You Cannot SetUseExistingAddressObject if already saved or existing not saved";
  // Refused because the person pointed to has not been saved.
  EXPECT_EQ(MessageOf([&] { Fresh.SetUseExistingNameObject(&OtherFresh); }), Refused);
  // Refused because the person being changed is itself saved already.
  EXPECT_EQ(MessageOf([&] { Stored->SetUseExistingNameObject(Stored); }), Refused);
  Fresh.SetUseExistingNameObject(Stored);
  EXPECT_EQ(Fresh.UseExistingNameObject(), Stored);
  // Null is accepted even for a saved person; an exception here would fail the test.
  Stored->SetUseExistingNameObject(nullptr);
  Fresh.SetUseExistingNameObject(nullptr);
  EXPECT_EQ(Fresh.UseExistingNameObject(), nullptr);
}

TEST_F(BusinessRecordsTest, DeIdentifyKeepsTheMonthOfBirthAndTheRecord) {
  TKVDbName* Person = StorePerson("Smith", "John");
  Person->SetHonerific("Mr");
  Person->SetFamiliarName("Jack");
  Person->SetEmailAddress("j@x.au");
  Person->SetPhoneNumber("(02) 9876 5432");
  Person->SetFaxNumber("(02) 9876 5433");
  Person->SetMobilePhoneNumber("0400 111 222");
  Person->SetBusPhoneNumber("(07) 3333 4444");
  Person->SetExtraPostalAddress("PO Box 12, Smalltown");
  // A day other than the first, so that the move to the start of the month can be seen.
  Person->SetDateOfBirth(Platform::EncodeDate(1950, 3, 17));
  TKVDbAddressOnly* Home = Person->CheckCreateAddress();
  Home->SetStrNo("12");
  Home->SetStrName("MAIN");
  ASSERT_TRUE(Person->SaveToDb());
  const std::int32_t HomeNumber = Person->AddressObjIdx();
  // Saving the person must have stored the address too; without a real number here the later check
  // for 0 would prove nothing.
  ASSERT_GT(HomeNumber, 0);

  // No SaveToDb follows, so what is read after reopening shows that DeIdentify saves by itself.
  EXPECT_TRUE(Person->DeIdentify());
  const std::int32_t Number = Person->index();
  Db.reset();
  Db = OpenDb(Sharevault::DbOpenReadWrite);
  TKVDbName* Read = this->Person(Number);
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->DateOfBirth(), Platform::EncodeDate(1950, 3, 1));
  // Stored names are upper case.
  EXPECT_EQ(S(Read->FamilyName()), "IDENTITY REMOVED::" + std::to_string(Number));
  // The year of birth, 1950, stands in for both the given and the familiar name.
  EXPECT_EQ(S(Read->GivenNames()), "1950");
  EXPECT_EQ(S(Read->FamiliarName()), "1950");
  for (const AnsiString& Cleared :
       {Read->Honerific(), Read->EmailAddress(), Read->PhoneNumber(), Read->FaxNumber(),
        Read->MobilePhoneNumber(), Read->BusPhoneNumber(), Read->ExtraPostalAddress()}) {
    EXPECT_EQ(S(Cleared), "");
  }
  EXPECT_TRUE(Read->DeIdentified());
  EXPECT_EQ(Read->AddressObjIdx(), 0);
  // The link is gone from both sides, yet the address record itself can still be read.
  EXPECT_TRUE(Address(HomeNumber)->NameLinks().empty());
  // A new family name is an identity again.
  Read->SetFamilyName("Brown");
  EXPECT_FALSE(Read->DeIdentified());
}

TEST_F(BusinessRecordsTest, DeIdentifyWithoutABirthDateOrADatabase) {
  TKVDbName Person(nullptr, nullptr);
  Person.SetFamilyName("Smith");
  Person.SetGivenNames("John");
  // False reports only that nothing was saved; the fields in memory have been replaced all the
  // same, as the next checks show.
  EXPECT_FALSE(Person.DeIdentify());  // nowhere to save
  // The number is 0 for a person never stored, and the mixed case remains because no save has put
  // it in upper case.
  EXPECT_EQ(S(Person.FamilyName()), "Identity Removed::0");
  // Without a birth date there is no year to put in place of the names, so they become empty.
  EXPECT_EQ(S(Person.GivenNames()), "");
  EXPECT_EQ(S(Person.FamiliarName()), "");
  EXPECT_EQ(Person.DateOfBirth(), 0);
  EXPECT_TRUE(Person.DeIdentified());
}

TEST_F(BusinessRecordsTest, CopyNameDetailsLeavesBusinessPhoneExtraAddressAndLink) {
  TKVDbName From(nullptr, nullptr);
  From.SetFamilyName("SMITH");
  From.SetGivenNames("JOHN");
  From.SetFamiliarName("JACK");
  From.SetHonerific("Mr");
  From.SetEmailAddress("j@x.au");
  From.SetPhoneNumber("(02) 9876 5432");
  From.SetMobilePhoneNumber("0400");
  From.SetFaxNumber("(03) 1111 2222");
  From.SetDateOfBirth(18339);
  // This and the extra address are filled in on the source so that their being empty in the copy
  // shows they were left out.
  From.SetBusPhoneNumber("(07) 3333 4444");
  From.SetExtraPostalAddress("PO Box 1");
  TKVDbName To(nullptr, nullptr);
  To.CopyNameDetails(&From);
  // Copying from null must change nothing; it comes after the real copy so that the checks below
  // would notice a cleared field.
  To.CopyNameDetails(nullptr);
  EXPECT_EQ(S(To.FamilyName()), "SMITH");
  EXPECT_EQ(S(To.GivenNames()), "JOHN");
  EXPECT_EQ(S(To.FamiliarName()), "JACK");
  EXPECT_EQ(S(To.Honerific()), "MR");
  EXPECT_EQ(S(To.EmailAddress()), "j@x.au");
  EXPECT_EQ(S(To.PhoneNumber()), "(02) 9876 5432");
  EXPECT_EQ(S(To.MobilePhoneNumber()), "0400");
  EXPECT_EQ(S(To.FaxNumber()), "(03)11112222");
  EXPECT_EQ(To.DateOfBirth(), 18339);
  EXPECT_EQ(S(To.BusPhoneNumber()), "");
  EXPECT_EQ(S(To.ExtraPostalAddress()), "");
  EXPECT_EQ(To.AddressObjIdx(), 0);
}

TEST_F(BusinessRecordsTest, AddressTextsOfAPersonWithoutAddressAreEmpty) {
  TKVDbName Person(nullptr, nullptr);
  EXPECT_EQ(S(Person.Address1()), "");
  EXPECT_EQ(S(Person.Address2()), "");
  EXPECT_EQ(S(Person.Suburb()), "");
  EXPECT_EQ(S(Person.PostCode()), "");
  // Checked after the four reads: asking for address texts must not create an address, which is
  // what CheckCreateAddress is for.
  EXPECT_EQ(Person.GetAddressObj(), nullptr);
  EXPECT_FALSE(Person.OwnsAnAddress());
  EXPECT_FALSE(Person.AddressIsAllocated());
}

}  // namespace
