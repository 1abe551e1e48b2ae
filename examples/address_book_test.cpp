// The address book run as its users run it: processes of their own on one database. Two
// imports fed line by line in turn, each keeping what it read of the database between its
// lines, add suburbs to the one city table and residents to one address; afterwards every
// suburb has a code of its own and every person is listed at the address it points at. Files
// this user may not write are searched read only, and an add beside a pack (stowbench_pack)
// never takes the database for missing.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVDbGeneralObj/KVDbGeneralObjUnit.h"
#include "KVDbGeneralObj/TAddressDb.h"
#include "KVDbGeneralObj/TCoreAddressObj.h"
#include "KVDbGeneralObj/TKVDbAddressOnly.h"
#include "KVDbGeneralObj/TKVDbName.h"
#include "Keepsake/KeepsakeUnit.h"
#include "KvDbGeneralBaseObjs/KvDbGeneralBaseObjsUnit.h"
#include "Platform/Clock.h"
#include "PlatformTesting/ProgramUnderTest.h"
#include "PlatformTesting/SpawnTesting.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultUnit.h"

namespace {

using Bytewell::AnsiString;
using KVDbGeneralObj::TCoreAddressObj;
using KVDbGeneralObj::TKVDbAddressOnly;
using KVDbGeneralObj::TKVDbName;
using PlatformTesting::TProgramUnderTest;

// Log-on hashes the password with the full count of rounds: generous under a sanitizer on a
// loaded machine.
constexpr int WaitMs = 180000;
// Rounds of the two imports; each round adds a suburb and a resident of the shared address
// in each process.
constexpr int Rounds = 4;
const char* const SharedLine = "1 Shared Street|HUB|4000|QLD";

class AddressBookProcesses : public ::testing::Test {
 protected:
  std::vector<std::string> Argv(const std::vector<std::string>& Command) const {
    std::vector<std::string> Out{KV_ADDRESS_BOOK, "--db", Dir.File("Book"), "--admin", "admin"};
    Out.insert(Out.end(), Command.begin(), Command.end());
    return Out;
  }
  std::unique_ptr<TProgramUnderTest> Start(const std::vector<std::string>& Command) const {
    return std::make_unique<TProgramUnderTest>(
        Argv(Command),
        std::vector<std::pair<std::string, std::string>>{{"ADDRESS_BOOK_PASSWORD", "Initial-1"}});
  }
  // Runs a command to its end; its exit code.
  int Run(const std::vector<std::string>& Command) const { return Start(Command)->Wait(WaitMs); }
  // Runs a program to its end (as the user nobody when the test is the superuser, with
  // Unprivileged): its exit code, output and errors.
  struct TRun {
    int Code = -1;
    std::string Out;
    std::string Err;
  };
  static TRun Finish(TProgramUnderTest& Program) {
    TRun Ran;
    Ran.Out = Program.ReadAllOutput(WaitMs);
    Ran.Err = Program.ReadAllErrors(WaitMs);
    Ran.Code = Program.Wait(WaitMs);
    return Ran;
  }
  TRun RunAs(const std::vector<std::string>& Command, bool Unprivileged) const {
    TProgramUnderTest Program(Argv(Command),
                              PlatformTesting::TProgramStart{
                                  {{"ADDRESS_BOOK_PASSWORD", "Initial-1"}}, {}, {}, Unprivileged});
    return Finish(Program);
  }
  // The bytes of every file in the folder, by name.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> Found;
    for (const auto& Entry : std::filesystem::directory_iterator(Dir.Path()))
      Found[Entry.path().filename().string()] = PlatformTesting::ReadFileBytes(Entry.path());
    return Found;
  }

  PlatformTesting::TTempDir Dir;
};

// One import: the program reading a pipe, and the test's end of the pipe.
struct TImport {
  std::unique_ptr<TProgramUnderTest> Program;
  std::ofstream Feed;
  // Sends one line and answers the program's line about it. A record's write time is kept to
  // the millisecond, and a save is told from the one before it by that time: each line goes
  // once the clock has moved on from the millisecond of the last answer.
  std::string Add(const std::string& Line) {
    const Platform::TDateTime Answered = Platform::Now();
    while (Platform::Now() == Answered) {
    }
    Feed << Line << "\n" << std::flush;
    return Program->ReadLine(WaitMs);
  }
};

TEST_F(AddressBookProcesses, TwoImportsAtOnceKeepSuburbCodesDistinctAndEveryResidentLinked) {
  ASSERT_EQ(Run({"add", "Jones", "Ann", "1 Shared Street", "Hub", "4000", "QLD"}), 0);

  TImport Imports[2];
  const char* const Names[2] = {"ALPHA", "BETA"};
  for (int P = 0; P < 2; ++P) {
    const std::string Pipe = Dir.File(std::string(Names[P]) + ".pipe");
    PlatformTesting::MakeFifo(Pipe);
    Imports[P].Program = Start({"import", Pipe});
    // Said once logged on, before the pipe is opened: opening the writing end then never waits
    // for a program that failed.
    ASSERT_EQ(Imports[P].Program->ReadLine(WaitMs), "importing " + Pipe);
    Imports[P].Feed.open(Pipe);
    ASSERT_TRUE(Imports[P].Feed.is_open());
  }
  // In turn, each line answered before the other process gets its next: each process then
  // works on a city table and an address the other has saved since it read them.
  std::map<std::string, std::string> SuburbOf;  // family name -> "SUBURB, POSTCODE"
  for (int Round = 0; Round < Rounds; ++Round) {
    for (int P = 0; P < 2; ++P) {
      const std::string Suburb = Names[P] + std::string(1, static_cast<char>('A' + Round));
      const std::string Postcode = std::to_string(4100 + 100 * P + Round);
      const std::string Family = Suburb + "FAMILY";
      SuburbOf[Family] = Suburb + ", " + Postcode;
      EXPECT_EQ(Imports[P]
                    .Add(Family + "|Sam|5 Main Street|" + Suburb + "|" + Postcode + "|QLD")
                    .rfind("added:", 0),
                0u);
    }
    for (int P = 0; P < 2; ++P) {
      const std::string Family = Names[P] + std::string("RESIDENT") + std::to_string(Round);
      SuburbOf[Family] = "HUB, 4000";
      EXPECT_EQ(Imports[P].Add(Family + "|Kim|" + SharedLine).rfind("added:", 0), 0u);
    }
  }
  // Both ends closed before either end is waited for: a program started later holds the
  // other's pipe open too, until it ends.
  for (TImport& Import : Imports) Import.Feed.close();
  for (TImport& Import : Imports) EXPECT_EQ(Import.Program->Wait(WaitMs), 0);

  // The database as a program opening it afterwards finds it.
  Keepsake::KeepsakeStartUp();
  Sharevault::SharevaultStartUp();
  KvDbGeneralBaseObjs::KvDbGeneralBaseObjsStartUp();
  KVDbGeneralObj::KVDbGeneralObjStartUp();
  Farvault::FarvaultStartUp();
  {
    KVDbGeneralObj::TAddressDb Book;
    Book.Create(AnsiString(Dir.File("Book")), Sharevault::DbOpenReadWrite, "", "", 0, false);
    TCoreAddressObj* Table = KVDbGeneralObj::FirstStoredCityTable(&Book);
    ASSERT_NE(Table, nullptr);
    Tallyrack::TKVStringPtrList* Cities = Table->CityList();
    EXPECT_EQ(Cities->Count(), 1 + 2 * Rounds);
    std::set<std::int32_t> Codes;
    for (int I = 0; I < Cities->Count(); ++I) Codes.insert(Cities->GetItemPointer(I).AsInteger());
    EXPECT_EQ(static_cast<int>(Codes.size()), Cities->Count()) << "a code given out twice";

    std::map<std::int32_t, std::set<std::int32_t>> PointingAt;  // address -> its persons
    int People = 0;
    for (auto* Object = Book.NextPrevObjectByClass(TKVDbName::ClassRef(), false, true, true);
         Object != nullptr;
         Object = Book.NextPrevObjectByClass(TKVDbName::ClassRef(), false, true, false)) {
      auto* Person = dynamic_cast<TKVDbName*>(Object);
      if (Person == nullptr) continue;
      // The null address's holder, should the database have one.
      if (Table->NullAddressInx() != 0 && Person->AddressObjIdx() == Table->NullAddressInx()) {
        continue;
      }
      ++People;
      const std::string Family = Person->FamilyName().ToStdString();
      auto* Address =
          dynamic_cast<TKVDbAddressOnly*>(Book.ReadFileObjectByIndex(Person->AddressObjIdx()));
      ASSERT_NE(Address, nullptr) << Family;
      PointingAt[Address->index()].insert(Person->index());
      const std::string Expected = SuburbOf.count(Family) ? SuburbOf[Family] : "HUB, 4000";
      EXPECT_EQ(Table->CityAddress(static_cast<std::uint32_t>(Address->CityIndex())).ToStdString(),
                Expected)
          << Family;
    }
    EXPECT_EQ(People, 1 + 4 * Rounds);
    for (const auto& [AddressNo, Persons] : PointingAt) {
      auto* Address = dynamic_cast<TKVDbAddressOnly*>(Book.ReadFileObjectByIndex(AddressNo));
      const std::vector<std::int32_t>& Listed = Address->NameLinks();
      EXPECT_EQ(std::set<std::int32_t>(Listed.begin(), Listed.end()), Persons)
          << Address->Address1().ToStdString();
      EXPECT_EQ(Listed.size(), Persons.size()) << Address->Address1().ToStdString();
    }
  }
  Farvault::FarvaultShutDown();
  KVDbGeneralObj::KVDbGeneralObjShutDown();
  Keepsake::KeepsakeShutDown();
}

// Files this user may not write (the test meets their permissions as a user does, never as the
// superuser): every search answers from the files opened read only; a change is refused with
// the file and its permissions named, and so is a pack, and nothing of the files changes.
TEST_F(AddressBookProcesses, OnFilesThisUserMayNotWriteSearchesAnswerAndChangesSayWhyNot) {
  ASSERT_EQ(Run({"add", "Lee", "Ann", "5 New Street", "Smalltown", "4000", "QLD", "0400 111 222"}),
            0);
  const std::map<std::string, std::string> Before = Files();
  for (const auto& [Name, Bytes] : Before) ::chmod(Dir.File(Name).c_str(), 0444);
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0555), 0);
  struct TSearch {
    std::vector<std::string> Command;
    std::string Said;
  };
  for (const TSearch& Search : {
           TSearch{{"names", "lee"},
                   "names \"lee\": 1 found\n  Ann Lee, 5 NEW ST, SMALLTOWN, 4000"},
           TSearch{{"addresses", "5 new st"}, "  > NEW | ST | SMALLTOWN, 4000 | 5\n"},
           TSearch{{"phone", "0400 111"}, "phone \"0400 111\": 1 found\n"},
           TSearch{{"people"}, "1 people\n"},
           TSearch{{"init"}, "logged on as ADMIN to " + Dir.File("Book") + "\n"},
       }) {
    SCOPED_TRACE(Search.Command[0]);
    const TRun Ran = RunAs(Search.Command, true);
    EXPECT_EQ(Ran.Code, 0) << Ran.Err;
    EXPECT_NE(Ran.Out.find(Search.Said), std::string::npos) << Ran.Out;
  }
  const std::string Why = Dir.File("Book.VDB") + ": Permission denied (-r--r--r-- ";
  const TRun Add = RunAs({"add", "Kim", "Bo", "1 High Rd", "Smalltown", "4000", "QLD"}, true);
  EXPECT_EQ(Add.Code, 1);
  EXPECT_EQ(Add.Err.rfind("address_book: " + Dir.File("Book") + " cannot be changed: " + Why, 0),
            0u)
      << Add.Err;
  TProgramUnderTest Pack({KV_STOWBENCH_PACK, Dir.File("Book.VDB")},
                         PlatformTesting::TProgramStart{{}, {}, {}, true});
  const TRun Packed = Finish(Pack);
  EXPECT_EQ(Packed.Code, 3);
  EXPECT_EQ(
      Packed.Out.rfind("not packed: Failed to Copy Db: its files cannot be changed: " + Why, 0), 0u)
      << Packed.Out;
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0700), 0);
  EXPECT_EQ(Files(), Before);
  for (const auto& [Name, Bytes] : Before) ::chmod(Dir.File(Name).c_str(), 0644);
}

// An add beside a pack of the database, each a program of its own, round after round: the add
// finds the database there all through the pack, and either waits for the pack to end and adds
// the person, or is told that the database is being packed; it never takes the database for
// missing and makes one beside or over it. Every person an add reported is there at the end.
TEST_F(AddressBookProcesses, AnAddBesideAPackWaitsForItOrIsToldAndNeverMakesADatabase) {
  constexpr int PackRounds = 6;
  ASSERT_EQ(Run({"add", "Lee", "Ann", "5 New Street", "Smalltown", "4000", "QLD"}), 0);
  std::vector<std::string> Added{"Ann Lee"};
  for (int Round = 0; Round < PackRounds; ++Round) {
    SCOPED_TRACE(Round);
    // A name as the book writes it: the family's first letter only in capitals.
    const std::string Family = "Round" + std::string(1, static_cast<char>('a' + Round));
    TProgramUnderTest Pack({KV_STOWBENCH_PACK, Dir.File("Book")});
    auto Add = Start({"add", Family, "Sam", "7 Main Street", "Smalltown", "4000", "QLD"});
    const TRun Packed = Finish(Pack);
    const TRun Adding = Finish(*Add);
    if (Adding.Code == 0) {
      EXPECT_EQ(Adding.Out.rfind("added:", 0), 0u) << Adding.Out;
      Added.push_back("Sam " + Family);
    } else {
      EXPECT_NE(Adding.Err.find("is being packed"), std::string::npos) << Adding.Err;
    }
    EXPECT_TRUE(Packed.Out == "packed\n" ||
                Packed.Out ==
                    "not packed: Failed to Copy Db: another process has the database "
                    "open\n")
        << Packed.Out;
  }
  const TRun People = RunAs({"people"}, false);
  ASSERT_EQ(People.Code, 0) << People.Err;
  EXPECT_NE(People.Out.find(std::to_string(Added.size()) + " people\n"), std::string::npos)
      << People.Out;
  for (const std::string& Name : Added)
    EXPECT_NE(People.Out.find("  " + Name + ", "), std::string::npos) << Name << People.Out;
}

}  // namespace
