// The views of one record: by its prime-index line, by object number and by data offset.

#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sharevault/SharevaultTestSupport.h"
#include "Stowbench/StowbenchTestSupport.h"
#include "Stowbench/StowbenchTexts.h"
#include "Textloom/ByteRenderings.h"

namespace StowbenchTesting {
namespace {

using Lines = std::vector<std::string>;
using Sharevault::RObjRef;
using SharevaultTesting::MessageOf;

RObjRef At(std::int64_t Offset) {
  RObjRef Record;
  Record.FileOffset = Offset;
  Record.LastWrite = SampleDate();
  return Record;
}

class ObjectViewsTest : public StowbenchTest {
 protected:
  // Record 0 points beyond the data file, so that every later line sits one below its number;
  // 1 and 2 at their blocks, 3 to 12 at the free block, 13 deleted.
  void WriteIndex() const {
    // Fourteen records, numbered 0 to 13, so 14 is the first number the index does not hold.
    std::vector<RObjRef> Records = {At(5000), At(24), At(70)};
    for (int I = 3; I <= 12; ++I) Records.push_back(At(186));
    Records.push_back(At(0));
    Write(".VIX", PrimeIndex(Records));
  }
  std::string File() const { return PlatformTesting::ReadFileBytes(Base() + ".VDB"); }
  // Count bytes from From, filled up with zeros past the file's end, as a record view reads there.
  // The size check is needed because substr throws for a start beyond the end.
  static std::string Piece(const std::string& File, std::size_t From, std::size_t Count) {
    std::string Bytes = From < File.size() ? File.substr(From, Count) : "";
    Bytes.resize(Count, '\0');
    return Bytes;
  }
};

TEST_F(ObjectViewsTest, ObjectTextFindsItsLineAlsoBelowLinesBeyondTheFileEnd) {
  WriteSample();
  WriteIndex();
  auto R = Reader();
  R.LoadAll();
  // Checks the shift the test rests on: place 1 holds the extra line, so the direct look-up for
  // object 1 fails and ShowObjectText has to search the lines from the end.
  ASSERT_EQ(U8(R.IndexLines()[1]).substr(0, 23), "Beyond File End Offset=");

  const auto View = R.ShowObjectText(u"alpha", 1);
  ASSERT_TRUE(View);
  EXPECT_EQ(U8(View->Title), "Object Data alpha");
  EXPECT_EQ(U8(View->Labels), (Lines{"alpha", "Allocation::46", "Location 24",
                                     "Object Type=0::TAlpha", "Index::1", "Version::7"}));
  // The rest of the block and the next block's header.
  const Bytewell::AnsiString Data(std::string_view(Piece(File(), 28, 42)));
  // The data starts at 28, after the class number and version at 24. Its length is the allocation
  // less 4, 46 - 4 = 42, so it ends at 70: past the block's end at 54 and through the 16 header
  // bytes of the next block.
  EXPECT_EQ(U8(View->Text), Textloom::BytesAsReadableText(Data).ToStdString() + "\r\n\r\n" +
                                Textloom::BytesAsDottedHex(Data).ToStdString());

  // Object 12's line is found by its whole number, not by the line of 1 or of 120.
  const auto Twelve = R.ShowObjectText(u"k", 12);
  ASSERT_TRUE(Twelve);
  EXPECT_EQ(U8(Twelve->Labels[2]), "Location 186");
  // This view names class number 0 from the register list even for a free block;
  // ShowObjectAtLocation calls the same block Space, because its object number is 0.
  EXPECT_EQ(U8(Twelve->Labels[3]), "Object Type=0::TAlpha");

  // A deleted record has no data to show; a number without a line raises.
  EXPECT_FALSE(R.ShowObjectText(u"gone", 13));
  EXPECT_EQ(MessageOf([&] { R.ShowObjectText(u"x", 99); }), "Index 99 Not Found in INDEX list");
}

TEST_F(ObjectViewsTest, ObjectTextNamesTheClassAsTheRegisterListAllows) {
  // The view checks for a missing list first, then for FFFF, then for the list's size. FFFF also
  // lies beyond the list's end, so with the last two checks swapped it would show as Bad
  // Reference.
  const struct {
    const char* Name;
    bool List;
    std::uint16_t ClassNo;
    const char* Label;
  } Cases[] = {
      {"no list", false, 1, "Object Type=1::No List"},
      {"no class", true, 0xFFFF, "Object Type=65535::NullObjectFlag"},
      {"beyond the list", true, 9, "Object Type=9::Bad Reference"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Write(".VDB", DataFileHeader() + SampleBlock1() + Block(100, 2, Case.ClassNo, 7));
    if (Case.List) {
      Write(".VIL", RegisterList({"TAlpha", "TBeta"}));
    } else {
      // The cases share one folder, so a list left by another case must not be found here. The
      // result is ignored, since there may be no file to remove.
      std::remove((Base() + ".VIL").c_str());
    }
    // The empty record 0 keeps records 1 and 2 at the places their object numbers call for.
    Write(".VIX", PrimeIndex({RObjRef{}, At(24), At(70)}));
    auto R = Reader();
    R.LoadAll();
    const auto View = R.ShowObjectText(u"t", 2);
    ASSERT_TRUE(View);
    EXPECT_EQ(U8(View->Labels[3]), Case.Label);
  }
}

TEST_F(ObjectViewsTest, ByIdAndByLocationReadTheBlockAroundTheOffset) {
  WriteSample();
  WriteIndex();
  auto R = Reader();
  R.LoadAll();
  const auto Two = R.ShowObjectById(2);
  ASSERT_TRUE(Two);
  EXPECT_EQ(Two->Location, 70);
  EXPECT_EQ(Two->Allocation, 116u);
  EXPECT_EQ(Two->ObjectIndex, 2);
  EXPECT_EQ(Two->Version, 7);
  EXPECT_EQ(U8(Two->ClassText), "TBeta::Ref=0001");
  // The data starts at 74, after the class number and version at 70, and is 116 - 8 = 108 bytes
  // long. It ends at 182, so it takes in 12 bytes of the next block's header, four fewer than
  // ShowObjectText would.
  EXPECT_EQ(Two->Data.ToStdString(), Piece(File(), 74, 108));
  ASSERT_TRUE(Two->Record);
  EXPECT_EQ(Two->Record->FileOffset, 70);

  const auto Free = R.ShowObjectAtLocation(std::nullopt, 186);
  ASSERT_TRUE(Free);
  EXPECT_FALSE(Free->Record);
  EXPECT_EQ(U8(Free->ClassText), "Space::Ref=0000");

  // Location 0 means the record's own offset; with no record there is nothing to show and nothing
  // is raised.
  EXPECT_FALSE(R.ShowObjectAtLocation(std::nullopt, 0));
  // The first payload can start at 24, after the 8-byte file header and a 16-byte block header, so
  // 23 is refused. Object 13 is in the index, but its offset is 0: the location stays 0 and is
  // refused as too early.
  const struct {
    std::function<void()> Action;
    const char* Message;
  } Refusals[] = {
      {[&] { R.ShowObjectById(14); }, "Object No 14 is not in current index file"},
      {[&] { R.ShowObjectById(-1); }, "Object No -1 is not in current index file"},
      {[&] { R.ShowObjectAtLocation(std::nullopt, 201); }, "Location 201 is beyond file end"},
      {[&] { R.ShowObjectAtLocation(std::nullopt, 23); }, "Location 23 is too early in file"},
      {[&] { R.ShowObjectById(13); }, "Location 0 is too early in file"},
  };
  for (const auto& Refusal : Refusals) EXPECT_EQ(MessageOf(Refusal.Action), Refusal.Message);
  // A missing data file gives no result instead of an exception.
  EXPECT_FALSE(Reader("none").ShowObjectAtLocation(std::nullopt, 70));
}

TEST_F(ObjectViewsTest, ByLocationAnchorsAtTheMarkerAndSearchesWithoutOne) {
  Write(".VIL", RegisterList({"TAlpha", "TBeta"}));
  const std::string B2 = SampleBlock2();
  // Block 2 starts at 54 and its payload at 70. With the marker damaged the search reads words
  // from 70 - 28 = 42: the filler at 42, 46 and 50, the wrong marker at 54, then the zero flag at
  // 58. The length and object number follow at 62 and 66. The filler must hold no zero word, or
  // the search would stop early.
  const struct {
    const char* Name;
    std::string File;
  } Cases[] = {
      // The previous block's payload ends in zeros: a search from 28 bytes back would take
      // them for the zero flag.
      {"marker in place", DataFileHeader() + SampleBlock1() + B2 + SampleBlock3()},
      {"marker damaged", DataFileHeader() + Block(30, 1, 0, 7, std::string(26, 'A')) +
                             "\x78\x56\x34\x12" + B2.substr(4) + SampleBlock3()},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Write(".VDB", Case.File);
    auto R = Reader();
    // No prime index is written here, and finding a block by its location needs none.
    R.ScanDataFile();
    const auto Found = R.ShowObjectAtLocation(std::nullopt, 70);
    ASSERT_TRUE(Found);
    EXPECT_EQ(Found->Location, 70);
    EXPECT_EQ(Found->Allocation, 116u);
    EXPECT_EQ(Found->ObjectIndex, 2);
  }
}

TEST_F(ObjectViewsTest, AHugeLengthWordReadsOnlyWhatTheFileHolds) {
  WriteSample();
  const std::string B2 = SampleBlock2();
  // Keeps block 2's marker and zero flag (8 bytes), replaces the length word after them, and goes
  // on with the object number at byte 12.
  Write(".VDB", DataFileHeader() + SampleBlock1() + B2.substr(0, 8) + LE(0xFFFFFFFF, 4) +
                    B2.substr(12) + SampleBlock3());
  Write(".VIX", PrimeIndex({RObjRef{}, At(24), At(70)}));
  auto R = Reader();
  R.LoadAll();
  const auto Found = R.ShowObjectAtLocation(std::nullopt, 70);
  ASSERT_TRUE(Found);
  EXPECT_EQ(Found->Allocation, 0xFFFFFFFFu);
  // The length asked for, 4294967295 - 8, is more than the file's rest plus a 16-byte header, so
  // the view is cut to the bytes from 74 to the file's end, with no zeros added.
  EXPECT_EQ(Found->Data.ToStdString(), File().substr(74));
  const auto View = R.ShowObjectText(u"t", 2);
  ASSERT_TRUE(View);
  EXPECT_EQ(U8(View->Labels[1]), "Allocation::4294967295");
  const Bytewell::AnsiString Rest(std::string_view(File().substr(74)));
  EXPECT_EQ(U8(View->Text), Textloom::BytesAsReadableText(Rest).ToStdString() + "\r\n\r\n" +
                                Textloom::BytesAsDottedHex(Rest).ToStdString());
}

TEST(StowbenchTexts, DatesHexAndTheBackupName) {
  using Stowbench::LockDateText;
  using Stowbench::RecordDateText;
  EXPECT_EQ(U8(RecordDateText(SampleDate())), "05 Mar 24 14:03:09");
  EXPECT_EQ(U8(LockDateText(SampleDate())), "05/03/2024 14:03:09");
  // Day 0 of a TDateTime is 30 December 1899, and this form shows two digits of the year.
  EXPECT_EQ(U8(RecordDateText(0)), "30 Dec 99 00:00:00");
  // The fraction is the part of the day gone by: 0.75 is 18:00.
  EXPECT_EQ(U8(RecordDateText(Platform::EncodeDate(2031, 12, 1) + 0.75)), "01 Dec 31 18:00:00");
  EXPECT_EQ(U8(LockDateText(std::numeric_limits<double>::quiet_NaN())), "Invalid Date");
  EXPECT_EQ(U8(RecordDateText(1e300)), "Invalid Date");
  EXPECT_EQ(U8(Stowbench::HexWord(0xAB, 4)), "00AB");
  EXPECT_EQ(U8(Stowbench::HexWord(0xAAAAAAAA)), "AAAAAAAA");
  const Platform::TDateTime Stamp =
      Platform::EncodeDate(2024, 3, 5) + Platform::EncodeTime(14, 3, 59, 0);
  // The folder is dropped and the extension written in lower case. The stamp ends at the minute,
  // so 14:03:59 gives 1403 and is not rounded up.
  EXPECT_EQ(U8(Stowbench::BackupFileName(u"/data/Stock.VDB", Stamp)),
            "Stock-Backup-202403051403.vdb");
  // The name is cut at its first dot, so my.stock leaves my.
  EXPECT_EQ(U8(Stowbench::BackupFileName(u"/data/my.stock.vdb", Stamp)),
            "my-Backup-202403051403.vdb");
}

}  // namespace
}  // namespace StowbenchTesting
