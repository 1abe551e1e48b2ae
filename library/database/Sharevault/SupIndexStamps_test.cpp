// A list an index keeps in memory is taken as current while its file's stamp (file number,
// modification time, size) stands, once that stamp was settled when the list was read. On a
// file system of whole-second times, written by processes that may not set a file's time,
// another process's change within that second can leave the very same stamp: the list read
// within it is checked again at its next use, and the change is seen. Where a writer may set
// the time, it puts the time of each file it writes back to one the clock has passed: the
// next use takes the list from the stamp alone.

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileStamp.h"
#include "Platform/SystemCallCounter.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace SharevaultTesting {
namespace {

using PlatformTesting::TChildProcess;
using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

class SupIndexStampTest : public SupIndexTest {
 public:
  using SupIndexTest::IndexFile;
  using SupIndexTest::OpenKeyed;

 protected:
  void SetUp() override {
    SupIndexTest::SetUp();
    // For this process and the writers it starts.
    Platform::SimulateWholeSecondFileTimes(true);
  }
  void TearDown() override {
    Platform::SimulateWholeSecondFileTimes(false);
    SupIndexTest::TearDown();
  }
  static TEntries ListOf(TKeyedDb& Db) {
    return Entries(*Db.SecondaryIndexStringList(Sharevault::idx0, true));
  }
};

struct TStampWriters {
  const char* What;
  // Changes the key of object Number from Old to New (keys of one length) in other processes.
  std::function<void(const SupIndexStampTest&, std::int32_t Number, const std::string& Old,
                     const std::string& New)>
      Change;
};

// Test names show the writers by their name.
void PrintTo(const TStampWriters& Writers, std::ostream* Out) { *Out << Writers.What; }

class SupIndexStampWriters : public SupIndexStampTest,
                             public ::testing::WithParamInterface<TStampWriters> {};

bool ChangeKeyInProcess(TKeyedDb& Db, std::int32_t Number, const std::string& Key) {
  auto* Obj = dynamic_cast<TKeyedObj*>(Db.ReadFileObjectByIndex(Number));
  if (Obj == nullptr) return false;
  Obj->Key = AnsiString(Key.c_str());
  return Obj->SaveToDb();
}

const TStampWriters StampWriters[] = {
    // Another program's writer rewrites the file in place: one file number, one size.
    {"InPlace",
     [](const SupIndexStampTest& Test, std::int32_t Number, const std::string&,
        const std::string& New) {
       TChildProcess Child([&](TChildProcess&) {
         PlatformTesting::WriteFileBytes(Test.IndexFile(), IndexImage({{New, Number}}));
         return 0;
       });
       ASSERT_EQ(Child.Wait(), 0);
     }},
    // Two saves of the engine's, each putting a new file in place of the last: the file
    // system may give the second the first file's number again.
    {"TwoSaves",
     [](const SupIndexStampTest& Test, std::int32_t Number, const std::string& Old,
        const std::string& New) {
       for (const std::string& Key : {std::string(Old.size(), 'm'), New}) {
         TChildProcess Child([&](TChildProcess&) {
           auto Db = Test.OpenKeyed(Sharevault::DbOpenReadWrite);
           return ChangeKeyInProcess(*Db, Number, Key) ? 0 : 1;
         });
         ASSERT_EQ(Child.Wait(), 0);
       }
     }},
};

TEST_P(SupIndexStampWriters, AChangeWithinTheStampsSecondIsSeen) {
  std::int32_t Number = 0;
  {
    auto Db = OpenKeyed(Sharevault::DbCreate);
    Db->SecondIndex = false;
    Number = No(SaveKeyed(*Db, "key 0 old"));
  }
  auto Reader = OpenKeyed(Sharevault::DbOpenReadWrite);
  // A few rounds: one whose change falls in the second of the list read shows the fault where
  // the stamp is trusted; each round holds whatever the clock did.
  for (int Round = 1; Round <= 3; ++Round) {
    SCOPED_TRACE("round " + std::to_string(Round));
    const std::string Old = "key " + std::to_string(Round - 1) + " old";
    const std::string New = "key " + std::to_string(Round) + " old";
    ASSERT_EQ(ListOf(*Reader), (TEntries{{Old, Number}}));
    GetParam().Change(*this, Number, Old, New);
    EXPECT_EQ(ListOf(*Reader), (TEntries{{New, Number}}));
    EXPECT_EQ(OnDisk('0'), (TEntries{{New, Number}}));
  }
}

INSTANTIATE_TEST_SUITE_P(StampWriters, SupIndexStampWriters, ::testing::ValuesIn(StampWriters),
                         [](const ::testing::TestParamInfo<TStampWriters>& Info) {
                           return std::string(Info.param.What);
                         });

bool SettledNow(const std::string& File) {
  return Platform::StampSettled(Platform::FileStampOf(Platform::Utf8ToUnicode(File)));
}

// A save puts the time of the index file it writes back to one the clock has passed, as far
// as the time of the file before allows: the next save takes its list as current from the
// stamp alone and reads nothing of the file back. A writer that sets no time, rewriting the
// list in place at once, one size, is still seen.
TEST_F(SupIndexTest, ASavedIndexFileIsSettledAndTheNextSaveReadsNoListBack) {
  auto Db = OpenKeyed(Sharevault::DbCreate);
  Db->SecondIndex = false;
  TKeyedObj* Obj = SaveKeyed(*Db, "key 0");
  const std::int32_t Number = No(Obj);
  // The files' times then lie behind the clock: the first save may settle its stamp, and
  // each save after it does.
  const std::string Side = Dir.File(".db.VX0.new");
  for (int Wait = 0; Wait < 60000 && !(SettledNow(IndexFile()) && SettledNow(Side)); ++Wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int Save = 1; Save <= 4; ++Save) {
    SCOPED_TRACE("save " + std::to_string(Save));
    Obj->Key = AnsiString(("key " + std::to_string(Save)).c_str());
    const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
    ASSERT_TRUE(Obj->SaveToDb());
    const Platform::TSystemCallCounts Calls = Platform::SystemCallCounts() - Before;
    EXPECT_TRUE(SettledNow(IndexFile()));
    // Where the file's stamp was not yet settled when a save took it (a machine busy enough
    // to hold the process within the clock's ticks), the next save reads the list back once
    // to compare; never the list and the file both, as a save did before stamps were settled.
    if (Save > 1) {
      EXPECT_LE(Calls[Platform::TSystemCall::Read], 1u);
    }
  }
  EXPECT_EQ(OnDisk('0'), (TEntries{{"key 4", Number}}));
  TChildProcess Child([&](TChildProcess&) {
    Platform::SimulateWholeSecondFileTimes(true);
    PlatformTesting::WriteFileBytes(IndexFile(), IndexImage({{"key 5", Number}}));
    return 0;
  });
  ASSERT_EQ(Child.Wait(), 0);
  EXPECT_EQ(Entries(*Db->SecondaryIndexStringList(Sharevault::idx0, true)),
            (TEntries{{"key 5", Number}}));
}

}  // namespace
}  // namespace SharevaultTesting
