// A database's files as one list: what lies beside a database is known by every routine that
// handles its files as a whole, an erase leaves none of them, and no key a change removed
// stays in a file beside the index; a database is created only under a name that every file
// the engine makes for it fits.

#include "Sharevault/DbFileSet.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Sharevault/DbEraseRestore.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace SharevaultTesting {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::WriteFileBytes;
using Sharevault::TDbFileRole;

Platform::UnicodeString FsName(const std::string& Name) { return Platform::Utf8ToUnicode(Name); }

class DbFileSetTest : public SupIndexTest {
 protected:
  // The names in the scratch folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> Out;
    for (const Platform::TFileEntry& Entry : Platform::FindFiles(FsName(Dir.File("*")))) {
      Out.push_back(Platform::UnicodeToUtf8(Entry.Name));
    }
    return Out;
  }
  // The names of the database Name's files, as the list knows them.
  std::vector<std::string> FilesOf(const std::string& Name = "db") const {
    std::vector<std::string> Out;
    for (const Sharevault::TDbFile& File : Sharevault::DbFilesOnDisk(FsName(Base(Name) + ".VDB"))) {
      Out.push_back(Platform::UnicodeToUtf8(Platform::ExtractFileName(File.Name)));
    }
    return Out;
  }
  // A keyed database "db" whose keys were changed and deleted, so that its index files were
  // replaced a few times; the object numbers.
  std::vector<std::int32_t> KeyedDatabase(const std::string& Name = "db") {
    auto Db = OpenKeyed(Sharevault::DbCreate, Name);
    std::vector<std::int32_t> Numbers;
    for (const char* Key : {"alpha", "bravo", "charlie"})
      Numbers.push_back(No(SaveKeyed(*Db, Key)));
    auto* Obj = dynamic_cast<TKeyedObj*>(Db->ReadFileObjectByIndex(Numbers[1]));
    Obj->Key = "bravo changed";
    EXPECT_TRUE(Obj->SaveToDb());
    EXPECT_TRUE(Db->DeleteObject(Numbers[2]));
    return Numbers;
  }
};

TEST(DbFileSet, TellsEachFileOfADatabaseByItsNameAndNoOther) {
  struct TCase {
    const char* Name;
    std::optional<TDbFileRole> Role;
    char Slot;
  };
  const TCase Cases[] = {
      {"Stock.VDB", TDbFileRole::Data, 0},
      {"stock.vdb", TDbFileRole::Data, 0},
      {"Stock.VIX", TDbFileRole::PrimeIndex, 0},
      {"Stock.VIL", TDbFileRole::Lock, 0},
      {"Stock.VX0", TDbFileRole::SupIndex, '0'},
      {"Stock.vxq", TDbFileRole::SupIndex, 'Q'},
      {".Stock.VX7.new", TDbFileRole::IndexWrite, '7'},
      {"Stock.VXZ.4711-12.new", TDbFileRole::IndexWrite, 'Z'},
      {"Stock.vbx", TDbFileRole::SetAsideIndex, 0},
      {"Stock.vbx2", TDbFileRole::SetAsideIndex, 0},
      {"Stock.VBX999", TDbFileRole::SetAsideIndex, 0},
      {"Stock.vbx1", std::nullopt, 0},
      {"Stock.vbx02", std::nullopt, 0},
      {"Stock.vbx1000", std::nullopt, 0},
      {"Stock.vbxa", std::nullopt, 0},
      {"Stock.VIP", TDbFileRole::SavedIndex, 0},
      {"Stock0.vib", TDbFileRole::MovedLock, 0},
      {"Stock12.vib", TDbFileRole::MovedLock, 0},
      {"Stock.VIB", TDbFileRole::HeldIndex, 0},
      {"Stock.VDB.partial", TDbFileRole::PackScratch, 0},
      {"Stock.log", TDbFileRole::Log, 0},
      {"Stock120315123.log", TDbFileRole::RolledLog, 0},
      {"Stock", std::nullopt, 0},
      {"Stock.VX", std::nullopt, 0},
      {"Stock.VX#", std::nullopt, 0},
      {"Stock.VX10", std::nullopt, 0},
      {"Stock.VX0.new", std::nullopt, 0},
      {".Stock.VX0", std::nullopt, 0},
      {"Stock.VX0.12.new", std::nullopt, 0},
      {"Stock.VX0.a-1.new", std::nullopt, 0},
      {"Stock12.log", std::nullopt, 0},
      {"Stock.vib", TDbFileRole::HeldIndex, 0},
      {"Stocks.VDB", std::nullopt, 0},
      {"Stoc.VDB", std::nullopt, 0},
      {"Other.VIX", std::nullopt, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::optional<Sharevault::TDbFile> File =
        Sharevault::DbFileOf(u"Stock", FsName(Case.Name));
    ASSERT_EQ(File.has_value(), Case.Role.has_value());
    if (!File) continue;
    EXPECT_EQ(File->Role, *Case.Role);
    if (Case.Slot != 0) {
      EXPECT_EQ(File->Slot, static_cast<Sharevault::TIndexRef>(
                                Case.Slot <= '9' ? Case.Slot - '0' : Case.Slot - 'A' + 10));
    }
  }
}

// A name that fits a pattern of a longer database beside it is that database's: its log is
// not db's rolled log, its moved lock file not db's.
TEST_F(DbFileSetTest, AFolderListsEveryFileOfTheDatabaseAndNoneOfAnotherBesideIt) {
  for (const char* Name :
       {"db.VDB", "db.VIX", "db.VIL", "db.VX0", "db.VXb", ".db.VX0.new", "db.VX3.77-1.new",
        "db.vbx", "db.vbx2", "db.vip", "db3.vib", "db.VIB", "db.VDB.partial", "db.log",
        "db120315123.log",
        // Two other databases, one of whose names starts with db's and another's with digits.
        "db2.VDB", "db2.VX0", "db2.log", "db23.vib", "db123456789.VDB", "db123456789.log",
        "notes.txt"}) {
    WriteFileBytes(Dir.File(Name), Name);
  }
  const std::vector<std::string> Expected = {
      ".db.VX0.new", "db.VDB",  "db.VDB.partial",  "db.VIB",          "db.VIL",
      "db.VIX",      "db.VX0",  "db.VX3.77-1.new", "db.VXb",          "db.log",
      "db.vbx",      "db.vbx2", "db.vip",          "db120315123.log", "db3.vib"};
  std::vector<std::string> Found = FilesOf();
  std::sort(Found.begin(), Found.end());
  std::vector<std::string> Sorted = Expected;
  std::sort(Sorted.begin(), Sorted.end());
  EXPECT_EQ(Found, Sorted);
  EXPECT_EQ(FilesOf("db2"),
            (std::vector<std::string>{"db2.VDB", "db2.VX0", "db2.log", "db23.vib"}));
}

// "True when every file of the database is gone": the index files' new lists a killed writer
// left, the prime indexes set aside, the moved lock files and the logs go with the rest, and
// nothing of another database beside it.
TEST_F(DbFileSetTest, AnEraseLeavesNoFileOfTheDatabase) {
  KeyedDatabase();
  KeyedDatabase("db2");
  for (const char* Name : {".db.VX0.new", "db.VX0.4711-3.new", "db.vbx", "db.vip", "db0.vib",
                           "db.VIB", "db120315123.log"}) {
    WriteFileBytes(Dir.File(Name), "the keys alpha and bravo");
  }
  const std::vector<std::string> Others = FilesOf("db2");
  ASSERT_FALSE(Others.empty());

  EXPECT_TRUE(Sharevault::EraseDb(FsName(Base() + ".VDB"), true));
  EXPECT_EQ(FilesOf(), std::vector<std::string>{});
  std::vector<std::string> Left = Names();
  EXPECT_EQ(Left, Others);
  // The other database is whole.
  auto Db = OpenKeyed(Sharevault::DbOpenReadWrite, "db2");
  EXPECT_NE(Db->ReadFileObjectBySecondaryIndex("alpha", Sharevault::idx0, true, true), nullptr);
}

// Once a change is made, a key it removed is in no file beside the database but the data file
// (whose freed blocks keep their bytes until reused): the side file an index file's new list
// is written to holds the list before the change once the change ends, with the entries the
// change took out written over, and the next change writes over it.
TEST_F(DbFileSetTest, NoKeyAChangeRemovedIsKeptBesideTheIndexFiles) {
  auto Db = OpenKeyed(Sharevault::DbCreate);
  TKeyedObj* Moving = SaveKeyed(*Db, "secret key one");
  const std::int32_t Deleted = No(SaveKeyed(*Db, "secret key two"));
  SaveKeyed(*Db, "plain key");
  Moving->Key = "moved key";
  ASSERT_TRUE(Moving->SaveToDb());
  ASSERT_TRUE(Db->DeleteObject(Deleted));
  ASSERT_EQ(OnDisk('0').size(), 2u);
  for (const std::string& Name : Names()) {
    if (Name.ends_with(".VDB")) continue;
    const std::string Bytes = ReadFileBytes(Dir.File(Name));
    EXPECT_EQ(Bytes.find("secret key"), std::string::npos) << Name;
  }
  EXPECT_EQ(FilesOf(), (std::vector<std::string>{".db.VX0.new", ".db.VXB.new", "db.VDB", "db.VIL",
                                                 "db.VIX", "db.VX0", "db.VXB", "db.log"}));
  // Each side file holds the list before the last change, the entry it took out written over.
  for (const char* Slot : {"0", "B"}) {
    const std::string Side = ReadFileBytes(Dir.File(std::string(".db.VX") + Slot + ".new"));
    EXPECT_NE(Side.find("plain key"), std::string::npos) << Slot;
    EXPECT_NE(Side.find("moved key"), std::string::npos) << Slot;
  }
}

// A backup copies the index files themselves: a first index file a killed writer left half made
// is none of them.
TEST_F(DbFileSetTest, TheFileNamesOfABackupAreTheDatabasesOwn) {
  KeyedDatabase();
  WriteFileBytes(Dir.File("db.VX0.4711-3.new"), "half made");
  WriteFileBytes(Dir.File(".db.VX0.new"), "half written");
  auto Db = OpenKeyed(Sharevault::DbOpenReadWrite);
  Keepsake::TStrmArrayOfStrings Names;
  Db->AllFileNames(Names);
  std::vector<std::string> Found;
  for (const AnsiString& Name : Names) {
    Found.push_back(
        Platform::UnicodeToUtf8(Platform::ExtractFileName(Sharevault::ToPlatformName(Name))));
  }
  EXPECT_EQ(Found,
            (std::vector<std::string>{"db.VDB", "db.VIL", "db.VIX", "db.VX0", "db.VXB", "db.log"}));
}

// A name too long for the new list of an index file ("." + name + ".VX0.new") or the temporary
// name of a first one was once created and then saved nothing ("Cannot Lock Index File"). Now
// the longest name created works for every file: keys are filed, changed and found, a backup
// restores through a trial copy, the database erases; a longer one is refused at creation,
// with nothing written.
TEST_F(DbFileSetTest, ADatabaseIsCreatedOnlyUnderANameEveryFileItMakesFits) {
  const std::size_t Longest = Sharevault::MaxDbBaseNameBytes;
  for (const std::size_t Length : {Longest + 1, std::size_t{246}, std::size_t{251}}) {
    SCOPED_TRACE(Length);
    const std::string Name(Length, 'n');
    EXPECT_EQ(MessageOf([&] { OpenKeyed(Sharevault::DbCreate, Name); }),
              "Database Name too long :: " + Base(Name) + ".VDB");
    EXPECT_EQ(Names(), std::vector<std::string>{});
  }
  // The bytes counted are the name's in UTF-8.
  const std::string Wide = std::string(Longest - 1, 'w') + "\xC3\xA9";
  EXPECT_EQ(
      MessageOf([&] { OpenKeyed(Sharevault::DbCreate, Wide); }).rfind("Database Name too long", 0),
      0u);

  const std::string Name(Longest, 'n');
  {
    auto Db = OpenKeyed(Sharevault::DbCreate, Name);
    std::vector<std::int32_t> Numbers;
    for (int I = 0; I < 30; ++I) {
      Numbers.push_back(No(SaveKeyed(*Db, "key " + std::to_string(I))));
      EXPECT_EQ(S(Db->LastDbError()), "");
    }
    auto* Obj = dynamic_cast<TKeyedObj*>(Db->ReadFileObjectByIndex(Numbers[4]));
    Obj->Key = "changed";
    EXPECT_TRUE(Obj->SaveToDb());
    EXPECT_TRUE(Db->DeleteObject(Numbers[5]));
    EXPECT_EQ(OnDisk('0', Name).size(), 29u);
    Sharevault::TKVMultiUserDbBaseObj* Found =
        Db->ReadFileObjectBySecondaryIndex("changed", Sharevault::idx0, true, true);
    ASSERT_NE(Found, nullptr);
    EXPECT_EQ(Found->IndexObj()->index(), Numbers[4]);
  }
  WriteFileBytes(Dir.File("bk.VDB"), ReadFileBytes(Base(Name) + ".VDB"));
  WriteFileBytes(Dir.File("bk.VIL"), ReadFileBytes(Base(Name) + ".VIL"));
  std::unique_ptr<TKVMultiUserDBObjectFile> Db = OpenKeyed(Sharevault::DbOpenReadWrite, Name);
  const Sharevault::TRecoverDbFunction Opener = [](const AnsiString& File) {
    auto Opened = std::make_unique<TKeyedDb>();
    Opened->Open(File, Sharevault::DbOpenReadWrite);
    SaveKeyed(*Opened, "filed on opening");
    return std::unique_ptr<TKVMultiUserDBObjectFile>(std::move(Opened));
  };
  ASSERT_TRUE(Sharevault::RecoverFromBackup(AnsiString(Base("bk").c_str()), Db, Opener, true));
  ASSERT_NE(Db, nullptr);
  EXPECT_NE(Db->ReadFileObjectBySecondaryIndex("filed on opening", Sharevault::idx0, true, true),
            nullptr);
  Db.reset();
  EXPECT_TRUE(Sharevault::EraseDb(FsName(Base(Name) + ".VDB"), true));
  EXPECT_EQ(FilesOf(Name), std::vector<std::string>{});
}

}  // namespace
}  // namespace SharevaultTesting
