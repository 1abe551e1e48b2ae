// Blocks against records: a prime index that lost its last records is noticed at open and
// before a number is given out, so that no number is handed out while a block still carries
// it; and a bulk update puts a number's record in the prime index before any block of it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/KillPoint.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/SoakTestSupport.h"
#include "Sharevault/StoredObjectTestSupport.h"
#include "Sharevault/TIndexObjectList.h"

namespace SharevaultTesting {
namespace {

using Sharevault::DbOpenReadWrite;
using Sharevault::RObjRefSize;

class IndexCoverageTest : public DbFilesTest {
 protected:
  // Cuts the prime index down to its first Records records.
  void CutPrimeIndex(std::size_t Records) const {
    PlatformTesting::WriteFileBytes(Path(".VIX"),
                                    FileBytes(".VIX").substr(0, Records * RObjRefSize));
  }
  std::string ShortText(std::int32_t Owner) const {
    return "Index File " + Path(".VIX") + " has no record of object " + std::to_string(Owner) +
           ", whose block the data file holds: rebuild the indexes (ForceIndexRebuild, or set "
           "the prime index aside) while no other process has the database open";
  }
};

// Records 4 and 5 lost: the open sets the prime index aside and rebuilds it from the blocks,
// so both objects read again and the next new object takes number 6.
TEST_F(IndexCoverageTest, APrimeIndexCutShortIsRebuiltAtOpen) {
  ASSERT_EQ(MakeRecords(4), (std::vector<std::int32_t>{2, 3, 4, 5}));
  CutPrimeIndex(4);
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(ReadName(*Db, 4), "r2");
  EXPECT_EQ(ReadName(*Db, 5), "r3");
  EXPECT_EQ(AddRecord(*Db, "new", 9), 6);
  EXPECT_EQ(ReadName(*Db, 5), "r3");
  EXPECT_NE(LogText().find(ShortText(5)), std::string::npos);
  EXPECT_NE(LogText().find("set aside and rebuilt"), std::string::npos);
}

// A prime index of many records, cut short, whose largest data offset is named by a record
// between its first and last chunks (records an open does not read): two objects there grew
// and moved to the data file's end, and the two objects appended after them lost their
// records.
// The open still rebuilds the prime index, also when the block of the first of the moved
// objects is damaged (the look from the records it read stops there, short of the blocks of
// the lost ones).
TEST_F(IndexCoverageTest,
       APrimeIndexCutShortIsRebuiltWhereItsLargestOffsetLiesAmongRecordsNotRead) {
  constexpr std::int64_t Piece = Sharevault::TIndexObjectList::PieceRecords;
  const std::int32_t Moved = static_cast<std::int32_t>(Piece + 10);
  const std::int32_t Largest = static_cast<std::int32_t>(2 * Piece + 10);
  std::int32_t Lost = 0;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    ASSERT_TRUE(Db->StartBulkUpDate());
    for (std::int64_t I = 0; I < 3 * Piece; ++I) AddRecord(*Db, "r", 0);
    ASSERT_TRUE(Db->EndBulkUpDate());
    for (const std::int32_t N : {Moved, Largest}) {
      TTestRecord* Record = ReadRecord(*Db, N);
      ASSERT_NE(Record, nullptr);
      Record->Name = Bytewell::AnsiString(std::string(3000, 'g').c_str());
      ASSERT_TRUE(Record->SaveToDb());
    }
    // Too large for the blocks the moved objects left: appended.
    AddRecord(*Db, std::string(3000, 'a').c_str(), 1);
    Lost = AddRecord(*Db, std::string(3000, 'b').c_str(), 2);
  }
  const std::int64_t MovedBlock = OnDisk(Moved).FileOffset - 16;
  ASSERT_GT(OnDisk(Largest).FileOffset, OnDisk(Moved).FileOffset);
  // Every record an open reads (of the first and last chunks) names a block before both.
  for (const std::int32_t N : {1, Lost - 2})
    ASSERT_LT(OnDisk(N).FileOffset, OnDisk(Moved).FileOffset) << N;
  const std::string Data = FileBytes(".VDB");
  const std::string Index = FileBytes(".VIX");
  for (const bool Damaged : {false, true}) {
    SCOPED_TRACE(Damaged ? "the moved block damaged" : "sound blocks");
    PlatformTesting::WriteFileBytes(Path(".VDB"), Data);
    PlatformTesting::WriteFileBytes(Path(".VIX"), Index);
    Remove(".vbx");
    Remove(".log");
    if (Damaged) PatchBytes(".VDB", MovedBlock, std::string(4, '\x55'));
    CutPrimeIndex(static_cast<std::size_t>(Lost - 1));
    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_NE(LogText().find(ShortText(Lost)), std::string::npos);
    EXPECT_EQ(ReadName(*Db, Lost - 1), std::string(3000, 'a'));
    EXPECT_EQ(ReadName(*Db, Lost), std::string(3000, 'b'));
    EXPECT_EQ(ReadName(*Db, Largest), std::string(3000, 'g'));
  }
}

// Another process has the database open: the open is refused with the text that names the
// rebuild, and nothing is changed; once the other process has closed, the open rebuilds.
TEST_F(IndexCoverageTest, ACutShortPrimeIndexIsRefusedWhileAnotherProcessHasItOpen) {
  MakeRecords(4);
  PlatformTesting::TChildProcess Other([this](PlatformTesting::TChildProcess& Self) {
    auto Db = OpenDb(DbOpenReadWrite);
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Other.WaitForSignal();
  CutPrimeIndex(4);
  const std::string Data = FileBytes(".VDB"), Index = FileBytes(".VIX");
  EXPECT_EQ(MessageOf([this] { OpenDb(DbOpenReadWrite); }), ShortText(5));
  EXPECT_EQ(FileBytes(".VDB"), Data);
  EXPECT_EQ(FileBytes(".VIX"), Index);
  Other.Release();
  ASSERT_EQ(Other.Wait(), 0);
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(ReadName(*Db, 5), "r3");
}

// A block of a number past the prime index's end appended while this database is open (as
// damage, or a writer that wrote blocks before records, leaves it): the next number is not
// given out, and no record is added. So also when this database appended a block of its own
// just before: the look past the blocks it has seen skips only its own.
TEST_F(IndexCoverageTest, ABlockPastThePrimeIndexStopsTheNextNumber) {
  MakeRecords(2);
  const std::string DataBefore = FileBytes(".VDB"), IndexBefore = FileBytes(".VIX");
  for (const bool OwnNewObjectFirst : {false, true}) {
    SCOPED_TRACE(OwnNewObjectFirst ? "after a new object of its own" : "after the open");
    PlatformTesting::WriteFileBytes(Path(".VDB"), DataBefore);
    PlatformTesting::WriteFileBytes(Path(".VIX"), IndexBefore);
    auto Db = OpenDb(DbOpenReadWrite);
    std::int32_t Past = 5;
    if (OwnNewObjectFirst) Past = AddRecord(*Db, "own", 4) + 1;
    const std::string Data = FileBytes(".VDB");
    const std::int64_t Last = OnDisk(3).FileOffset - 16;
    std::string Block = Data.substr(static_cast<std::size_t>(Last), WordIn(Data, Last + 8));
    for (int I = 0; I < 4; ++I) Block[12 + I] = static_cast<char>(Past >> (8 * I));
    PlatformTesting::WriteFileBytes(Path(".VDB"), Data + Block);
    const std::string Index = FileBytes(".VIX");
    TTestRecord Record(nullptr, nullptr);
    EXPECT_EQ(MessageOf([&] { Db->AllocateNewIndex(&Record); }), ShortText(Past));
    EXPECT_EQ(Record.IndexObj(), nullptr);
    EXPECT_EQ(FileBytes(".VIX").size(), Index.size());
  }
}

// A bulk update killed after it appended the blocks of two new objects: their records are in
// the prime index (without data), so no later number is either of theirs, and the next open
// finds nothing to rebuild.
TEST_F(IndexCoverageTest, ABulkUpdateWritesANumbersRecordBeforeItsBlock) {
  MakeRecords(2);
  PlatformTesting::TChildProcess Writer([this](PlatformTesting::TChildProcess&) {
    auto Db = OpenDb(DbOpenReadWrite);
    if (!Db->StartBulkUpDate()) return 1;
    AddRecord(*Db, "bulk a", 1);
    AddRecord(*Db, "bulk b", 2);
    Platform::ArmKillPoint(1, false);
    Db->EndBulkUpDate();
    return 2;
  });
  ASSERT_EQ(Writer.Wait(), KilledBySigkill);
  EXPECT_EQ(FileBytes(".VIX").size(), 6 * RObjRefSize);
  EXPECT_EQ(OnDisk(4).FileOffset, 0);
  EXPECT_EQ(OnDisk(5).FileOffset, 0);
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(AddRecord(*Db, "after", 3), 6);
  EXPECT_EQ(LogText().find("has no record of object"), std::string::npos);
}

}  // namespace
}  // namespace SharevaultTesting
