// A lost or emptied lock file rebuilt from the register list the control object keeps in the
// data file, on the open of a database and inside a prime-index rebuild.

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace SharevaultTesting {
namespace {

using Sharevault::DbOpenReadWrite;

class RegisterRecoveryTest : public StoredObjectTest {
 protected:
  std::string Path(const char* Ext) const { return Base() + Ext; }
  bool Exists(const std::string& Name) const {
    return Platform::FileExists(Sharevault::ToPlatformName(AnsiString(Name.c_str())));
  }
  void Remove(const char* Ext) const { std::remove(Path(Ext).c_str()); }
  // Stores a record of each of two classes; their numbers.
  std::vector<std::int32_t> MakeTwoClasses() {
    auto Db = OpenDb(DbOpenReadWrite);
    std::vector<std::int32_t> Numbers{AddRecord(*Db, "first", 1)};
    auto* Other = new TTestOtherRecord(nullptr, nullptr);
    Other->Label = "other";
    EXPECT_TRUE(Db->WriteIndexedObject(Other));
    Numbers.push_back(Other->index());
    Numbers.push_back(AddRecord(*Db, "third", 3));
    return Numbers;
  }
  void ExpectObjectsRead(TKVMultiUserDBObjectFile& Db, const std::vector<std::int32_t>& N) {
    TTestRecord* First = ReadRecord(Db, N[0]);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(S(First->Name), "first");
    auto* Other = dynamic_cast<TTestOtherRecord*>(Db.ReadFileObjectByIndex(N[1]));
    ASSERT_NE(Other, nullptr);
    EXPECT_EQ(S(Other->Label), "other");
    TTestRecord* Third = ReadRecord(Db, N[2]);
    ASSERT_NE(Third, nullptr);
    EXPECT_EQ(S(Third->Name), "third");
  }
  const std::string FullList =
      LockFileImage({"TRemDbControlObj", "TDbEmailCoreObj", "TTestRecord", "TTestOtherRecord"});
};

// The lock file deleted: the open says so in the log and writes the saved list, byte for
// byte the lock-file form, with the names in their register order; every object reads.
TEST_F(RegisterRecoveryTest, ADeletedLockFileIsRebuiltFromTheControlObject) {
  const std::vector<std::int32_t> N = MakeTwoClasses();
  ASSERT_EQ(FileBytes(".VIL"), FullList);
  Remove(".VIL");
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(FileBytes(".VIL"), FullList);
  EXPECT_NE(LogText().find("Opening database without Lock File " + Path(".VIL")),
            std::string::npos);
  ExpectObjectsRead(*Db, N);
  // The rebuilt list is the one in force: a new object of a known class adds no name.
  EXPECT_GT(AddRecord(*Db, "fourth", 4), N[2]);
  EXPECT_EQ(FileBytes(".VIL"), FullList);
}

TEST_F(RegisterRecoveryTest, TheControlObjectAsTheOnlyObjectIsFound) {
  const std::string Before = FileBytes(".VIL");
  ASSERT_EQ(Before, LockFileImage({"TRemDbControlObj", "TDbEmailCoreObj"}));
  Remove(".VIL");
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(FileBytes(".VIL"), Before);
  EXPECT_EQ(Db->TotalObjectsInDb(), 1);
}

// Prime index and lock file both gone: the rebuild of the one rebuilds the other, once, and
// leaves no lock file moved aside.
TEST_F(RegisterRecoveryTest, PrimeIndexAndLockFileBothDeletedAreBothRebuilt) {
  const std::vector<std::int32_t> N = MakeTwoClasses();
  const std::string Index = FileBytes(".VIX");
  Remove(".VIL");
  Remove(".VIX");
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(FileBytes(".VIL"), FullList);
  EXPECT_EQ(FileBytes(".VIX").size(), Index.size());
  ExpectObjectsRead(*Db, N);
  EXPECT_FALSE(Exists(Base() + "0.vib"));
}

// Nothing to rebuild from: no control object, or one whose saved list is empty. The open
// fails as it does for any missing lock file.
TEST_F(RegisterRecoveryTest, WithoutASavedListTheOpenFailsForTheMissingLockFile) {
  const std::string Missing = "Database LockFile " + Path(".VIL") + " is missing";
  {
    SCOPED_TRACE("no control object");
    {
      auto Db = OpenDb(DbOpenReadWrite);
      AddRecord(*Db, "r", 1);
      ASSERT_TRUE(Db->DeleteObject(1));
    }
    Remove(".VIL");
    EXPECT_EQ(MessageOf([this] { OpenDb(DbOpenReadWrite).reset(); }), Missing);
    EXPECT_FALSE(Exists(Path(".VIL")));
  }
  for (const char* Ext : {".VDB", ".VIX", ".log"}) Remove(Ext);
  OpenDb(Sharevault::DbCreate).reset();
  {
    SCOPED_TRACE("an empty saved list");
    // The saved list is the last field of the control object's stream: a count of 0 there
    // and the end marker after it.
    std::string Data = FileBytes(".VDB");
    const std::string Saved =
        B({0x73, 0x2B, 2, 0}) + B({0x70, 0x2B, 16, 0, 0, 0}) + "TRemDbControlObj";
    const std::size_t At = Data.find(Saved);
    ASSERT_NE(At, std::string::npos);
    Data[At + 2] = 0;
    PlatformTesting::WriteFileBytes(Path(".VDB"), Data);
    Remove(".VIL");
    EXPECT_EQ(MessageOf([this] { OpenDb(DbOpenReadWrite).reset(); }), Missing);
  }
}

// Inside a prime-index rebuild the database holds its lock file through the bulk update: a
// lock file with an empty list is moved aside to the first free number (here 1, as 0 is
// taken), and the new lock file, not the moved one, receives the list at the bulk update's
// end.
TEST_F(RegisterRecoveryTest, AnEmptyLockFileIsMovedToTheFirstFreeNumberDuringARebuild) {
  const std::vector<std::int32_t> N = MakeTwoClasses();
  PlatformTesting::WriteFileBytes(Base() + "0.vib", "earlier");
  PlatformTesting::WriteFileBytes(Path(".VIL"), LockFileImage({}));
  Remove(".VIX");
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Base() + "0.vib"), "earlier");
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Base() + "1.vib"), LockFileImage({}));
  EXPECT_EQ(FileBytes(".VIL"), FullList);
  EXPECT_FALSE(Exists(Base() + "2.vib"));
  ExpectObjectsRead(*Db, N);
  EXPECT_FALSE(Db->FailedtoBuildIndexes());
}

}  // namespace
}  // namespace SharevaultTesting
