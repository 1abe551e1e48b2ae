// The address database on local files: the global registration, the address key index, the
// city table, the searches and find-or-create.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KVDbGeneralObj/KVDbGeneralObjTestSupport.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVFormsUtil/FormsUtilTestSupport.h"
#include "KVFormsUtil/TApplicationFormUtil.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "PlatformTesting/TempDir.h"

namespace {

using namespace KVDbGeneralObjTesting;
using KVDbGeneralObj::GlobalAddressDb;
using KVDbGeneralObj::TAddressDb;
using KVDbGeneralObj::TCoreAddressObj;

// Drives a real address database through its public calls: registration as the global one, the
// address key index, the city table, address and phone searches, find-or-create and link repair.
// SetUp opens an empty "Stock" book in Book, and Street() fills it with five addresses whose key
// order the search tests count on. Search() and Keys() turn out-parameters and the index list into
// plain values to compare. Records passed to WriteIndexedObject are made with new and not deleted
// by the tests. Settings shared by the whole process, such as the clock, the forms host and
// RegisterGlobalAddressDb, are put back by the test that changes them.
class AddressDbTest : public BusinessRecordsTest {
 protected:
  void SetUp() override {
    BusinessRecordsTest::SetUp();
    // These tests work on Book alone, so the database held by the base fixture is let go before
    // Book opens.
    Db.reset();
    Book = OpenBook("Stock", Sharevault::DbCreate);
  }
  void TearDown() override {
    // Book closes first, while what the base fixture set up still stands.
    Book.reset();
    BusinessRecordsTest::TearDown();
  }

  std::unique_ptr<TAddressDb> OpenBook(const std::string& Name, std::uint16_t Mode) {
    auto AddressDb = std::make_unique<TAddressDb>();
    // Base gives a path without an extension; the log, for one, is then found at Base(Name) +
    // ".log".
    AddressDb->Create(AnsiString(Base(Name).c_str()), Mode, "", "", 0, false);
    return AddressDb;
  }

  // A stored address in the suburb of Code.
  TKVDbAddressOnly* Add(const char* Line, std::uint32_t Code) {
    return StoreNewAddress(*Book, Line, Code);
  }

  std::vector<std::string> Keys() {
    std::vector<std::string> Out;
    const Sharevault::TKVSupIndexKeyListSnapshot List =
        Book->SecondaryIndexStringList(Sharevault::idx0, true);
    // A null snapshot ends the loop at once, so a missing list reads as no keys.
    for (int I = 0; List != nullptr && I < List->Count(); ++I) Out.push_back(S(List->Key(I)));
    return Out;
  }

  // MatchChars and Best start at -1 so that a test can tell an output the search left alone from
  // one it set to 0.
  struct TSearch {
    bool Found = false;
    AnsiString Line, No, Name, Type;
    int MatchChars = -1, Best = -1;
    Rowmill::TTwoDArrayOfAnsiString Rows;
    Rowmill::TArrayofInteger Numbers;
  };
  // A Size above 0 asks for a window of that many rows around the best place; 0 asks for the list
  // of matching rows instead.
  TSearch Search(const char* Line, int Size, const char* Suburb = "") {
    TSearch R;
    R.Line = Line;
    R.Found = Book->SearchAddresses(Sharevault::idx0, Size, R.Line, R.No, R.Name, R.Type,
                                    R.MatchChars, R.Best, R.Rows, R.Numbers, Suburb);
    return R;
  }
  // The columns follow the parts of the index key: 0 is the street name, 2 the suburb with its
  // postcode, 3 the street number.
  static std::string Field(const TSearch& R, int Row, int F) { return S(R.Rows[Row][F]); }

  // SMALLTOWN (code 1) with MAIN ST 10, 12, 14, HIGH RD 3 and LONG RD 1.
  std::uint32_t Street() {
    const std::uint32_t Small =
        Book->GetCoreAddressObj()->InsertEntry("SMALLTOWN", "4000", "QLD", "AUSTRALIA", 0);
    // Stored out of key order on purpose. The index sorts them HIGH 3, LONG 1, MAIN 10, MAIN 12,
    // MAIN 14, so MAIN ST begins at row 2, counted from 0.
    for (const char* Line : {"10 MAIN ST", "12 MAIN ST", "14 MAIN ST", "3 HIGH RD", "1 LONG RD"}) {
      Add(Line, Small);
    }
    return Small;
  }

  std::unique_ptr<TAddressDb> Book;
};

TEST_F(AddressDbTest, TheLastLiveDatabaseIsGlobal) {
  EXPECT_EQ(GlobalAddressDb(), Book.get());
  auto Second = OpenBook("second", Sharevault::DbCreate);
  EXPECT_EQ(GlobalAddressDb(), Second.get());
  auto Third = OpenBook("third", Sharevault::DbCreate);
  // Destroying the global one makes the most recent one still alive global again.
  Third.reset();
  EXPECT_EQ(GlobalAddressDb(), Second.get());
  // Book is not the global one at this point, so its end must leave Second in place.
  Book.reset();
  EXPECT_EQ(GlobalAddressDb(), Second.get());
  Second.reset();
  EXPECT_EQ(GlobalAddressDb(), nullptr);
  // Opening a database while another is registered leaves this note in the newer one's log, read
  // here after that database has been closed.
  EXPECT_NE(PlatformTesting::ReadFileBytes(Base("second") + ".log").find("Duplicated Address Dbs"),
            std::string::npos);
  // The flag holds for the whole process. The check that follows is an EXPECT, so even a failure
  // reaches the line that turns registration on again for later tests.
  KVDbGeneralObj::RegisterGlobalAddressDb = false;
  auto Unregistered = OpenBook("fourth", Sharevault::DbCreate);
  EXPECT_EQ(GlobalAddressDb(), nullptr);
  KVDbGeneralObj::RegisterGlobalAddressDb = true;
}

TEST_F(AddressDbTest, TheAddressIndexKeysAddressesButNotTheNullAddress) {
  const std::uint32_t Small = Street();
  // Neither the null address nor a person may add a key: the list below must hold the five streets
  // and nothing more.
  Book->NoAddress();
  auto* Person = new TKVDbName(nullptr, nullptr);
  Person->SetFamilyName("SMITH");
  ASSERT_TRUE(Book->WriteIndexedObject(Person));
  // The parts of a key, parted by "| ", are street name, type, suburb, number, location name,
  // number of residents, the two alternative values and the notes. "No Record" stands in the place
  // of the count when no resident is listed.
  EXPECT_EQ(Keys(), (std::vector<std::string>{"HIGH| RD| SMALLTOWN, 4000| 3| | No Record| | | ",
                                              "LONG| RD| SMALLTOWN, 4000| 1| | No Record| | | ",
                                              "MAIN| ST| SMALLTOWN, 4000| 10| | No Record| | | ",
                                              "MAIN| ST| SMALLTOWN, 4000| 12| | No Record| | | ",
                                              "MAIN| ST| SMALLTOWN, 4000| 14| | No Record| | | "}));
  EXPECT_EQ(Book->TotalSuburbs(), 1);
  // The suburb is found in any letter case, but is given back as the table spells it.
  EXPECT_EQ(S(Book->PostCodeFromSuburb("smalltown")), "4000");
  EXPECT_EQ(S(Book->SuburbFromPostCode("4000")), "SMALLTOWN");
  // The first user of a code in key order: HIGH RD sorts first.
  const std::int32_t First = Book->FirstUseOfAddressCode(static_cast<std::int32_t>(Small));
  EXPECT_EQ(S(dynamic_cast<TKVDbAddressOnly*>(Book->ReadFileObjectByIndex(First))->StrName()),
            "HIGH");
  // 0 means that no address uses the code, which is what makes a suburb free to delete.
  EXPECT_EQ(Book->FirstUseOfAddressCode(77), 0);
}

TEST_F(AddressDbTest, ASearchOfAnEmptyListFindsNothing) {
  // The typed line is taken apart even though there is nothing to match it with: Name comes back
  // as MAIN, and MatchChars is set to 0 rather than left at -1.
  TSearch R = Search("12 MAIN ST", 5);
  EXPECT_FALSE(R.Found);
  EXPECT_EQ(R.MatchChars, 0);
  EXPECT_EQ(R.Rows.Length(), 0);
  EXPECT_EQ(S(R.Name), "MAIN");
  // No street name: nothing is searched, the outputs stay.
  TSearch Blank = Search("", 5);
  EXPECT_FALSE(Blank.Found);
  EXPECT_EQ(Blank.MatchChars, -1);
}

TEST_F(AddressDbTest, AWholeStreetInWindowModeFindsTheNumber) {
  Street();
  TSearch R = Search("12 main st", 5);
  EXPECT_TRUE(R.Found);
  EXPECT_EQ(S(R.No), "12");
  EXPECT_EQ(S(R.Type), "ST");
  // "MAIN| ST| " matched to its last character but one.
  EXPECT_EQ(R.MatchChars, 9);
  // MAIN ST begins at key row 2, so a window starting two rows earlier begins at row 0, and its
  // five rows are the whole index.
  ASSERT_EQ(R.Rows.Length(), 5);
  // The window starts two rows before the street.
  EXPECT_EQ(Field(R, 0, 0), "HIGH");
  EXPECT_EQ(Field(R, 2, 0), "MAIN");
  EXPECT_EQ(Field(R, R.Best, 3), "12");
  EXPECT_EQ(Field(R, R.Best, 2), "SMALLTOWN, 4000");
  // Numbers runs parallel to Rows: the same position holds the record number of the address shown
  // in that row.
  EXPECT_EQ(R.Numbers[R.Best], Book->ReadFileObjectByIndex(R.Numbers[R.Best])->index());
  // A number that is not there: the next higher one is the best row, and no exact find.
  TSearch Missing = Search("13 MAIN ST", 5);
  EXPECT_FALSE(Missing.Found);
  EXPECT_EQ(Field(Missing, Missing.Best, 3), "14");
}

TEST_F(AddressDbTest, ATypedBeginningCompletesTheStreetName) {
  Street();
  // The three letters typed match, and the name is completed to MAIN from the index, yet a
  // beginning is not an exact find.
  TSearch R = Search("12 MAI", 5);
  EXPECT_FALSE(R.Found);
  EXPECT_EQ(R.MatchChars, 3);
  EXPECT_EQ(S(R.Name), "MAIN");
  // Never more than the key's length less one.
  TSearch Exact = Search("12 MAIN ST", 5);
  // "MAIN| ST| " is 10 characters long, so the bound is 9.
  EXPECT_LE(Exact.MatchChars, static_cast<int>(std::string("MAIN| ST| ").size()) - 1);
  // MAINLY agrees with the key over the four letters of MAIN; after them the key has its
  // separator, where the typed name goes on with L.
  TSearch Longer = Search("12 MAINLY ST", 5);
  EXPECT_LE(Longer.MatchChars, 4);
}

TEST_F(AddressDbTest, ListModeWithASuburb) {
  Street();
  // The suburb is given in the form the key holds, name and postcode together.
  TSearch R = Search("12 MAIN ST", 0, "SMALLTOWN, 4000");
  EXPECT_TRUE(R.Found);
  ASSERT_GE(R.Rows.Length(), 1);
  for (int I = 0; I < R.Rows.Length(); ++I) EXPECT_EQ(Field(R, I, 0), "MAIN");
  EXPECT_EQ(Field(R, R.Best, 3), "12");
  // Without a suburb every row of the street.
  TSearch All = Search("MAIN ST", 0);
  ASSERT_EQ(All.Rows.Length(), 3);
  EXPECT_EQ(Field(All, 0, 3), "10");
  EXPECT_EQ(Field(All, 2, 3), "14");
}

TEST_F(AddressDbTest, FindCreateAddressCompletesThePostcodeAndFindsItAgain) {
  const std::uint32_t Small = Street();
  // The postcode is left empty; the city table completes it, so the address gets SMALLTOWN's
  // existing code and no second entry for the suburb.
  TKVDbAddressOnly* Made =
      Book->FindCreateAddress(Sharevault::idx0, "7 Park Ave", "Smalltown", "", "QLD", "AUSTRALIA");
  ASSERT_NE(Made, nullptr);
  EXPECT_EQ(static_cast<std::uint32_t>(Made->CityIndex()), Small);
  EXPECT_EQ(S(Made->StrName()), "PARK");
  EXPECT_GT(Made->index(), 0);
  // Ave and AVENUE come down to the same street type and letter case does not count, so the same
  // object is answered instead of a second record.
  TKVDbAddressOnly* Again = Book->FindCreateAddress(Sharevault::idx0, "7 PARK AVENUE", "SMALLTOWN",
                                                    "4000", "QLD", "AUSTRALIA");
  EXPECT_EQ(Again, Made);
  // An existing address of the street is found; another suburb makes a new one.
  TKVDbAddressOnly* Twelve = Book->FindCreateAddress(Sharevault::idx0, "12 Main Street", Small);
  ASSERT_NE(Twelve, nullptr);
  EXPECT_EQ(S(Twelve->StrNo()), "12");
  // Counted before the call, so that a new record can be told from a found one. The suburb is new
  // as well, hence the check for more objects and not for exactly one.
  const std::int32_t Objects = Book->TotalObjectsInDb();
  TKVDbAddressOnly* Elsewhere = Book->FindCreateAddress(Sharevault::idx0, "12 Main Street",
                                                        "Bigtown", "4100", "QLD", "AUSTRALIA");
  ASSERT_NE(Elsewhere, nullptr);
  EXPECT_NE(Elsewhere, Twelve);
  EXPECT_GT(Book->TotalObjectsInDb(), Objects);
  // City code 0 names no suburb, and a blank line holds no street: both are refused with null, and
  // nothing is made.
  EXPECT_EQ(Book->FindCreateAddress(Sharevault::idx0, "12 Main Street", 0), nullptr);
  EXPECT_EQ(Book->FindCreateAddress(Sharevault::idx0, "  ", Small), nullptr);
  // A suburb the table cannot take: nothing.
  EXPECT_EQ(Book->FindCreateAddress(Sharevault::idx0, "1 X ST", "Nowhere", "", "", ""), nullptr);
}

TEST_F(AddressDbTest, PhoneSearch) {
  auto* Person = new TKVDbName(nullptr, nullptr);
  Person->SetFamilyName("SMITH");
  Person->SetFamiliarName("BOB");
  Person->SetPhoneNumber("(02) 9876 5432");
  Person->SetMobilePhoneNumber("0400 111 222");
  ASSERT_TRUE(Book->WriteIndexedObject(Person));
  auto* Other = new TKVDbName(nullptr, nullptr);
  Other->SetFamilyName("JONES");
  ASSERT_TRUE(Book->WriteIndexedObject(Other));
  AnsiString Matched;
  Rowmill::TArrayofObjects People;
  EXPECT_EQ(Book->FindPhoneNumber(Matched, People, "(02) 98").Length(), 0);
  // Three digits are too few, although the stored number contains them; with the fourth, the same
  // number is found.
  EXPECT_EQ(Book->FindPhoneNumber(Matched, People, "987").Length(), 0);
  Rowmill::TTwoDArrayOfAnsiString Rows = Book->FindPhoneNumber(Matched, People, "9876");
  // Row 0 holds the headings, so one match gives two rows, while a search without a match gives 0
  // rows and not a lone heading.
  ASSERT_EQ(Rows.Length(), 2);
  EXPECT_EQ(Lines(Rows[0]), (std::vector<std::string>{"Name", "Phone", "Mobile", "Fax"}));
  EXPECT_EQ(Lines(Rows[1]),
            (std::vector<std::string>{"Bob Smith", "(02) 9876 5432", "0400 111 222", ""}));
  // People is parallel to the rows, so the heading row has a null in it that callers must expect.
  EXPECT_EQ(People[0], nullptr);
  EXPECT_EQ(People[1], Person);
  EXPECT_EQ(S(Matched), "9876");
  // Blanks in the stored number do not count: 111222 runs across the gap in "0400 111 222".
  EXPECT_EQ(Book->FindPhoneNumber(Matched, People, "111222").Length(), 2);
  // Without its dashes the field reads 0400111222, which contains 0111 across the first two
  // groups.
  EXPECT_TRUE(TAddressDb::PhoneFieldMatches("0400-111-222", "0111"));
  EXPECT_FALSE(TAddressDb::PhoneFieldMatches("   ", "0111"));
  EXPECT_FALSE(TAddressDb::NameHasPhoneNumber(Other, "9876"));
  EXPECT_FALSE(TAddressDb::NameHasPhoneNumber(Person, "987"));
}

// Window events let through between persons may ask for another phone search: it is refused
// while the first runs, and the first finishes as if nothing happened.
TEST_F(AddressDbTest, APhoneSearchInsideAPhoneSearchIsRefused) {
  for (const char* Family : {"SMITH", "JONES"}) {
    auto* Person = new TKVDbName(nullptr, nullptr);
    Person->SetFamilyName(Family);
    Person->SetPhoneNumber("(02) 9876 5432");
    ASSERT_TRUE(Book->WriteIndexedObject(Person));
  }
  KVFormsUtil::Testing::TWindowlessHost Host;
  std::vector<int> Inner;
  // The host calls this hook while the outer search is running, so each call tries to start a
  // second search on the same database.
  Host.Hook = [&] {
    AnsiString Matched;
    Rowmill::TArrayofObjects People;
    Inner.push_back(Book->FindPhoneNumber(Matched, People, "9876").Length());
  };
  KVFormsUtil::InstallFormsHost(&Host);
  AnsiString Matched;
  Rowmill::TArrayofObjects People;
  // The heading and both persons: the refused inner searches took nothing from the outer result.
  EXPECT_EQ(Book->FindPhoneNumber(Matched, People, "9876").Length(), 3);
  // Host is a local object, so it must be taken out before it ends, and before the last search,
  // which would otherwise run the hook again.
  KVFormsUtil::InstallFormsHost(nullptr);
  // One call for each of the two persons, each answered with an empty table.
  EXPECT_EQ(Inner, (std::vector<int>{0, 0}));
  // Once it has ended a new search runs again.
  EXPECT_EQ(Book->FindPhoneNumber(Matched, People, "9876").Length(), 3);
}

TEST_F(AddressDbTest, BackupAndFormsLogNames) {
  // The clock is fixed at 14:03:09 on 5 March 2024. The backup name takes it down to the minute,
  // 202403051403, and drops the seconds.
  Platform::SetClock(
      [] { return Platform::EncodeDate(2024, 3, 5) + Platform::EncodeTime(14, 3, 9, 0); });
  EXPECT_EQ(S(Book->DefaultBackupFileName()), "Stock-Backup-202403051403.vdb");
  Platform::SetClock(nullptr);
  EXPECT_EQ(S(Book->FormsLogfileName()), Base("Stock") + ".log");
  EXPECT_TRUE(Book->CheckDbAccessSpeed(true));
  // With a slow database the argument decides how the caller learns of it: false gives a plain
  // false, true raises the message.
  Book->DatabaseIsSlow = true;
  EXPECT_FALSE(Book->CheckDbAccessSpeed(false));
  EXPECT_EQ(MessageOf([&] { Book->CheckDbAccessSpeed(true); }),
            "The database response time is too slow for this action");
}

TEST_F(AddressDbTest, ADeletedSuburbMustBeUnused) {
  const std::uint32_t Small = Street();
  TCoreAddressObj* Table = Book->GetCoreAddressObj();
  const std::uint32_t Unused = Table->InsertEntry("EMPTYTOWN", "4500", "QLD", "AUSTRALIA", 0);
  // The refusal comes as an exception and not as a false answer; its text ends with the record
  // number of an address that uses the suburb.
  const std::string Text = MessageOf([&] { Table->DeleteEntry(Small); });
  EXPECT_EQ(Text.rfind("This City cannot be deleted. It is still used in Object no ", 0), 0u)
      << Text;
  // The number is whatever follows the last blank. Reading that record back proves that it names a
  // true user of the code, whichever address was met first.
  const std::int32_t User = std::stoi(Text.substr(Text.rfind(' ') + 1));
  EXPECT_EQ(static_cast<std::uint32_t>(
                dynamic_cast<TKVDbAddressOnly*>(Book->ReadFileObjectByIndex(User))->CityIndex()),
            Small);
  EXPECT_TRUE(Table->DeleteEntry(Unused));
}

TEST_F(AddressDbTest, TheCityTableIsFoundWhereverTheWalkStood) {
  TCoreAddressObj* First = Book->GetCoreAddressObj();
  ASSERT_NE(First, nullptr);
  const std::int32_t FirstNo = First->index();
  // Another table stored behind it, and the walk of the class left standing past the first.
  ASSERT_TRUE(Book->WriteIndexedObject(new TCoreAddressObj(nullptr, nullptr)));
  Book->ResetDb();
  Book->NextPrevObjectByClass(TCoreAddressObj::ClassRef(), false, true, true);
  // The count is taken so that a lookup which missed the table and made a new one would show up as
  // an extra object.
  const std::int32_t Objects = Book->TotalObjectsInDb();
  EXPECT_EQ(Book->GetCoreAddressObj()->index(), FirstNo);
  EXPECT_EQ(Book->TotalObjectsInDb(), Objects);
  // Addresses in an address database find the same table.
  TKVDbAddressOnly* Address = Add("1 MAIN ST", 0);
  EXPECT_EQ(Address->CoreAddressObj(), Book->GetCoreAddressObj());
}

TEST_F(AddressDbTest, FixAddressLinksRepairsAndRelinks) {
  const std::uint32_t Small = Street();
  TKVDbAddressOnly* Home = Add("20 MAIN ST", Small);
  TKVDbAddressOnly* Other = Add("22 MAIN ST", Small);
  auto Store = [&](const char* Family) {
    auto* Person = new TKVDbName(nullptr, nullptr);
    Person->SetFamilyName(Family);
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a lambda that returns
    // the person cannot do.
    EXPECT_TRUE(Book->WriteIndexedObject(Person));
    return Person;
  };
  TKVDbName* First = Store("SMITH");
  TKVDbName* Second = Store("JONES");
  First->SetAddressObj(Home);
  Second->SetAddressObj(Home);
  // Damage: the home lists a stranger, the second's number is missing from it.
  Home->NameLinks() = {First->index(), 9999};
  ASSERT_TRUE(Home->SaveToDb());
  // The walks of both classes left standing somewhere in the middle.
  Book->NextPrevObjectByClass(TKVDbName::ClassRef(), false, true, true);
  Book->NextPrevObjectByClass(TKVDbAddressOnly::ClassRef(), false, true, true);
  Book->FixAddressLinks();
  // 9999 is gone and the second person is back. The order counts too: the prime resident stays
  // first and the relinked one follows.
  EXPECT_EQ(Home->NameLinks(), (std::vector<std::int32_t>{First->index(), Second->index()}));
  EXPECT_EQ(Home->PrimeResidentNameIdx(), First->index());
  EXPECT_TRUE(Other->NameLinks().empty());
}

}  // namespace
