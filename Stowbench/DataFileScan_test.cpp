// The raw scan of the data file: the lines of sound and damaged files, the "Errors" tab, the
// allocation statistics.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Stowbench/StowbenchTestSupport.h"
#include "Textloom/ByteRenderings.h"

namespace StowbenchTesting {
namespace {

using Lines = std::vector<std::string>;

const std::string CrLf = "\r\n";

class DataFileScanTest : public StowbenchTest {};

// DataFile is the whole content of the data file, and Expected is every line the scan should
// produce for it, in order.
struct TScanCase {
  const char* Name;
  std::string DataFile;
  Lines Expected;
};

// The locations follow from the block lengths. The header takes 8 bytes and the first marker 4, so
// the first class word is at 24; lengths of 46 and 116 put the next two at 70 and 186. "File End"
// is the file's size less 16, or the size itself for the 12-byte file.
TEST_F(DataFileScanTest, ListsEveryRecordOrSaysWhereItLostTrack) {
  const std::string Head = DataFileHeader() + SampleBlock1();
  const std::string B2 = SampleBlock2();
  const std::string B3 = SampleBlock3();
  // Puts 5 in place of the zero flag and leaves the marker before it and the length after it
  // intact, so the scan can carry on from the same block.
  const std::string FlaggedB2 = B2.substr(0, 4) + LE(5, 4) + B2.substr(8);
  const TScanCase Cases[] = {
      {"sound",
       Head + B2 + B3,
       {"24 Idx 1  46 ::TAlpha :: Version =7", "70 Idx 2  116 ::TBeta :: Version =7",
        "186 Deleted 46:: No Class :: Version =7",
        "All Done Last Loc=186 Last ALLoc=46 File End=200"}},
      {"header only: 12 bytes",
       DataFileHeader() + LE(0xAAAAAAAA, 4),
       {" Bad Allocation Error at Loc=12 ZeroFlg=0 Last Ref=0 ALLoc=0 File End=12",
        "Allocation Report Loc ::12" + CrLf + "File Ended at 12",
        "Exception:: Bad Allocation Error at Loc=12"}},
      {"zero flag not 0 before a valid length",
       Head + FlaggedB2 + B3,
       {"24 Idx 1  46 ::TAlpha :: Version =7",
        " Non Zero Error at Loc=58 ZeroFlg=5 Last Ref=0 Last ALLoc=46 File End=200",
        "70 Idx 2  116 ::TBeta :: Version =7", "186 Deleted 46:: No Class :: Version =7",
        "All Done Last Loc=186 Last ALLoc=46 File End=200"}},
      {"length below 16, zeros, then a block",
       Head + LE(0xAAAAAAAA, 4) + std::string(24, '\0') + B2 + B3,
       {"24 Idx 1  46 ::TAlpha :: Version =7",
        " Bad Allocation Error at Loc=58 ZeroFlg=0 Last Ref=0 ALLoc=0 File End=228",
        "Allocation Report Loc ::58" + CrLf + "File Data at 82::2863311530" + CrLf +
            "Allocation at 94 Size =116",
        "98 Idx 2  116 ::TBeta :: Version =7", "214 Deleted 46:: No Class :: Version =7",
        "All Done Last Loc=214 Last ALLoc=46 File End=228"}},
      {"length below 16 and no block after it",
       Head + LE(0xAAAAAAAA, 4) + std::string(40, '\0'),
       {"24 Idx 1  46 ::TAlpha :: Version =7",
        " Bad Allocation Error at Loc=58 ZeroFlg=0 Last Ref=0 ALLoc=0 File End=82",
        "Allocation Report Loc ::58" + CrLf + "File Ended at 98",
        "Exception:: Bad Allocation Error at Loc=58"}},
      {"length below 16, then bytes but no block",
       Head + LE(0xAAAAAAAA, 4) + std::string(8, '\0') + std::string(40, 'x'),
       {"24 Idx 1  46 ::TAlpha :: Version =7",
        " Bad Allocation Error at Loc=58 ZeroFlg=0 Last Ref=0 ALLoc=0 File End=90",
        "Allocation Report Loc ::58" + CrLf + "File Data at 66::2021161080" + CrLf,
        "Exception:: Bad Allocation Error at Loc=58"}},
      {"class number beyond the register list, and no class",
       Head + Block(100, 2, 5, 7) + Block(30, 3, 0xFFFF, 1),
       {"24 Idx 1  46 ::TAlpha :: Version =7", "70 Error Ref=5 ALLoc=116",
        "186 Idx 3  46 ::NullObjectFlag :: Version =1",
        "All Done Last Loc=186 Last ALLoc=46 File End=200"}},
  };
  for (const TScanCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Lays down the sample files anew for each case before the data file is replaced; the expected
    // class names depend on the register file among them.
    WriteSample();
    Write(".VDB", Case.DataFile);
    auto R = Reader();
    R.ScanDataFile();
    EXPECT_EQ(U8(R.DataLines()), Case.Expected);
  }
}

// With a valid length right behind the flag the recovery needs no search, so the error list holds
// its opening line and no dump.
TEST_F(DataFileScanTest, AZeroFlagNotZeroBeforeAValidLengthIsOnlyNoted) {
  WriteSample();
  const std::string B2 = SampleBlock2();
  Write(".VDB", DataFileHeader() + SampleBlock1() + B2.substr(0, 4) + LE(5, 4) + B2.substr(8) +
                    SampleBlock3());
  auto R = Reader();
  R.ScanDataFile();
  ASSERT_TRUE(R.ErrorLines());
  EXPECT_EQ(U8(*R.ErrorLines()), Lines{"Recovering Zero Flag at 58"});
}

// The 8 stray bytes fill 54 to 61, so the scan expects a zero flag at 58 and reads the last four
// of them: 0x88776655, or -2005440939 as a signed number. The next block's marker is at 62 and its
// zero flag at 66, which puts its class word at 78.
TEST_F(DataFileScanTest, GarbageBetweenBlocksIsSweptAndShownBesideTheLastGoodBlock) {
  WriteSample();
  const std::string Garbage = "\x11\x22\x33\x44\x55\x66\x77\x88";
  const std::string File =
      DataFileHeader() + SampleBlock1() + Garbage + SampleBlock2() + SampleBlock3();
  Write(".VDB", File);
  auto R = Reader();
  R.ScanDataFile();
  EXPECT_EQ(U8(R.DataLines()),
            (Lines{"24 Idx 1  46 ::TAlpha :: Version =7",
                   " Non Zero Error at Loc=58 ZeroFlg=-2005440939 Last Ref=0 Last ALLoc=46 File "
                   "End=208",
                   "78 Idx 2  116 ::TBeta :: Version =7", "194 Deleted 46:: No Class :: Version =7",
                   "All Done Last Loc=194 Last ALLoc=46 File End=208"}));

  // Renders 40 bytes of the file with the same Textloom functions the scan uses, so the test fixes
  // which bytes are shown and leaves their rendering to Textloom. Short pieces are filled up with
  // zeros.
  auto Bytes = [&File](std::size_t From) {
    std::string Piece = From < File.size() ? File.substr(From, 40) : "";
    Piece.resize(40, '\0');
    return U8(
        Textloom::BytesAsReadableText(Bytewell::AnsiString(std::string_view(Piece))).ASString());
  };
  ASSERT_TRUE(R.ErrorLines());
  // The first dump runs from the last good block's length word at 16 to 62, where the search
  // began, and the second covers the searched stretch from 62 to 70. The second starts at a
  // marker, not at a length, so its "Blk Sz" is the marker read as a signed number.
  EXPECT_EQ(U8(*R.ErrorLines()),
            (Lines{"Recovering Zero Flag at 58", "Previus Message",
                   "Logging Error Block Data :: 16:: to::62",
                   "Blk Sz ::46  Index:1 Reference::0 FVersion::7",
                   "16:00000010::0000002E,00000001,00070000,00000000,00000000,00000000,00000000,"
                   "00000000,00000000,22110000",
                   Bytes(16),
                   "56:00000038::66554433,AAAA8877,0000AAAA,00740000,00020000,00010000,00000007,"
                   "00000000,00000000,00000000",
                   Bytes(56),
                   "96:00000060::00000000,00000000,00000000,00000000,00000000,00000000,00000000,"
                   "00000000,00000000,00000000",
                   Bytes(96), "This Message", "Logging Error Block Data :: 62:: to::70",
                   "Blk Sz ::-1431655766  Index:0 Reference::116 FVersion::0",
                   "62:0000003E::AAAAAAAA,00000000,00000074,00000002,00070001,00000000,00000000,"
                   "00000000,00000000,00000000",
                   Bytes(62),
                   "102:00000066::00000000,00000000,00000000,00000000,00000000,00000000,00000000,"
                   "00000000,00000000,00000000",
                   Bytes(102)}));
}

// The list of data lines ends with the error line: a failed recovery leaves the loop before "All
// Done" can be written.
TEST_F(DataFileScanTest, UnfoundBlockAfterAZeroFlagEndsTheScanWithAllThreeSweepsReported) {
  WriteSample();
  // Not one zero word, nor a byte AA followed by a zero byte, after the damaged zero flag.
  Write(".VDB", DataFileHeader() + SampleBlock1() + std::string(64, 'q'));
  auto R = Reader();
  R.ScanDataFile();
  EXPECT_EQ(U8(R.DataLines()),
            (Lines{"24 Idx 1  46 ::TAlpha :: Version =7",
                   " Non Zero Error at Loc=58 ZeroFlg=1903260017 Last Ref=0 Last ALLoc=46 File "
                   "End=102"}));
  ASSERT_TRUE(R.ErrorLines());
  EXPECT_EQ(U8(*R.ErrorLines()), (Lines{"Recovering Zero Flag at 58", "No Resolution Sweep One",
                                        "No Resolution Sweep Two", "No Resolution Sweep Three"}));
}

// A damaged stretch the zero-flag recovery searches many times over: AA AA AA AA and a zero
// word, each time followed by a length that is no block length. Every byte is shown once, so
// the "Errors" list grows with the stretch, not with its square, and it stops at its cap with
// a line saying how much it left out.
TEST_F(DataFileScanTest, ALongDamagedStretchIsShownOnceAndTheErrorListIsCapped) {
  WriteSample();
  // Writes a data file whose damaged stretch repeats Searches times, scans it and returns the
  // error lines.
  auto Scan = [this](int Searches) {
    std::string Stretch;
    // The zero word looks like a zero flag behind a marker, but the length of 5 after it is below
    // 16, so the recovery has to search on.
    for (int I = 0; I < Searches; ++I) Stretch += LE(0xAAAAAAAA, 4) + LE(0, 4) + LE(5, 4);
    // The first damaged block has a bad flag and a bad length. A valid length there would be
    // accepted at once and no search would run.
    Write(".VDB", DataFileHeader() + SampleBlock1() + LE(0xAAAAAAAA, 4) + LE(5, 4) + LE(5, 4) +
                      Stretch + SampleBlock2() + SampleBlock3());
    auto R = Reader();
    R.ScanDataFile();
    // Comparing rfind from position 0 with 0 tests how the last line begins. It shows that the
    // scan got past the damage and walked the sound blocks to the end.
    EXPECT_EQ(U8(R.DataLines()).back().rfind("All Done Last Loc=", 0), 0u) << Searches;
    // The lambda returns a value, so GoogleTest's ASSERT macros, which return nothing, cannot be
    // used in it. The check for a missing list in the return keeps it from being dereferenced.
    EXPECT_TRUE(R.ErrorLines());
    return R.ErrorLines() ? U8(*R.ErrorLines()) : Lines{};
  };
  const std::size_t None = Scan(0).size();
  const std::size_t Some = Scan(200).size();
  const std::size_t Twice = Scan(400).size();
  ASSERT_GT(Some, None);
  // Going from 0 to 200 repetitions must add as many lines as going from 200 to 400. Dumps that
  // started again from the last good block would grow with every search and break this.
  EXPECT_EQ(Twice - Some, Some - None);
  // The growth is even, so lines per repetition can be taken from the first step and used below to
  // work out the full length for 4000.
  const std::size_t PerSearch = (Some - None) / 200;

  // 4000 searches would give more lines than the list keeps.
  const std::size_t Whole = None + 4000 * PerSearch;
  const std::size_t Cap = Stowbench::TStowbenchReader::MostErrorLines;
  ASSERT_GT(Whole, Cap);
  const Lines Capped = Scan(4000);
  // The extra entry is the closing line, which is added past the cap.
  ASSERT_EQ(Capped.size(), Cap + 1);
  EXPECT_EQ(Capped.back(),
            "Error List Full:: " + std::to_string(Whole - Cap) + " More Lines Left Out");
  // The cap drops the latest lines, not the earliest, so the start of the damage stays visible.
  EXPECT_EQ(Capped.front(), "Recovering Zero Flag at 58");
}

// Five blocks in two sizes. The last has class 9, past the end of the register list, and must
// still be counted, because counting comes before naming.
TEST_F(DataFileScanTest, SizeGroupsCountEveryBlockAndTotalThem) {
  WriteSample();
  Write(".VDB", DataFileHeader() + SampleBlock1() + SampleBlock2() + SampleBlock3() +
                    Block(100, 0, 0, 7) + Block(30, 9, 9, 7));
  auto R = Reader();
  std::vector<std::pair<std::int64_t, std::int64_t>> Reports;
  // Must be set before the scan, which reports once for each block as it reaches it.
  R.SetProgress([&Reports](std::int64_t Position, std::int64_t Total) {
    Reports.emplace_back(Position, Total);
  });
  R.ScanDataFile();
  // Sizes appear in the order first met, and the totals row has no name here.
  EXPECT_EQ(R.SizeGroups(), (std::vector<Platform::UnicodeString>{u"46", u"116"}));
  using Row = Stowbench::TSizeGroupRow;
  // Columns are size, blocks, blocks with an index, deleted blocks. The 46-byte row has indexes 1
  // and 9 and one deleted block; the totals row has 0 for its size.
  EXPECT_EQ(R.AllocationTable(), (std::vector<Row>{{46, 3, 2, 1}, {116, 2, 1, 1}, {0, 5, 3, 2}}));
  // The totals row is added once.
  EXPECT_EQ(R.AllocationTable().size(), 3u);
  ASSERT_EQ(Reports.size(), 5u);
  // 378 is the header's 8 bytes and the five blocks: 46 + 116 + 46 + 116 + 46. Reports carry each
  // block's zero flag, so they run 12, 58, 174, 220, 336.
  EXPECT_EQ(Reports.front(), (std::pair<std::int64_t, std::int64_t>{12, 378}));
  EXPECT_EQ(Reports.back(), (std::pair<std::int64_t, std::int64_t>{336, 378}));
}

// The length is added to the position, never used to read the block's body. From 58 it leads to
// 4294967338, past the limit of 200, so the block is listed and the scan ends normally.
TEST_F(DataFileScanTest, AHugeLengthWordEndsTheScanWithoutReadingIt) {
  WriteSample();
  const std::string B2 = SampleBlock2();
  // Bytes 8 to 11 of a block are its length, after the marker and the zero flag.
  Write(".VDB", DataFileHeader() + SampleBlock1() + B2.substr(0, 8) + LE(0xFFFFFFF0, 4) +
                    B2.substr(12) + SampleBlock3());
  auto R = Reader();
  R.ScanDataFile();
  EXPECT_EQ(U8(R.DataLines()), (Lines{"24 Idx 1  46 ::TAlpha :: Version =7",
                                      "70 Idx 2  4294967280 ::TBeta :: Version =7",
                                      "All Done Last Loc=70 Last ALLoc=4294967280 File End=200"}));
}

TEST_F(DataFileScanTest, DataFileFoundInAnyLetterCaseAndNoDataFileScansNothing) {
  Write(".vdb", DataFileHeader() + SampleBlock1());
  auto R = Reader();
  R.ScanDataFile();
  // There are no sample files here, so no register list is loaded: class 0 cannot be named and the
  // record shows as "Error Ref".
  EXPECT_EQ(U8(R.DataLines()),
            (Lines{"24 Error Ref=0 ALLoc=46", "All Done Last Loc=24 Last ALLoc=46 File End=38"}));
  EXPECT_EQ(U8(R.PrimeIndexLabel()), "PrimeIndex");

  // A missing data file is no error: the scan returns before it adds a line.
  auto Empty = Reader("none");
  Empty.ScanDataFile();
  EXPECT_TRUE(Empty.DataLines().empty());
}

}  // namespace
}  // namespace StowbenchTesting
