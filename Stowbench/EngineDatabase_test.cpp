// The reader on databases the engine made, sound and damaged by byte patches.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Stowbench/Fixture/StowbenchFixture.h"
#include "Stowbench/StowbenchTestSupport.h"

namespace StowbenchTesting {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::WriteFileBytes;

// Objects in three block sizes (30, 100 and 300-byte payloads); both of the 100-byte size deleted.
const std::vector<std::size_t> Sizes = {10, 50, 200, 20, 80, 250};
// These are positions in Sizes, not object numbers. The control object takes number 1, so position
// 1 (50 bytes) is object 3 and position 4 (80 bytes) is object 6.
const std::vector<std::size_t> DeletedAt = {1, 4};

class EngineDatabaseTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTesting::SharevaultTest::SetUp();
    StowbenchFixture::RegisterFixtureClasses();
  }
  Stowbench::TStowbenchReader Reader() const {
    return Stowbench::TStowbenchReader(Bytewell::AnsiString(Base().c_str()));
  }
  // Reads the index file afresh and decodes the 24-byte record at 24 * ObjectNo, so object 4's
  // record starts at byte 96. The expected offsets thus come from the engine's index, not from the
  // reader under test.
  std::int64_t OffsetOf(std::int32_t ObjectNo) const {
    const std::string Index = ReadFileBytes(Base() + ".VIX");
    return Sharevault::DecodeRObjRef(reinterpret_cast<const std::uint8_t*>(Index.data()) +
                                     24 * ObjectNo)
        .FileOffset;
  }
};

TEST_F(EngineDatabaseTest, EveryObjectIsListedAtItsRecordsOffsetAndCountedBySize) {
  const auto Objects = StowbenchFixture::MakeDatabase(Base(), Sizes, DeletedAt);
  TKeys Keys;
  for (int I = 0; I < 40000; ++I) Keys.emplace_back("k" + std::to_string(100000 + I), 1 + I % 6);
  WriteFileBytes(Base() + ".VX0", SecIndex(Keys));
  // The explicit length 4 keeps the zero bytes, at which a plain literal would end; the listing
  // drops them and shows "ZY".
  WriteFileBytes(Base() + ".VX1", SecIndex({{"a:b", 1}, {std::string("Z\0Y\0", 4), 3}}));
  auto R = Reader();
  R.LoadAll();

  std::map<std::int32_t, std::string> Listed;
  int DeletedLines = 0;
  for (const std::string& Line : U8(R.DataLines())) {
    const std::size_t Idx = Line.find(" Idx ");
    // Counted before the Idx test, so a deleted block's line counts even when it has no Idx part.
    if (Line.find(" Deleted ") != std::string::npos) ++DeletedLines;
    if (Idx == std::string::npos) continue;
    const int N = std::stoi(Line.substr(Idx + 5));
    EXPECT_EQ(std::stoll(Line.substr(0, Idx)), OffsetOf(N)) << Line;
    Listed[N] = Line.substr(Line.find("::") + 2);
  }
  EXPECT_EQ(DeletedLines, 2);
  for (const StowbenchFixture::TFixtureObject& Object : Objects) {
    // Skipping deleted objects also keeps Listed[...] from inserting empty entries for them, which
    // would upset the size check below.
    if (Object.Deleted) continue;
    EXPECT_EQ(Listed[Object.ObjectNo], Object.ClassName + " :: Version =21900");
  }
  // Object 1 is the control object every database stores, in a block of 300.
  EXPECT_EQ(Listed[1], "TRemDbControlObj :: Version =21900");
  EXPECT_EQ(Listed.size(), 5u);
  using Row = Stowbench::TSizeGroupRow;
  // Each block is 16 bytes larger than its payload size. The 316 group holds the control object
  // and the 200 and 250-byte streams, 46 the 10 and 20-byte ones, 116 the two deleted ones; the
  // row of size 0 is the total.
  EXPECT_EQ(R.AllocationTable(),
            (std::vector<Row>{{316, 3, 3, 0}, {46, 2, 2, 0}, {116, 2, 0, 2}, {0, 7, 5, 2}}));
  EXPECT_EQ(U8(R.DataLines().back()).rfind("All Done Last Loc=", 0), 0u);
  EXPECT_FALSE(R.ErrorLines());

  ASSERT_EQ(R.SecIndexTabs().size(), 2u);
  EXPECT_EQ(R.SecIndexTabs()[0].Lines.size(), 40000u);
  EXPECT_EQ(U8(R.SecIndexTabs()[1].Lines),
            (std::vector<std::string>{"a:b                        :: 1",
                                      "ZY                         :: 3"}));
  // A double-click on a key holding ":" shows that object.
  std::u16string Memo;
  for (const auto& Line : R.SecIndexTabs()[1].Lines) Memo += Line + u"\r\n";
  // Position 0 falls in the first line, so the pick must be "a:b" with object 1.
  const auto Pick = Stowbench::ParseSecIndexLine(Memo, 0);
  ASSERT_TRUE(Pick);
  EXPECT_EQ(U8(Pick->Key), "a:b");
  const auto View = R.ShowObjectText(Pick->Key, Pick->ObjectNo);
  ASSERT_TRUE(View);
  EXPECT_EQ(U8(View->Labels[2]), "Location " + std::to_string(OffsetOf(1)));
  const auto ById = R.ShowObjectById(4);
  ASSERT_TRUE(ById);
  EXPECT_EQ(ById->Location, OffsetOf(4));
  EXPECT_EQ(ById->Allocation, 316u);
}

TEST_F(EngineDatabaseTest, DamagedCopiesAreListedPastTheDamage) {
  const auto Objects = StowbenchFixture::MakeDatabase(Base(), Sizes, {});
  const std::string Sound = ReadFileBytes(Base() + ".VDB");
  const std::int64_t Third = OffsetOf(3);
  const std::int64_t Fourth = OffsetOf(4);
  // Bytes overwrites the data file from At, 12 bytes before the object's recorded offset, where
  // the 4-byte zero flag and then the 4-byte length stand. A flag of 7 is reported, yet object 3
  // stays listed. Eight zero bytes leave the flag at 0 but wipe the length, so object 4 drops out
  // and the scan must still reach object 5.
  const struct {
    const char* Name;
    std::int64_t At;
    std::string Bytes;
    std::string Line;
    std::vector<int> Listed;
  } Cases[] = {
      {"zero flag of the third block",
       Third - 12,
       LE(7, 4),
       " Non Zero Error at Loc=" + std::to_string(Third - 12) + " ZeroFlg=7",
       {1, 2, 3, 4, 5, 6, 7}},
      {"zero flag and length of the fourth block",
       Fourth - 12,
       LE(0, 8),
       " Bad Allocation Error at Loc=" + std::to_string(Fourth - 12) + " ZeroFlg=0",
       {1, 2, 3, 5, 6, 7}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::string Damaged = Sound;
    // As many bytes are put in as taken out, so later blocks keep the offsets their index records
    // hold.
    Damaged.replace(static_cast<std::size_t>(Case.At), Case.Bytes.size(), Case.Bytes);
    WriteFileBytes(Base() + ".VDB", Damaged);
    auto R = Reader();
    R.ScanDataFile();
    std::vector<int> Listed;
    bool Seen = false;
    for (const std::string& Line : U8(R.DataLines())) {
      if (Line.rfind(Case.Line, 0) == 0) Seen = true;
      const std::size_t Idx = Line.find(" Idx ");
      if (Idx != std::string::npos) Listed.push_back(std::stoi(Line.substr(Idx + 5)));
    }
    EXPECT_TRUE(Seen);
    EXPECT_EQ(Listed, Case.Listed);
  }
}

}  // namespace
}  // namespace StowbenchTesting
