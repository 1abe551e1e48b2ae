// Rebuilding the prime index from engine-made databases whose files were damaged byte by
// byte, and reopening them through the engine.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/SystemCallCounter.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace SharevaultTesting {
namespace {

using Sharevault::DbOpenReadWrite;
using Sharevault::RObjRef;

class IndexRecoveryTest : public DbFilesTest {
 protected:
  // Writes Value as a 32-bit little-endian word at Offset.
  void PatchWord(const char* Ext, std::int64_t Offset, std::uint32_t Value) const {
    std::string Word;
    for (int I = 0; I < 4; ++I) Word.push_back(static_cast<char>(Value >> (8 * I)));
    PatchBytes(Ext, Offset, Word);
  }
  std::uint32_t DataWord(std::int64_t Offset) const { return WordIn(FileBytes(".VDB"), Offset); }
  std::string OpenMessage() {
    return MessageOf([this] { OpenDb(DbOpenReadWrite).reset(); });
  }
};

// The prime index lost (deleted, or set aside by the maintenance program's reset): one
// record per number at the data offset it had, an empty record for a deleted object's number,
// and every object reads.
TEST_F(IndexRecoveryTest, LostPrimeIndexIsRebuiltFromTheBlocks) {
  for (const char* Road : {"deleted", "renamed to .VIB"}) {
    SCOPED_TRACE(Road);
    Remove(".VDB");
    Remove(".VIL");
    Remove(".VIX");
    Remove(".VIB");
    Remove(".log");
    OpenDb(Sharevault::DbCreate).reset();
    const std::vector<std::int32_t> N = MakeRecords(4);
    {
      auto Db = OpenDb(DbOpenReadWrite);
      ASSERT_TRUE(Db->DeleteObject(N[1]));
    }
    const std::string Before = FileBytes(".VIX");
    if (std::string(Road) == "deleted") {
      Remove(".VIX");
    } else {
      ASSERT_TRUE(
          Platform::RenameFile(PlatformFileName(Path(".VIX")), PlatformFileName(Path(".VIB"))));
    }
    Tick();
    auto Db = OpenDb(DbOpenReadWrite);
    const std::string After = FileBytes(".VIX");
    ASSERT_EQ(After.size(), Before.size());
    for (std::int32_t Number : {N[0], N[2], N[3]}) {
      EXPECT_EQ(OnDisk(Number).FileOffset,
                Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Before.data()) +
                                          24 * Number)
                    .FileOffset);
      EXPECT_EQ(OnDisk(Number).LastWrite, FNow);
    }
    EXPECT_EQ(OnDisk(N[1]).FileOffset, 0);
    EXPECT_EQ(ReadName(*Db, N[0]), "r0");
    EXPECT_EQ(ReadName(*Db, N[1]), "(none)");
    EXPECT_EQ(ReadName(*Db, N[3]), "r3");
    EXPECT_NE(LogText().find("Entry RecoverIndexs"), std::string::npos);
    // New numbers follow the highest rebuilt one.
    EXPECT_EQ(AddRecord(*Db, "new", 9), N[3] + 1);
  }
}

// A saved prime index (a snapshot's, its extension in capitals) beside the data file: the
// rebuilt records keep its last-write dates; without it they are dated now.
TEST_F(IndexRecoveryTest, RebuiltRecordsKeepTheDatesOfASavedPrimeIndex) {
  const std::vector<std::int32_t> N = MakeRecords(3);
  const Platform::TDateTime Written = FNow;
  for (bool WithSaved : {true, false}) {
    SCOPED_TRACE(WithSaved);
    Remove(".VIP");
    if (WithSaved) PlatformTesting::WriteFileBytes(Path(".VIP"), FileBytes(".VIX"));
    Remove(".VIX");
    FNow += 1;
    OpenDb(DbOpenReadWrite).reset();
    for (std::int32_t Number : N) {
      EXPECT_EQ(OnDisk(Number).LastWrite, WithSaved ? Written : FNow);
    }
  }
}

// Two blocks carrying one number: the one the saved prime index names stays (the larger one
// when no saved index names either), the other becomes a free block; the first open reports
// it, the second opens quietly.
TEST_F(IndexRecoveryTest, DuplicateBlocksKeepTheOneTheSavedIndexNames) {
  struct TCase {
    const char* Name;
    bool SaveOldIndexAsVbx;
    bool OldStays;
  };
  for (const TCase& Case : {TCase{"no saved index: the larger stays", false, false},
                            TCase{".vbx names the smaller: it stays", true, true}}) {
    SCOPED_TRACE(Case.Name);
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".vbx", ".log"}) Remove(Ext);
    OpenDb(Sharevault::DbCreate).reset();
    const std::vector<std::int32_t> N = MakeRecords(2);
    const std::int64_t OldOffset = OnDisk(N[0]).FileOffset;
    if (Case.SaveOldIndexAsVbx) PlatformTesting::WriteFileBytes(Path(".vbx"), FileBytes(".VIX"));
    {
      auto Db = OpenDb(DbOpenReadWrite);
      TTestRecord* Record = ReadRecord(*Db, N[0]);
      Record->Name = AnsiString(std::string(200, 'x').c_str());
      ASSERT_TRUE(Db->WriteIndexedObject(Record));
    }
    const std::int64_t NewOffset = OnDisk(N[0]).FileOffset;
    ASSERT_NE(NewOffset, OldOffset);
    ASSERT_EQ(DataWord(OldOffset - 4), 0u);  // the old block was freed by the save
    PatchWord(".VDB", OldOffset - 4, static_cast<std::uint32_t>(N[0]));
    Remove(".VIX");

    const std::string First = OpenMessage();
    EXPECT_EQ(First.rfind("There were errors in recovered indexs::", 0), 0u) << First;
    const std::int64_t Kept = Case.OldStays ? OldOffset : NewOffset;
    const std::int64_t Dropped = Case.OldStays ? NewOffset : OldOffset;
    EXPECT_NE(First.find("Bad Index " + std::to_string(N[0]) + " Dropped Object at " +
                         std::to_string(Dropped) + " Remaining Object at " + std::to_string(Kept)),
              std::string::npos)
        << First;
    EXPECT_EQ(DataWord(Dropped - 4), 0u);
    EXPECT_EQ(DataWord(Kept - 4), static_cast<std::uint32_t>(N[0]));

    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_EQ(OnDisk(N[0]).FileOffset, Kept);
    EXPECT_EQ(ReadName(*Db, N[0]), Case.OldStays ? "r0" : std::string(200, 'x'));
    EXPECT_EQ(ReadName(*Db, N[1]), "r1");
  }
}

// Garbage over a block's head: the block before it is made to reach the next sound block, the
// log shows where and dumps the bytes; the objects on both sides read.
TEST_F(IndexRecoveryTest, GarbageBetweenBlocksIsAbsorbedByThePreviousBlock) {
  const std::vector<std::int32_t> N = MakeRecords(3);
  const std::int64_t A = OnDisk(N[0]).FileOffset;
  const std::int64_t B = OnDisk(N[1]).FileOffset;
  const std::int64_t C = OnDisk(N[2]).FileOffset;
  for (std::int64_t At = B - 16; At < B; At += 4) PatchWord(".VDB", At, 0x55555555);
  Remove(".VIX");

  auto Db = OpenDb(DbOpenReadWrite);
  // The block of the first record now reaches from its marker to the third's.
  EXPECT_EQ(DataWord(A - 8), static_cast<std::uint32_t>(C - A));
  EXPECT_EQ(ReadName(*Db, N[0]), "r0");
  EXPECT_EQ(ReadName(*Db, N[2]), "r2");
  EXPECT_EQ(OnDisk(N[1]).FileOffset, 0);
  const std::string Log = LogText();
  EXPECT_NE(Log.find("Recovering Zero Flag at " + std::to_string(B - 12)), std::string::npos);
  EXPECT_NE(Log.find("Logging Error Block Data :: " + std::to_string(A - 8)), std::string::npos);
  // The object before the damage is not read for the log: the dump shows its block.
  EXPECT_NE(Log.find("Previous object not read for Index::" + std::to_string(N[0])),
            std::string::npos);
  // The dump of the damaged bytes from the length word on: position, its 8 hex digits, the
  // words in hex.
  char Line[64];
  std::snprintf(Line, sizeof Line, "%lld:%08llX::", static_cast<long long>(B - 8),
                static_cast<unsigned long long>(B - 8));
  const std::size_t At = Log.find(Line);
  ASSERT_NE(At, std::string::npos) << Log;
  EXPECT_EQ(Log.substr(At + std::strlen(Line), 18), "55555555,55555555,");
}

// A damaged stretch the repair of a bad zero flag searches many times over (each time it meets
// a marker and a zero word followed by a length that is no block's). The repair reads each
// window of the file once, whatever the number of searches, dumps the stretch once (its log
// grows with the stretch, not with the searches), and stops its log at a cap with a line
// counting the lines left out. The objects on both sides read.
TEST_F(IndexRecoveryTest, ARepairOfManySearchesReadsEachWindowOnceAndCapsItsLog) {
  struct TRun {
    std::uint64_t Reads = 0;
    std::size_t LogLines = 0;
    std::string Log;
  };
  const auto Repair = [this](int Searches) {
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".log"}) Remove(Ext);
    OpenDb(Sharevault::DbCreate).reset();
    const std::vector<std::int32_t> N = MakeRecords(2);
    const std::int64_t A = OnDisk(N[0]).FileOffset;
    const std::int64_t B = OnDisk(N[1]).FileOffset;
    const std::string Data = FileBytes(".VDB");
    const auto Word = [](std::uint32_t Value) {
      std::string Bytes;
      for (int I = 0; I < 4; ++I) Bytes.push_back(static_cast<char>(Value >> (8 * I)));
      return Bytes;
    };
    // The second block's head damaged (a zero flag that is not 0), the stretch, then the
    // second block whole.
    std::string Stretch = Word(0xAAAAAAAA) + Word(5) + Word(5);
    for (int I = 0; I < Searches; ++I) Stretch += Word(0xAAAAAAAA) + Word(0) + Word(5);
    const auto Second = static_cast<std::size_t>(B - 16);
    PlatformTesting::WriteFileBytes(Path(".VDB"),
                                    Data.substr(0, Second) + Stretch + Data.substr(Second));
    Remove(".VIX");
    const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
    auto Db = OpenDb(DbOpenReadWrite);
    TRun Run;
    Run.Reads = (Platform::SystemCallCounts() - Before)[Platform::TSystemCall::Pread];
    EXPECT_EQ(ReadName(*Db, N[0]), "r0");
    EXPECT_EQ(ReadName(*Db, N[1]), "r1");
    EXPECT_EQ(DataWord(A - 8), static_cast<std::uint32_t>(B + Stretch.size() - A));
    Run.Log = LogText();
    Run.LogLines = static_cast<std::size_t>(std::count(Run.Log.begin(), Run.Log.end(), '\n'));
    return Run;
  };
  const TRun Few = Repair(100);
  const TRun More = Repair(200);
  const TRun Many = Repair(8000);
  // 100 searches more: 1200 bytes more dumped (30 lines of 40 bytes, each with its text line),
  // the same reads.
  EXPECT_LE(More.LogLines - Few.LogLines, 62u);
  EXPECT_LE(More.Reads, Few.Reads + 1);
  // 7800 more: 93 600 bytes, a few windows of the file.
  EXPECT_LE(Many.Reads, More.Reads + 8);
  EXPECT_LE(Many.LogLines, More.LogLines + 1000);
  EXPECT_NE(Many.Log.find(" More Lines Left Out"), std::string::npos);
  EXPECT_EQ(Few.Log.find(" More Lines Left Out"), std::string::npos);
}

// Damage the walk cannot get past, or must not believe.
TEST_F(IndexRecoveryTest, DamageThatEndsOrSkipsTheWalk) {
  {
    SCOPED_TRACE("a bad zero flag at the first block: nothing before it to absorb it");
    MakeRecords(2);
    PatchWord(".VDB", 12, 0x12345678);
    Remove(".VIX");
    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_NE(LogText().find("No Previous object provided"), std::string::npos);
    // Nothing was recovered; the opening stored a new control object as object 1.
    EXPECT_EQ(Db->TotalObjectsInDb(), 1);
  }
  for (const char* Ext : {".VDB", ".VIL", ".VIX", ".log"}) Remove(Ext);
  OpenDb(Sharevault::DbCreate).reset();
  {
    SCOPED_TRACE("an object number no block can have: reported, not indexed");
    const std::vector<std::int32_t> N = MakeRecords(3);
    PatchWord(".VDB", OnDisk(N[1]).FileOffset - 4, 0x7FFFFFF0);
    Remove(".VIX");
    const std::string First = OpenMessage();
    EXPECT_NE(First.find("Bad Index 2147483632"), std::string::npos) << First;
    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_EQ(Db->TotalObjectsInDb(), N[2]);
    EXPECT_EQ(ReadName(*Db, N[2]), "r2");
  }
  for (const char* Ext : {".VDB", ".VIL", ".VIX", ".log"}) Remove(Ext);
  OpenDb(Sharevault::DbCreate).reset();
  {
    SCOPED_TRACE("a length word below 16: taken as damage, the walk goes on");
    const std::vector<std::int32_t> N = MakeRecords(3);
    PatchWord(".VDB", OnDisk(N[1]).FileOffset - 8, 8);
    Remove(".VIX");
    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_EQ(ReadName(*Db, N[0]), "r0");
    EXPECT_EQ(ReadName(*Db, N[2]), "r2");
    EXPECT_NE(LogText().find("Recovering Zero Flag at"), std::string::npos);
  }
}

// A database object that asks for a second rebuild while its own runs.
class TReentrantDb : public TKVMultiUserDBObjectFile {
 public:
  void LogAMessage(const AnsiString& Strg) override {
    TKVMultiUserDBObjectFile::LogAMessage(Strg);
    if (Strg == AnsiString("Entry RecoverIndexs") && Inner.empty()) {
      Inner = MessageOf([this] { RecoverIndexs(); });
    }
  }
  std::string Inner;
};

// A database object whose log fails once, at the line that starts with FailAt.
class TFailingDb : public TKVMultiUserDBObjectFile {
 public:
  void LogAMessage(const AnsiString& Strg) override {
    TKVMultiUserDBObjectFile::LogAMessage(Strg);
    if (!FailAt.empty() && S(Strg).rfind(FailAt, 0) == 0) {
      FailAt.clear();
      throw Platform::Exception("disk gone");
    }
  }
  std::string FailAt;
};

TEST_F(IndexRecoveryTest, ASecondRebuildWhileOneRunsIsRefused) {
  MakeRecords(1);
  Remove(".VIX");
  TReentrantDb Db;
  Db.Open(AnsiString(Base().c_str()), DbOpenReadWrite);
  EXPECT_EQ(Db.Inner, "Re entrant RecoverIndexs");
  EXPECT_TRUE(Exists(".VIX"));
}

// A copy of only the data file and the lock file (a backup without its indexes) opens under
// its own name with its prime index rebuilt.
TEST_F(IndexRecoveryTest, ABackupOfDataAndLockFileOpensWithItsIndexRebuilt) {
  const std::vector<std::int32_t> N = MakeRecords(3);
  PlatformTesting::WriteFileBytes(Base("copy") + ".VDB", FileBytes(".VDB"));
  PlatformTesting::WriteFileBytes(Base("copy") + ".VIL", FileBytes(".VIL"));
  auto Db = OpenDb(DbOpenReadWrite, "copy");
  for (int I = 0; I < 3; ++I)
    EXPECT_EQ(ReadName(*Db, N[static_cast<std::size_t>(I)]), "r" + std::to_string(I));
  // Every record as it was, but for the control object's stamp: the copy's opens wrote its
  // holding again.
  const std::string Rebuilt = PlatformTesting::ReadFileBytes(Base("copy") + ".VIX");
  const std::string Original = FileBytes(".VIX");
  EXPECT_EQ(Rebuilt.substr(0, 32), Original.substr(0, 32));
  EXPECT_EQ(Rebuilt.substr(40), Original.substr(40));
}

// The rebuild's refusals and failures, each with its text.
TEST_F(IndexRecoveryTest, RebuildRefusalsAndFailures) {
  const std::vector<std::int32_t> N = MakeRecords(2);
  {
    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_EQ(MessageOf([&] { Db->RecoverIndexs(); }),
              "Cannot Recover Index if Primary Index File Exists");
    Remove(".VIX");  // gone from the folder, still open here
    EXPECT_EQ(MessageOf([&] { Db->RecoverIndexs(); }),
              "Cannot Recover Index if Primary Index File is open");
  }
  {
    SCOPED_TRACE("a failure inside the rebuild: the new prime index goes, .vbx stays");
    PlatformTesting::WriteFileBytes(Path(".vbx"), "saved");
    TFailingDb Db;
    Db.FailAt = "Recovering Index >>";
    EXPECT_EQ(MessageOf([&] { Db.Open(AnsiString(Base().c_str()), DbOpenReadWrite); }),
              "There were errors in recovered indexs::UnResolved Exception in "
              "RecoverIndexs::disk gone\r\n");
    EXPECT_FALSE(Exists(".VIX"));
    EXPECT_EQ(FileBytes(".vbx"), "saved");
    EXPECT_NE(LogText().find("Index Files Trashed"), std::string::npos);
  }
  {
    SCOPED_TRACE(
        "no register list to read the objects with, and no control object to take one from: "
        "logged, the open goes on");
    {
      auto Db = OpenDb(DbOpenReadWrite);
      ASSERT_TRUE(Db->DeleteObject(1));
    }
    Remove(".VIX");
    PlatformTesting::WriteFileBytes(Path(".VIL"), LockFileImage({}));
    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_NE(LogText().find("There were errors in recovered indexs::\r\n  Had Exception in "
                             "Building Indexs Check Log"),
              std::string::npos);
    // The objects keep their numbers; the open stores a new control object after them.
    EXPECT_EQ(Db->TotalObjectsInDb(), N[1] + 1);
  }
}

// The repair of a bad zero flag met while looking for an object's block, where the block before
// the damage belongs to an object whose own record points at another object's block: that
// object is not read from inside the repair (reading it would start the same repair on its
// record, which meets the same damage, and so on without end). The block before the damage is
// stretched over it once, and both objects read. An object the process holds is named.
TEST_F(IndexRecoveryTest, TheRepairDoesNotReadTheObjectBeforeTheDamage) {
  for (bool Held : {false, true}) {
    SCOPED_TRACE(Held ? "the object before the damage held" : "nothing held");
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".log"}) Remove(Ext);
    OpenDb(Sharevault::DbCreate).reset();
    const std::vector<std::int32_t> N = MakeRecords(4);
    const std::int64_t A = OnDisk(N[0]).FileOffset;
    const std::int64_t B = OnDisk(N[1]).FileOffset;
    const std::int64_t C = OnDisk(N[2]).FileOffset;
    const std::int64_t D = OnDisk(N[3]).FileOffset;
    ASSERT_TRUE(A < B && B < C && C < D);
    auto Db = OpenDb(DbOpenReadWrite);
    if (Held) {
      ASSERT_EQ(ReadName(*Db, N[1]), "r1");
    }
    // Garbage over the third block's head; the second and fourth records name the first
    // object's block.
    for (std::int64_t At = C - 16; At < C; At += 4) PatchWord(".VDB", At, 0x55555555);
    for (std::int32_t Misplaced : {N[1], N[3]}) {
      PatchWord(".VIX", 24 * Misplaced, static_cast<std::uint32_t>(A));
      PatchWord(".VIX", 24 * Misplaced + 4, 0);
    }
    EXPECT_EQ(ReadName(*Db, N[3]), "r3");
    EXPECT_EQ(OnDisk(N[3]).FileOffset, D);
    // The second block now reaches up to the fourth.
    EXPECT_EQ(DataWord(B - 8), static_cast<std::uint32_t>(D - B));
    EXPECT_EQ(ReadName(*Db, N[1]), "r1");
    if (!Held) {
      EXPECT_EQ(OnDisk(N[1]).FileOffset, B);
    }
    const std::string Log = LogText();
    EXPECT_NE(Log.find(Held ? "Previous object is TTestRecordat Index::" + std::to_string(N[1])
                            : "Previous object not read for Index::" + std::to_string(N[1])),
              std::string::npos)
        << Log;
    const std::string Repair = "Recovering Zero Flag at " + std::to_string(C - 12);
    ASSERT_NE(Log.find(Repair), std::string::npos);
    EXPECT_EQ(Log.find(Repair, Log.find(Repair) + 1), std::string::npos) << Log;
  }
}

// A record that points at another object's block where the blocks need repair themselves.
TEST_F(IndexRecoveryTest, AMisplacedRecordAmongDamagedBlocks) {
  {
    SCOPED_TRACE("a second block of the object: the larger is kept in the reader's index object");
    const std::vector<std::int32_t> N = MakeRecords(3);
    const std::int64_t Old = OnDisk(N[0]).FileOffset;
    {
      auto Db = OpenDb(DbOpenReadWrite);
      TTestRecord* Record = ReadRecord(*Db, N[0]);
      Record->Name = AnsiString(std::string(200, 'x').c_str());
      ASSERT_TRUE(Db->WriteIndexedObject(Record));
    }
    const std::int64_t New = OnDisk(N[0]).FileOffset;
    PatchWord(".VDB", Old - 4, static_cast<std::uint32_t>(N[0]));
    PatchWord(".VIX", 24 * N[0], static_cast<std::uint32_t>(OnDisk(N[2]).FileOffset));
    PatchWord(".VIX", 24 * N[0] + 4, 0);
    auto Db = OpenDb(DbOpenReadWrite);
    Sharevault::TKVIndexObject* Index = Db->IndexObjByRefNo(N[0]);
    EXPECT_EQ(ReadName(*Db, N[0]), std::string(200, 'x'));
    EXPECT_EQ(Db->IndexObjByRefNo(N[0]), Index);
    EXPECT_EQ(OnDisk(N[0]).FileOffset, New);
    EXPECT_EQ(DataWord(Old - 4), 0u);
    EXPECT_NE(LogText().find("Extra Objects Found::" + std::to_string(N[0])), std::string::npos);
  }
  for (const char* Ext : {".VDB", ".VIL", ".VIX", ".log"}) Remove(Ext);
  OpenDb(Sharevault::DbCreate).reset();
  {
    SCOPED_TRACE("the first block damaged: nothing before it to repair it with");
    const std::vector<std::int32_t> N = MakeRecords(3);
    PatchWord(".VIX", 24 * N[1], static_cast<std::uint32_t>(OnDisk(N[2]).FileOffset));
    PatchWord(".VDB", 12, 0x12345678);
    auto Db = OpenDb(DbOpenReadWrite);
    const std::string Message = MessageOf([&] { Db->ReadFileObjectByIndex(N[1]); });
    EXPECT_NE(Message.find("RecoverIndexRecordAndObjStream Find ::need to RecoverFromBadZeroFlag "
                           "at first Index"),
              std::string::npos)
        << Message;
  }
}

}  // namespace
}  // namespace SharevaultTesting
