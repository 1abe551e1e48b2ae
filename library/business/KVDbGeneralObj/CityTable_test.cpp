// The city table: its stored form, codes, texts, streets and null address, and the addresses
// that find it in their database.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "Platform/TStringList.h"
#include "PlatformTesting/FileTestSupport.h"

namespace {

using namespace KVDbGeneralObjTesting;
using KVDbGeneralObj::TCoreAddressObj;

// A string-list record of entries with their codes.
std::string CityRecord(const std::vector<std::pair<std::string, int>>& Entries) {
  // The count must agree with the entries that follow it, and each text is followed by its code as
  // a 32-bit number. The street record below has the same frame but a 16-bit word after each text.
  std::string Out = Word(11123) + Word(static_cast<int>(Entries.size()));
  for (const auto& [Text, Code] : Entries) Out += Str(Text) + Int32(Code);
  return Out + Word(11114);
}
// A string-list record of streets, each without an object.
std::string StreetRecord(const std::vector<std::string>& Streets) {
  std::string Out = Word(11123) + Word(static_cast<int>(Streets.size()));
  for (const std::string& Street : Streets) Out += Str(Street) + Word(0xFFFF);
  return Out + Word(11114);
}

// Listed in sorted order, not in order of code, because StoresEveryFieldInOrder expects the stored
// bytes to equal the loaded ones and the table writes its list sorted.
const std::vector<std::pair<std::string, int>> TwoCities{{"BIGTOWN,4100,QLD,AUSTRALIA", 3},
                                                         {"SMALLTOWN,4000,QLD,AUSTRALIA", 1}};

// Builds the stored form of a table as a given version wrote it: the version, the next address
// reference (4), the cities, then the null address number (17) and the streets where the version
// has them. The tests look for these same values after loading.
std::string TableBytes(int Version) {
  std::string Out = Word(Version) + Int32(4) + CityRecord(TwoCities);
  if (Version >= 20403) Out += Int32(17);
  if (Version >= 20609) Out += StreetRecord({"MAIN ST,SMALLTOWN,4000"});
  return Out;
}

class CityTableTest : public BusinessRecordsTest {
 protected:
  // A stored, empty city table.
  TCoreAddressObj* StoreTable() {
    // The test does not free the table: once written it belongs to the database, and the pointer
    // is good only while that database is open.
    auto* Table = new TCoreAddressObj(nullptr, nullptr);
    EXPECT_TRUE(Db->WriteIndexedObject(Table));
    return Table;
  }
  // Both files of the database in one text, so that comparing it before and after a call shows
  // whether anything was written.
  std::string DbFiles() const { return FileBytes(".VDB") + FileBytes(".VIX"); }
  std::string FileBytes(const char* Ext) const {
    return PlatformTesting::ReadFileBytes(Base() + Ext);
  }
};

TEST_F(CityTableTest, StoresEveryFieldInOrder) {
  TCoreAddressObj Table(nullptr, nullptr);
  EXPECT_EQ(LoadFrom(Table, TableBytes(21900)), 0);
  EXPECT_EQ(Table.NextAddressRef(), 4u);
  EXPECT_EQ(Table.NullAddressInx(), 17);
  ASSERT_NE(Table.StreetList(), nullptr);
  EXPECT_EQ(S(AnsiString(Table.StreetList()->Get(0))), "MAIN ST,SMALLTOWN,4000");
  // Loading and storing again must give back the same bytes, which checks the order and width of
  // the fields in both directions at once.
  EXPECT_EQ(Stored(Table), TableBytes(21900));
  // A new table writes an empty street list, and keeps it.
  TCoreAddressObj Fresh(nullptr, nullptr);
  // Storing changes the object as well: the fresh table had no need of a street list until it was
  // written, and the next line finds one in it. KnownStreets builds on this.
  EXPECT_EQ(Stored(Fresh), Word(21900) + Int32(0) + CityRecord({}) + Int32(0) + StreetRecord({}));
  EXPECT_NE(Fresh.StreetList(), nullptr);
  // An empty street list read back is dropped.
  TCoreAddressObj Reread(nullptr, nullptr);
  LoadFrom(Reread, Stored(Fresh));
  EXPECT_EQ(Reread.StreetList(), nullptr);
}

// The two later fields are stored FROM their versions.
TEST_F(CityTableTest, GuardEdges) {
  struct TCase {
    int Version;
    bool Null, Streets;
  };
  // Each guard is tried one version below its edge and on it: 20402 and 20403 for the null
  // address, 20608 and 20609 for the streets. A field that is absent must leave its default, 0 or
  // no list.
  for (const TCase& C : std::vector<TCase>{{20402, false, false},
                                           {20403, true, false},
                                           {20608, true, false},
                                           {20609, true, true}}) {
    SCOPED_TRACE(C.Version);
    TCoreAddressObj Table(nullptr, nullptr);
    EXPECT_EQ(LoadFrom(Table, TableBytes(C.Version)), 0);
    EXPECT_EQ(Table.CityList()->Count(), 2);
    EXPECT_EQ(Table.NullAddressInx(), C.Null ? 17 : 0);
    EXPECT_EQ(Table.StreetList() != nullptr, C.Streets);
  }
}

TEST_F(CityTableTest, NewEntriesTakeCodesTwoApart) {
  TCoreAddressObj* Table = StoreTable();
  // Mixed case and outer blanks are typed on purpose; the list must hold the upper-case, trimmed
  // text. A fresh table's reference is 0, so the first code is 1 and the reference moves to 2; the
  // next entry then gets 3 and moves it to 4.
  EXPECT_EQ(Table->InsertEntry("Smalltown", "4000", "qld", " Australia ", 0), 1u);
  EXPECT_EQ(Table->NextAddressRef(), 2u);
  EXPECT_EQ(S(AnsiString(Table->CityList()->Get(0))), "SMALLTOWN,4000,QLD,AUSTRALIA");
  // The same entry again: its code, and nothing written.
  const std::string Before = DbFiles();
  // The code of an existing entry must come back without a save, so the file bytes are compared
  // and not just the code.
  EXPECT_EQ(Table->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0), 1u);
  EXPECT_EQ(DbFiles(), Before);
  EXPECT_EQ(Table->InsertEntry("Bigtown", "4100", "QLD", "AUSTRALIA", 0), 3u);
  EXPECT_EQ(Table->NextAddressRef(), 4u);
  // Editing code 3 keeps the code and changes the entry.
  EXPECT_EQ(Table->InsertEntry("Bigtown", "4101", "QLD", "AUSTRALIA", 3), 3u);
  EXPECT_EQ(S(Table->CityAddress(3)), "BIGTOWN, 4101");
  EXPECT_EQ(Table->CityIndex("Bigtown, 4100"), 0u);
  // Saved: read back from the files.
  const std::int32_t Number = Table->index();
  Db.reset();
  Db = OpenDb(Sharevault::DbOpenReadWrite);
  auto* Read = dynamic_cast<TCoreAddressObj*>(Db->ReadFileObjectByIndex(Number));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->NextAddressRef(), 4u);
  EXPECT_EQ(Read->CityIndex("Bigtown, 4101"), 3u);
  // The lookup takes lower case and a missing comma.
  EXPECT_EQ(Read->CityIndex("smalltown 4000"), 1u);
}

TEST_F(CityTableTest, AnEditCollidingWithAnotherEntryChangesNothing) {
  TCoreAddressObj* Table = StoreTable();
  Table->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
  Table->InsertEntry("BIGTOWN", "4100", "QLD", "AUSTRALIA", 0);
  // Code 3 is asked to become the text that code 1 already has. The call raises, and the checks
  // after it make sure that the entry being edited was not lost on the way: two entries remain and
  // both codes read as before.
  EXPECT_EQ(MessageOf([&] { Table->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 3); }),
            "String list does not allow duplicates");
  EXPECT_EQ(Table->CityList()->Count(), 2);
  EXPECT_EQ(S(Table->CityAddress(3)), "BIGTOWN, 4100");
  EXPECT_EQ(S(Table->CityAddress(1)), "SMALLTOWN, 4000");
}

TEST_F(CityTableTest, EntriesNeedAllFourParts) {
  TCoreAddressObj Table(nullptr, nullptr);
  // Each row lacks one part, and the second shows that a blank counts as missing. The table is in
  // no database, so the refusal has to come before any attempt to save.
  for (const auto& Parts :
       std::vector<std::vector<const char*>>{{"", "4000", "QLD", "AUSTRALIA"},
                                             {"SMALLTOWN", " ", "QLD", "AU"},
                                             {"SMALLTOWN", "4000", "", "AU"},
                                             {"SMALLTOWN", "4000", "QLD", ""}}) {
    EXPECT_EQ(MessageOf([&] { Table.InsertEntry(Parts[0], Parts[1], Parts[2], Parts[3], 0); }),
              "Requires Suburb Postcode State and Country");
  }
  EXPECT_EQ(Table.CityList()->Count(), 0);
}

TEST_F(CityTableTest, LookingEntriesUp) {
  TCoreAddressObj* Table = StoreTable();
  Table->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
  Table->InsertEntry("ZEDTOWN", "4999", "QLD", "AUSTRALIA", 0);
  AnsiString Entry;
  // Without state and country the suburb's entry stands for it.
  EXPECT_EQ(Table->EntryAsLongWord(Entry, "Smalltown", "4000", "", "", 0), 1u);
  EXPECT_EQ(S(Entry), "SMALLTOWN,4000,QLD,AUSTRALIA");
  // Asking for code 3 while the text belongs to code 1 answers 0.
  EXPECT_EQ(Table->EntryAsLongWord(Entry, "Smalltown", "4000", "", "", 3), 0u);
  EXPECT_EQ(Table->EntryAsLongWord(Entry, "Nowhere", "9999", "", "", 0), 0u);
  // A miss still leaves the text that was looked for in Entry, while a missing postcode, as in the
  // next call, leaves it empty.
  EXPECT_EQ(S(Entry), "NOWHERE,9999,");
  EXPECT_EQ(Table->EntryAsLongWord(Entry, "Nowhere", "", "QLD", "AU", 0), 0u);
  EXPECT_EQ(S(Entry), "");

  AnsiString City, Zip, State, Country;
  EXPECT_EQ(Table->AddressParts(3, City, Zip, State, Country), 3u);
  EXPECT_EQ(S(City + "|" + Zip + "|" + State + "|" + Country), "ZEDTOWN|4999|QLD|AUSTRALIA");
  // Code 2 is never given out, as codes go up by two. The four texts still hold ZEDTOWN's parts
  // from the call above, so this also checks that a miss clears them.
  EXPECT_EQ(Table->AddressParts(2, City, Zip, State, Country), 0u);
  EXPECT_EQ(S(City + Zip + State + Country), "");
  EXPECT_EQ(S(Table->CityAddress(2)), "");

  EXPECT_EQ(Table->CityIndex("Smalltown, 4000"), 1u);
  EXPECT_EQ(Table->CityIndex("Smalltown, 4001"), 0u);
  // Sorting after the last entry.
  EXPECT_EQ(Table->CityIndex("Zzz, 9999"), 0u);
  EXPECT_EQ(S(Table->PostCodeFromSuburbAdOb(" smalltown ")), "4000");
  // The suburb has to match whole; the beginning of a name is not enough.
  EXPECT_EQ(S(Table->PostCodeFromSuburbAdOb("small")), "");
  EXPECT_EQ(S(Table->SuburbFromPostCodeAdOb("4999")), "ZEDTOWN");
  EXPECT_EQ(S(Table->SuburbFromPostCodeAdOb("5000")), "");
  // An empty list has no neighbour to look at, and both lookups must still answer an empty text.
  TCoreAddressObj Empty(nullptr, nullptr);
  EXPECT_EQ(S(Empty.PostCodeFromSuburbAdOb("smalltown")), "");
  EXPECT_EQ(S(Empty.SuburbFromPostCodeAdOb("4000")), "");
}

TEST_F(CityTableTest, PostCodeOnlyListAndDeletion) {
  TCoreAddressObj Table(nullptr, nullptr);
  // Entries are put straight into the list, since InsertEntry would refuse one without its four
  // parts. The damaged text must stay visible, marked with "**", and keep its code so that it can
  // be deleted.
  Table.CityList()->AddObject(u"SMALLTOWN,4000,QLD,AUSTRALIA",
                              Tallyrack::TKVItemValue::FromInteger(1));
  Table.CityList()->AddObject(u"DAMAGED", Tallyrack::TKVItemValue::FromInteger(5));
  Tallyrack::TKVStringPtrList* Only = Table.CityPostCodeOnlyList();
  ASSERT_EQ(Only->Count(), 2);
  EXPECT_EQ(S(AnsiString(Only->Get(0))), "**DAMAGED");
  EXPECT_EQ(Only->GetItemPointer(0).AsInteger(), 5);
  EXPECT_EQ(S(AnsiString(Only->Get(1))), "SMALLTOWN, 4000");
  EXPECT_EQ(Only->GetItemPointer(1).AsInteger(), 1);
  EXPECT_EQ(Table.CityPostCodeOnlyList()->Count(), 2);  // rebuilt, not added to
  // Deletion goes by code, not by position: 5 is the damaged entry's code, and a second call finds
  // nothing.
  EXPECT_TRUE(Table.DeleteEntry(5));
  EXPECT_FALSE(Table.DeleteEntry(5));
  EXPECT_EQ(Table.CityList()->Count(), 1);
}

TEST_F(CityTableTest, KnownStreets) {
  TCoreAddressObj* Table = StoreTable();
  Table->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
  // City code 1 is the SMALLTOWN just inserted. The address is released to the database, through
  // which it finds its table.
  auto* Address = TKVDbAddressOnly::CreateWithFormattedData("12", "Main", "ST N", 1).release();
  ASSERT_TRUE(Db->WriteIndexedObject(Address));
  // Without a street list nothing is added; storing the table made one.
  TCoreAddressObj Loose(nullptr, nullptr);
  // This table was never stored, so it has no street list, and adding a street must not create
  // one.
  Loose.AddStreet(Address);
  EXPECT_EQ(Loose.StreetList(), nullptr);
  ASSERT_NE(Table->StreetList(), nullptr);
  EXPECT_EQ(Table->StreetList()->Count(), 0);
  Platform::TStringList Known;
  Known.Add(u"HIGH RD,BIGTOWN,4100");
  Table->AddStreetStringsRef(&Known);
  // A null list is accepted and adds nothing.
  Table->AddStreetStringsRef(nullptr);
  Address->InsertStreetToConfig();
  Address->InsertStreetToConfig();  // once only
  ASSERT_EQ(Table->StreetList()->Count(), 2);
  // The street comes after HIGH RD, so it has index 1. Its text joins name, type and qualifier in
  // upper case with suburb and postcode, without the blank that CityAddress puts after the comma.
  EXPECT_EQ(S(AnsiString(Table->StreetList()->Get(1))), "MAIN ST N,SMALLTOWN,4000");
}

TEST_F(CityTableTest, TheNullAddressIsMadeOnceWithItsHolder) {
  TCoreAddressObj* Table = StoreTable();
  TKVDbAddressOnly* Null = Table->NullAddress();
  ASSERT_NE(Null, nullptr);
  EXPECT_EQ(Null->index(), Table->NullAddressInx());
  EXPECT_EQ(S(Null->StrName()), "No known address");
  EXPECT_EQ(S(Null->StrNo()), "");
  ASSERT_EQ(Null->NameLinks().size(), 1u);
  // The links must hold both ways: the address lists the person, and the person's address number
  // points back to the address.
  TKVDbName* Holder = Person(Null->NameLinks()[0]);
  ASSERT_NE(Holder, nullptr);
  EXPECT_EQ(S(Holder->FamilyName()), "PRIME HOLDER OF NULL ADDRESS");
  EXPECT_EQ(Holder->AddressObjIdx(), Null->index());
  // An unchanged object count shows that the second call made neither another address nor another
  // holder.
  const std::int32_t Objects = Db->TotalObjectsInDb();
  EXPECT_EQ(Table->NullAddress(), Null);
  EXPECT_EQ(Db->TotalObjectsInDb(), Objects);
  // Saved with the table.
  const std::int32_t TableNo = Table->index(), NullNo = Null->index();
  Db.reset();
  Db = OpenDb(Sharevault::DbOpenReadWrite);
  EXPECT_EQ(dynamic_cast<TCoreAddressObj*>(Db->ReadFileObjectByIndex(TableNo))->NullAddressInx(),
            NullNo);
}

TEST_F(CityTableTest, AddressesFindTheFirstStoredTableAndNeverMakeOne) {
  auto* Address = TKVDbAddressOnly::CreateWithFormattedData("12", "MAIN", "ST", 1).release();
  ASSERT_TRUE(Db->WriteIndexedObject(Address));
  // The answer "no table" must not be remembered: the same address has to find the table stored
  // further down.
  EXPECT_EQ(Address->CoreAddressObj(), nullptr);
  EXPECT_EQ(MessageOf([&] { Address->SetAddress2("Smalltown, 4000"); }),
            "City Not In Database Smalltown, 4000");
  // Neither the lookup nor the refused text may have created a table as a side effect.
  EXPECT_EQ(Db->NextPrevObjectByClass(TCoreAddressObj::ClassRef(), false, true, true), nullptr);

  TCoreAddressObj* First = StoreTable();
  First->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
  // Both tables give out code 1 for their first suburb, so the address's text tells which table
  // was used: SMALLTOWN for the first, OTHERTOWN for the second.
  TCoreAddressObj* Second = StoreTable();
  Second->InsertEntry("OTHERTOWN", "4000", "QLD", "AUSTRALIA", 0);
  EXPECT_EQ(Address->CoreAddressObj(), First);
  EXPECT_EQ(S(Address->Address2()), "SMALLTOWN, 4000");
  EXPECT_EQ(S(Address->Suburb()), "SMALLTOWN");
  EXPECT_EQ(S(Address->PostCode()), "4000");
  // The order is name, type, city, number, location, residents, two alternative texts and notes.
  // The address has no link list, hence "No Record", and the empty parts keep their separators.
  EXPECT_EQ(S(Address->IndexString()), "MAIN| ST| SMALLTOWN, 4000| 12| | No Record| | | ");
  EXPECT_EQ(MessageOf([&] { Address->SetAddress2("Nowhere, 9999"); }),
            "City Not In Database Nowhere, 9999");
  Address->SetAddress2("Smalltown 4000");
  EXPECT_EQ(Address->CityIndex(), 1);
  // Notes of 300 characters: the key is 250.
  Address->SetNotes(AnsiString(std::string(300, 'n')));
  // The notes alone are longer than the limit, so the cut falls inside them.
  EXPECT_EQ(Address->IndexString().Length(), 250);
}

TEST_F(CityTableTest, AddressTextsThroughTheTable) {
  TCoreAddressObj* Table = StoreTable();
  const std::uint32_t Small = Table->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
  const std::uint32_t Far = Table->InsertEntry("FARTOWN", "4800", "QLD", "AUSTRALIA", 0);
  auto Make = [&](const char* No, const char* Name, const char* Type, std::uint32_t City) {
    auto* Address = TKVDbAddressOnly::CreateWithFormattedData(No, Name, Type, City).release();
    EXPECT_TRUE(Db->WriteIndexedObject(Address));
    return Address;
  };
  TKVDbAddressOnly* Main = Make("12", "MAIN", "ST", Small);
  // The second address is a separate object with equal fields, so the test for the same object
  // does not answer for it.
  EXPECT_TRUE(Main->ReallyGoodAddressMatch(Make("12", "MAIN", "ST", Small)));
  // The names have 17 and 23 characters and one contains the other, so they match although number
  // and type differ.
  EXPECT_TRUE(Make("1", "LONGWATER HEIGHTS", "ST", Small)
                  ->ReallyGoodAddressMatch(Make("7", "NORTH LONGWATER HEIGHTS", "RD", Small)));
  EXPECT_FALSE(
      Make("1", "HILL", "ST", Small)->ReallyGoodAddressMatch(Make("1", "HILLTOP", "ST", Small)));
  // Street, type and number agree, but suburb and postcode both differ, which rules the match out
  // first.
  EXPECT_FALSE(Main->ReallyGoodAddressMatch(Make("12", "MAIN", "ST", Far)));

  TKVDbAddressOnly* Towers = Make("12", "MAIN", "ST", Small);
  Towers->SetLocationName("The Towers");
  // Three lines have to fit into two, so the suburb joins the street line. "ST" is written out as
  // "Street" and the upper-case parts are capitalized.
  EXPECT_EQ(Lines(Towers->AddressAsArray(2, false, false)),
            (std::vector<std::string>{"The Towers", "12 Main Street, Smalltown, 4000"}));
}

}  // namespace
