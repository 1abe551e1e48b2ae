// The prime-index list, the lock tabs, and the register list read beside running database
// processes.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Stowbench/StowbenchTestSupport.h"

namespace StowbenchTesting {
namespace {

using Lines = std::vector<std::string>;
using Sharevault::RObjRef;

RObjRef Rec(std::int64_t Offset, std::uint32_t LockID = 0, std::uint16_t Status = 0) {
  RObjRef Record;
  Record.FileOffset = Offset;
  Record.LastWrite = SampleDate();
  Record.Status = Status;
  Record.LockID = LockID;
  return Record;
}

class PrimeIndexListingTest : public StowbenchTest {};

TEST_F(PrimeIndexListingTest, OneLinePerRecordWithLocksAndOffsetsBeyondTheDataFile) {
  WriteSample();
  // Objects 1 and 2 at their blocks; 3 deleted; 4 beyond the data file; 5 and 6 locked by two
  // holders; a stray half record at the end is no record.
  Write(".VIX", PrimeIndex({RObjRef{}, Rec(24), Rec(70, 0, 3), Rec(0, 0, 0xFFFF), Rec(5000),
                            Rec(186, 77), Rec(24, 1234567, 9)}) +
                    std::string(10, '\x01'));
  auto R = Reader();
  R.ScanDataFile();
  R.LoadPrimeIndex();
  // The tabs are built from the lock lists that LoadPrimeIndex fills, so this call comes after it.
  R.ShowLockTabs();
  EXPECT_EQ(U8(R.IndexLines()),
            (Lines{"0 0        Date=30 Dec 99 00:00:00", "1 24        Date=05 Mar 24 14:03:09",
                   "2 70        Date=05 Mar 24 14:03:09", "3 0        Date=05 Mar 24 14:03:09",
                   "4 5000        Date=05 Mar 24 14:03:09",
                   "Beyond File End Offset=5000File End=216      Date=05 Mar 24 14:03:09",
                   "5*186 (77)Locked      Date=05 Mar 24 14:03:09",
                   "6*24 (1234567)Locked      Date=05 Mar 24 14:03:09"}));
  // Seven records give eight lines because record 4 adds a line for lying beyond the file end.
  // Offsets 24, 70, 5000, 186 and 24 count as used; the two zero offsets, of records 0 and 3,
  // count as released.
  EXPECT_EQ(U8(R.PrimeIndexLabel()), "PrimeIndex (8) Used (5) Released (2)");
  // Only the two records with a nonzero LockID produce tabs.
  ASSERT_EQ(R.LockTabs().size(), 2u);
  // Tabs in the order of the lock ids' texts.
  EXPECT_EQ(U8(R.LockTabs()[0].Caption), "Lock 1234567");
  EXPECT_EQ(U8(R.LockTabs()[0].Lines),
            Lines{"Index:6 OffSet = 24, Status = 9 @05/03/2024 14:03:09"});
  EXPECT_EQ(U8(R.LockTabs()[1].Caption), "Lock 77");
  EXPECT_EQ(U8(R.LockTabs()[1].Lines),
            Lines{"Index:5 OffSet = 186, Status = 0 @05/03/2024 14:03:09"});
}

TEST_F(PrimeIndexListingTest, EachIdxLineSitsAtItsRecordsOffsetAndTheProgressIsReported) {
  WriteSample();
  Write(".VIX", PrimeIndex({RObjRef{}, Rec(24), Rec(70)}));
  auto R = Reader();
  // Starts at a total that no listing can report, so a callback that never runs fails the check
  // below.
  std::int64_t LastTotal = -1;
  R.SetProgress([&LastTotal](std::int64_t, std::int64_t Total) { LastTotal = Total; });
  R.LoadAll();
  // The last total reported is the record count of the prime index, here three records read in a
  // single run.
  EXPECT_EQ(LastTotal, 3);
  const std::string Index = PlatformTesting::ReadFileBytes(Base() + ".VIX");
  for (const std::string& Line : U8(R.DataLines())) {
    const std::size_t Idx = Line.find(" Idx ");
    if (Idx == std::string::npos) continue;
    // Skips the five characters of " Idx "; stoi then stops at the first character that is no
    // digit.
    const int N = std::stoi(Line.substr(Idx + 5));
    const RObjRef Record =
        Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Index.data()) + 24 * N);
    // The line begins with its offset in the data file, which must equal the offset stored in
    // record N, found at byte 24 * N of the index.
    EXPECT_EQ(std::stoll(Line.substr(0, Idx)), Record.FileOffset) << Line;
  }
}

TEST_F(PrimeIndexListingTest, MalformedRegisterListEndsTheScanWithItsText) {
  // Each expected line quotes the number found where a marker should be: 11 at the start, 7 at the
  // end. The third case claims far more bytes than the two that follow, and the number reported is
  // 0.
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Line;
  } Cases[] = {
      {"start marker", LE(11, 2) + LE(0, 4) + LE(11114, 2),
       "Exception::Mis Constructed Ansistring Start Reg No= 11"},
      {"end marker", LE(11113, 2) + LE(1, 4) + LE(1, 4) + "A" + LE(7, 2),
       "Exception::Mis Constructed Ansistring End Reg No= 7"},
      {"count beyond the file", LE(11113, 2) + LE(0x7FFFFFFF, 4) + LE(0x7FFFFFF0, 4) + "AB",
       "Exception::Mis Constructed Ansistring End Reg No= 0"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    WriteSample();
    Write(".VIL", Case.Bytes);
    auto R = Reader();
    R.ScanDataFile();
    // The error text is the only line, so the register list is read before any data line is
    // listed, and the exception ends up as text instead of leaving ScanDataFile.
    EXPECT_EQ(U8(R.DataLines()), Lines{Case.Line});
  }
}

// Works on a database made by the engine itself, with three allocated indexes whose objects are
// never written. Their records therefore keep offset 0, as the lines expected below show.
class PrimeIndexProcessTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    auto Db = OpenDb(Sharevault::DbCreate);
    for (int I = 0; I < 3; ++I) {
      Sharevault::TKVMultiUserDbBaseObj Object(nullptr, nullptr);
      Db->AllocateNewIndex(&Object);
    }
  }
  Stowbench::TStowbenchReader Reader() const {
    return Stowbench::TStowbenchReader(Bytewell::AnsiString(Base().c_str()));
  }
};

TEST_F(PrimeIndexProcessTest, ARecordLockedByAnotherProcessGetsATabOfItsHolder) {
  PlatformTesting::TChildProcess Holder([this](PlatformTesting::TChildProcess& Self) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    // A failed lock makes the child return 1, which the parent sees in the final Wait.
    if (!Db->LockUnlockIndex(Db->IndexObjByRefNo(2), true, 0)) return 1;
    // Signals only once the lock is in place, then keeps it until the parent calls Release. The
    // parent therefore reads the index while record 2 is surely locked.
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Holder.WaitForSignal();
  const std::string Index = PlatformTesting::ReadFileBytes(Base() + ".VIX");
  // Byte 48 is the start of record 2, at 24 bytes a record. The holder's id is not known
  // beforehand, so it is taken from the file and used in the expected texts.
  const std::uint32_t Id =
      Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Index.data()) + 48).LockID;
  ASSERT_NE(Id, 0u);
  auto R = Reader();
  R.LoadAll();
  ASSERT_EQ(R.LockTabs().size(), 1u);
  EXPECT_EQ(U8(R.LockTabs()[0].Caption), "Lock " + std::to_string(Id));
  ASSERT_EQ(R.LockTabs()[0].Lines.size(), 1u);
  // The first 30 characters end just after the status, which leaves out the time of the lock, as
  // that differs from run to run.
  EXPECT_EQ(U8(R.LockTabs()[0].Lines[0]).substr(0, 30), "Index:2 OffSet = 0, Status = 0");
  const std::string Locked = "2*0 (" + std::to_string(Id) + ")Locked      Date=";
  EXPECT_EQ(U8(R.IndexLines()[2]).substr(0, Locked.size()), Locked);
  Holder.Release();
  EXPECT_EQ(Holder.Wait(), 0);
}

TEST_F(PrimeIndexProcessTest, TheRegisterLockHeldByAProcessEndsTheScan) {
  PlatformTesting::TChildProcess Holder([this](PlatformTesting::TChildProcess& Self) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    std::unique_ptr<Platform::TStream> Lock;
    // The stream handed back in Lock carries the register lock, so the child holds it until
    // BuildNewLockFile is given that stream.
    if (!Db->LoadRegisterList(Lock, true)) return 1;
    Self.Signal();
    Self.WaitForParent();
    Db->BuildNewLockFile(Lock);
    return 0;
  });
  Holder.WaitForSignal();
  auto R = Reader();
  R.ScanDataFile();
  ASSERT_EQ(R.DataLines().size(), 1u);
  const std::string Line = U8(R.DataLines()[0]);
  // Searching backwards from position 0 tests for a prefix; the path that follows in the message
  // varies.
  EXPECT_EQ(Line.rfind("Exception::Cannot open file \"", 0), 0u) << Line;
  EXPECT_NE(Line.find("being used by another process"), std::string::npos) << Line;
  Holder.Release();
  // Waiting for the child to end makes sure the lock is gone before the second reader tries to
  // take it.
  EXPECT_EQ(Holder.Wait(), 0);

  // Once the lock is given up the list reads.
  auto After = Reader();
  After.ScanDataFile();
  // A fresh reader has no list until its own open of the lock file succeeds, so a list here proves
  // that the lock could be taken.
  EXPECT_TRUE(After.RegisterList());
}

}  // namespace
}  // namespace StowbenchTesting
