// An address's validation, street types, texts and the guard of its Store.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"

namespace {

using namespace KVDbGeneralObjTesting;

// Checks a single address record: which typed parts are accepted, how street types come down to
// their short forms, how two addresses compare, and how the index key and letter lines are built.
// Tests that need only the fields work on a free-standing address; those that need suburb texts or
// linked persons write the address to Db first. UseCityTable puts a fake suburb list in place, and
// AddressAlt1Values and AddressAlt2Values are shared lists into which an address keeps only an
// index. TTestAddress opens up fields, so that a test can set states the normal setters would not
// leave behind. The last test covers the guard that keeps Store from running inside itself.
TEST_F(BusinessRecordsTest, ANewAddressNeedsStreetNameAndNumber) {
  TKVDbAddressOnly Address(nullptr, nullptr);
  EXPECT_FALSE(Address.ValidateEdit());
  EXPECT_EQ(S(Address.ValidateEditString()), "Need to provide Street name and number");
  // A number alone is not enough; the address turns valid only once the name is there too.
  Address.SetStrNo("12");
  EXPECT_FALSE(Address.ValidateAddress());
  Address.SetStrName("main");
  EXPECT_TRUE(Address.ValidateEdit());
  EXPECT_EQ(S(Address.ValidateEditString()), "");
  // The placeholder counts in any letter case.
  Address.SetStrNo("EG. FLAT 5 46");
  EXPECT_FALSE(Address.ValidateEdit());
}

TEST_F(BusinessRecordsTest, AStreetTypeThatIsNoneIsIllegal) {
  struct TCase {
    const char* StrAve;
    bool Valid;
    const char* Errors;
  };
  // An empty type is allowed, as is a type with a direction behind it; only a text that is no
  // street type makes the address invalid.
  for (const TCase& C : std::vector<TCase>{{"XYZ", false, ":: Illegal Street Type"},
                                           {"ST", true, ""},
                                           {"", true, ""},
                                           {"ST N", true, ""}}) {
    SCOPED_TRACE(C.StrAve);
    TTestAddress Address(nullptr, nullptr);
    Address.SetStrNo("12");
    Address.SetStrName("MAIN");
    // Set directly, because SetStrAve would turn XYZ into an empty type and the check would never
    // meet it.
    Address.FStrAve = C.StrAve;
    EXPECT_EQ(Address.ValidateEdit(), C.Valid);
    EXPECT_EQ(S(Address.ValidateEditString()), C.Errors);
  }
  // The writer keeps only a street type.
  TKVDbAddressOnly Address(nullptr, nullptr);
  Address.SetStrAve("XYZ");
  EXPECT_EQ(S(Address.StrAve()), "");
}

TEST_F(BusinessRecordsTest, ValidStreetTypes) {
  struct TCase {
    const char* Typed;
    const char* Canonical;
    const char* Long;
    const char* Qualifier;
    const char* QualifierLong;
  };
  // "Street North" splits into ST and N, giving "ST N". The long type leaves the qualifier out,
  // and the qualifier keeps its leading blank, so "Street" and " North" join without further care.
  // An unknown second word is dropped, as in "ST XYZ", but an unknown first word empties
  // everything, even with a good qualifier behind it.
  for (const TCase& C : std::vector<TCase>{{"", "", "", "", ""},
                                           {"St", "ST", "Street", "", ""},
                                           {" street ", "ST", "Street", "", ""},
                                           {"Street North", "ST N", "Street", " N", " North"},
                                           {"RD s", "RD S", "Road", " S", " South"},
                                           {"Avenue Upper", "AV U", "Avenue", " U", " Upper"},
                                           {"ST XYZ", "ST", "Street", "", ""},
                                           {"XYZ", "", "", "", ""},
                                           {"XYZ North", "", "", "", ""}}) {
    SCOPED_TRACE(C.Typed);
    EXPECT_EQ(S(TKVDbAddressOnly::ValidStreetType(C.Typed, false)), C.Canonical);
    // For all of these texts the second argument makes no difference to the short form.
    EXPECT_EQ(S(TKVDbAddressOnly::ValidStreetType(C.Typed, true)), C.Canonical);
    TKVDbAddressOnly Address(nullptr, nullptr);
    Address.SetStrAveLong(C.Typed);
    EXPECT_EQ(S(Address.StrAve()), C.Canonical);
    EXPECT_EQ(S(Address.StrAveLong()), C.Long);
    EXPECT_EQ(S(Address.StrAveQualifier()), C.Qualifier);
    EXPECT_EQ(S(Address.StrAveQualifierLong()), C.QualifierLong);
  }
}

TEST_F(BusinessRecordsTest, StreetNumbersCompare) {
  // The sign gives the order: 0 for the same number, with outer blanks ignored, below 0 when the
  // first is lower, above 0 when it is higher.
  EXPECT_EQ(TKVDbAddressOnly::MatchStreetNumbers(" 12 ", "12"), 0);
  EXPECT_LT(TKVDbAddressOnly::MatchStreetNumbers("10", "12"), 0);
  EXPECT_GT(TKVDbAddressOnly::MatchStreetNumbers("14", "12"), 0);
}

TEST_F(BusinessRecordsTest, AddressLineOneIsSplitAndRebuilt) {
  // Splitting free text also puts it in capitals and shortens the type with its direction, so
  // "Main Street North" becomes MAIN and ST N.
  auto Address = TKVDbAddressOnly::CreateWithUnFormattedData("12 Main Street North");
  EXPECT_EQ(S(Address->StrNo()), "12");
  EXPECT_EQ(S(Address->StrName()), "MAIN");
  EXPECT_EQ(S(Address->StrAve()), "ST N");
  EXPECT_EQ(S(Address->Address1()), "12 MAIN ST N");
  // The location name goes in front with a comma and keeps its letter case.
  Address->SetLocationName("The Towers");
  EXPECT_EQ(S(Address->Address1()), "The Towers, 12 MAIN ST N");
  // Parts that are already separate are taken as given: High and Rd keep their small letters.
  auto Formatted = TKVDbAddressOnly::CreateWithFormattedData("5/7", "High", "Rd", 9);
  EXPECT_EQ(S(Formatted->Address1()), "5/7 High Rd");
  EXPECT_EQ(Formatted->CityIndex(), 9);
}

TEST_F(BusinessRecordsTest, AlternativeValuesPointIntoTheUnitLists) {
  KVDbGeneralObj::AddressAlt1Values = {"Unit", "House"};
  TKVDbAddressOnly Address(nullptr, nullptr);
  EXPECT_EQ(S(Address.AddressAlt1Value()), "");
  // Blanks and letter case are ignored in the lookup. The second entry gives index 1, and the
  // value reads back in the list's spelling, House.
  Address.SetAddressAlt1Value(" HOUSE ");
  EXPECT_EQ(Address.AddressAlt1Index(), 1);
  EXPECT_EQ(S(Address.AddressAlt1Value()), "House");
  Address.SetAddressAlt1Value("Castle");
  // 255 is the index for no value; an unknown text and an empty one both lead to it.
  EXPECT_EQ(Address.AddressAlt1Index(), 255);
  Address.SetAddressAlt1Value("");
  EXPECT_EQ(Address.AddressAlt1Index(), 255);
  // An index past the end of the list reads as no value.
  Address.SetAddressAlt1Value("House");
  // The address still holds index 1, but the list now has index 0 only. Whoever shortens these
  // lists changes what stored addresses show.
  KVDbGeneralObj::AddressAlt1Values = {"Unit"};
  EXPECT_EQ(S(Address.AddressAlt1Value()), "");
  // The second value is looked up in its own list, so an entry of the first one does not count.
  Address.SetAddressAlt2Value("Unit");
  EXPECT_EQ(Address.AddressAlt2Index(), 255);
}

TEST_F(BusinessRecordsTest, WithoutACityTableTheSuburbTextsAreEmpty) {
  TKVDbAddressOnly* Address =
      TKVDbAddressOnly::CreateWithFormattedData("12", "MAIN", "ST", 3).release();
  ASSERT_TRUE(Db->WriteIndexedObject(Address));
  EXPECT_EQ(Address->CoreAddressObj(), nullptr);
  EXPECT_EQ(S(Address->Address2()), "");
  EXPECT_EQ(S(Address->Suburb()), "");
  EXPECT_EQ(S(Address->PostCode()), "");
  // Without a suburb text the key shows "<>" in its place, so the parts behind it keep their
  // positions.
  EXPECT_EQ(S(Address->IndexString()), "MAIN| ST| <>| 12| | No Record| | | ");
  EXPECT_EQ(MessageOf([&] { Address->SetAddress2("Smalltown, 4000"); }),
            "City Not In Database Smalltown, 4000");
  Address->InsertStreetToConfig();  // nothing to add to
}

TEST_F(BusinessRecordsTest, TheCityTableGivesTheSuburbTexts) {
  TFakeCityTable& Table = UseCityTable();
  // An address stores only the number, here 3 or 5; the text is looked up when asked for and then
  // split at the comma into suburb and postcode.
  Table.Cities = {{3, "SMALLTOWN, 4000"}, {5, "BIGTOWN, 4100"}};
  TKVDbAddressOnly* Address =
      TKVDbAddressOnly::CreateWithFormattedData("12", "MAIN", "ST", 3).release();
  ASSERT_TRUE(Db->WriteIndexedObject(Address));
  EXPECT_EQ(S(Address->Address2()), "SMALLTOWN, 4000");
  EXPECT_EQ(S(Address->Suburb()), "SMALLTOWN");
  EXPECT_EQ(S(Address->PostCode()), "4000");
  Address->SetAddress2("BIGTOWN, 4100");
  EXPECT_EQ(Address->CityIndex(), 5);
  EXPECT_EQ(MessageOf([&] { Address->SetAddress2("Nowhere, 9999"); }),
            "City Not In Database Nowhere, 9999");
  // The failed call must leave the old suburb in place, not clear it.
  EXPECT_EQ(Address->CityIndex(), 5);
  Address->InsertStreetToConfig();
  EXPECT_EQ(Table.Streets, std::vector<std::string>{"MAIN"});
}

TEST_F(BusinessRecordsTest, IndexStringFields) {
  KVDbGeneralObj::AddressAlt1Values = {"Unit"};
  KVDbGeneralObj::AddressAlt2Values = {"Owned"};
  UseCityTable().Cities = {{3, "SMALLTOWN, 4000"}};
  auto* Address = TKVDbAddressOnly::CreateWithFormattedData("12", "MAIN", "ST", 3).release();
  ASSERT_TRUE(Db->WriteIndexedObject(Address));
  Address->SetLocationName("The Towers");
  Address->SetAddressAlt1Value("Unit");
  Address->SetAddressAlt2Value("Owned");
  // The key shows how many residents are listed, here 2, and not who they are, so these numbers
  // need not belong to stored persons.
  Address->NameLinks() = {4, 6};
  // Only the first line of the notes goes into the key, with its outer blanks cut off.
  Address->SetNotes("  Gate code 12 \r\nSecond line");
  EXPECT_EQ(S(Address->IndexString()),
            "MAIN| ST| SMALLTOWN, 4000| 12| The Towers| 2| Unit| Owned| Gate code 12");
  // Notes beginning with a line end are taken whole.
  Address->SetNotes("\r\nlater");
  EXPECT_EQ(S(Address->IndexString()),
            "MAIN| ST| SMALLTOWN, 4000| 12| The Towers| 2| Unit| Owned| later");
  // Long notes: the key is cut to 250 characters.
  Address->SetNotes(AnsiString(std::string(300, 'n')));
  // The 300 characters of notes alone would pass the limit, so the cut falls inside the notes and
  // the parts before them stay whole.
  EXPECT_EQ(Address->IndexString().Length(), 250);
  EXPECT_EQ(S(TKVDbAddressOnly::IndexStringNull()), "<>| <>| <>| <>");
}

TEST_F(BusinessRecordsTest, AddressAsLetterLines) {
  UseCityTable().Cities = {{3, "SMALLTOWN, 4000"}};
  auto* Address = TKVDbAddressOnly::CreateWithFormattedData("12", "MAIN", "ST N", 3).release();
  ASSERT_TRUE(Db->WriteIndexedObject(Address));
  // The first argument is the most lines allowed, not a number to fill: without a location name,
  // two lines come back and no blank one. Capitals turn into mixed case, and ST N is written out
  // as Street North.
  EXPECT_EQ(Lines(Address->AddressAsArray(3, false, false)),
            (std::vector<std::string>{"12 Main Street North", "Smalltown, 4000"}));
  Address->SetLocationName("The Towers");
  EXPECT_EQ(Lines(Address->AddressAsArray(3, false, false)),
            (std::vector<std::string>{"The Towers", "12 Main Street North", "Smalltown, 4000"}));
  // Three texts do not fit into two lines, so street and suburb share the last one and nothing is
  // lost.
  EXPECT_EQ(Lines(Address->AddressAsArray(2, false, false)),
            (std::vector<std::string>{"The Towers", "12 Main Street North, Smalltown, 4000"}));
  // The second argument leaves the suburb line out.
  EXPECT_EQ(Lines(Address->AddressAsArray(3, true, false)),
            (std::vector<std::string>{"The Towers", "12 Main Street North"}));
  EXPECT_EQ(Lines(Address->AddressAsArray(0, false, false)), std::vector<std::string>{});
}

TEST_F(BusinessRecordsTest, ReallyGoodAddressMatch) {
  // Cities 3 and 4 share postcode 4000 while city 5 has another; the cases below turn on that
  // difference.
  UseCityTable().Cities = {{3, "SMALLTOWN, 4000"}, {4, "OTHERTOWN, 4000"}, {5, "FARTOWN, 4800"}};
  auto Make = [&](const char* No, const char* Name, const char* Type, int City) {
    auto* Address = TKVDbAddressOnly::CreateWithFormattedData(No, Name, Type, City).release();
    EXPECT_TRUE(Db->WriteIndexedObject(Address));
    return Address;
  };
  TKVDbAddressOnly* Main12 = Make("12", "MAIN", "ST", 3);
  EXPECT_TRUE(Main12->ReallyGoodAddressMatch(Main12));
  EXPECT_TRUE(Main12->ReallyGoodAddressMatch(Make("12", "main", "ST", 3)));
  EXPECT_FALSE(Main12->ReallyGoodAddressMatch(Make("14", "MAIN", "ST", 3)));
  EXPECT_FALSE(Main12->ReallyGoodAddressMatch(Make("12", "MAIN", "RD", 3)));
  // Another suburb and postcode: never the same place.
  EXPECT_FALSE(Main12->ReallyGoodAddressMatch(Make("12", "MAIN", "ST", 5)));
  // Long names containing each other in the same postcode, whatever the type and number.
  TKVDbAddressOnly* Long = Make("1", "LONGWATER HEIGHTS", "ST", 3);
  // The whole of LONGWATER HEIGHTS stands inside the other name, and cities 3 and 4 share the
  // postcode; that outweighs ST against RD and 1 against 99.
  EXPECT_TRUE(Long->ReallyGoodAddressMatch(Make("99", "NORTH LONGWATER HEIGHTS", "RD", 4)));
  // HILL stands inside HILLTOP too, but so short a name does not count as a match, even with
  // number, type and suburb equal.
  EXPECT_FALSE(Make("1", "HILL", "ST", 3)->ReallyGoodAddressMatch(Make("1", "HILLTOP", "ST", 3)));
  EXPECT_FALSE(Main12->ReallyGoodAddressMatch(nullptr));
}

// Store refuses to be entered while it runs, and its guard is down again however it ended.
TEST_F(BusinessRecordsTest, StoreCannotBeEnteredTwice) {
  TTestAddress Address(nullptr, nullptr);
  // Raising the flag by hand stands for a Store that is still running.
  Address.FAddStoring = true;
  EXPECT_EQ(MessageOf([&] { Stored(Address); }), "Multiple Entry to TKVDbAddressOnly.Store");
  Address.FAddStoring = false;
  // A stored address written outside the engine's save links its waiting person there, and
  // a first resident saves the address at once: that save meets the guard inside.
  auto* Home = new TKVDbAddressOnly(nullptr, nullptr);
  Home->SetStrNo("1");
  Home->SetStrName("MAIN");
  ASSERT_TRUE(Db->WriteIndexedObject(Home));
  auto* Visitor = new TKVDbName(nullptr, nullptr);
  Home->SetNameLink(Visitor, true);  // unstored: it waits
  ASSERT_TRUE(Db->WriteIndexedObject(Visitor));
  // Storing the visitor gives it a number but does not link it; the address keeps it waiting until
  // its own Store runs.
  ASSERT_EQ(Home->WaitingLink(), Visitor);
  // The visitor would be the first on an empty list, the case in which SetNameLink asks for a save
  // whatever its WithSave argument says.
  const std::string Failure = MessageOf([&] { Stored(*Home); });
  EXPECT_NE(Failure.find("Multiple Entry to TKVDbAddressOnly.Store"), std::string::npos) << Failure;
  // The guard is down again: the next Store runs, the visitor listed and no longer waiting.
  EXPECT_NE(Stored(*Home), "");
  EXPECT_EQ(Home->WaitingLink(), nullptr);
  EXPECT_EQ(Home->NameLinks(), std::vector<std::int32_t>{Visitor->index()});
  EXPECT_EQ(Home->PrimeResidentNameIdx(), Visitor->index());
}

}  // namespace
