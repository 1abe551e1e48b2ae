// The prime index part on its own: its records where they lie in the file, the index list read
// from it and cut back, and the end of the file as another open moves it.

#include "Sharevault/TDbPrimeIndex.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/FileServices.h"
#include "Platform/PositionedIO.h"
#include "Platform/SystemCallCounter.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::WriteFileBytes;

using SharevaultTesting::RecordImage;
using SharevaultTesting::TestRecord;

constexpr std::uint16_t ReadWrite = Platform::fmOpenReadWrite | Platform::fmShareDenyNone;

using PrimeIndexPartTest = SharevaultTesting::PrimeIndexFileTest;

TEST_F(PrimeIndexPartTest, ARecordIsWrittenAndReadAtItsNumberTimes24AndZerosPastTheEnd) {
  OpenOn(std::string(24, '\0'));
  ASSERT_TRUE(Part.WriteRecordAt(1, TestRecord(100, 3, 7)));
  ASSERT_TRUE(Part.WriteRecordAt(3, TestRecord(900)));
  const std::string Image = ReadFileBytes(Name());
  ASSERT_EQ(Image.size(), 4u * 24);
  EXPECT_EQ(Image.substr(24, 24), RecordImage(TestRecord(100, 3, 7)));
  EXPECT_EQ(Image.substr(48, 24), std::string(24, '\0'));
  EXPECT_EQ(Image.substr(72, 24), RecordImage(TestRecord(900)));
  EXPECT_EQ(Part.ReadRecordAt(1), TestRecord(100, 3, 7));
  EXPECT_EQ(Part.ReadRecordAt(9), RObjRef{});
  EXPECT_EQ(Part.RecordsOnFile(), 4);

  Part.CloseFile();
  EXPECT_FALSE(Part.WriteRecordAt(1, TestRecord(5)));
  EXPECT_EQ(Part.ReadRecordAt(1), RObjRef{});
  EXPECT_EQ(Part.RecordsOnFile(), 0);
}

// Another process's append is seen once a record past the end as last read is asked for.
TEST_F(PrimeIndexPartTest, TheEndIsReadAgainForARecordPastItAndACutSetsItBack) {
  OpenOn(std::string(48, '\0'));
  Part.RefreshEndOfFile();
  EXPECT_EQ(Part.EndOfFile(), 47);
  EXPECT_TRUE(Part.RecordInFile(1));
  EXPECT_FALSE(Part.RecordInFile(2));
  {
    Platform::TFileStream Other(Platform::Utf8ToUnicode(Name()), ReadWrite);
    Other.SetSize(3 * 24);
  }
  EXPECT_EQ(Part.EndOfFile(), 47);
  EXPECT_TRUE(Part.RecordInFile(2));
  EXPECT_EQ(Part.EndOfFile(), 71);
  Part.CutTo(30);
  EXPECT_EQ(Part.EndOfFile(), 29);
  EXPECT_EQ(ReadFileBytes(Name()).size(), 30u);
  Part.CutTo(60);  // never lengthens
  EXPECT_EQ(ReadFileBytes(Name()).size(), 30u);
}

TEST_F(PrimeIndexPartTest, TheListIsMadeWithItsPlaceholderAndEachNewListCounts) {
  EXPECT_EQ(Part.ListIfMade(), nullptr);
  EXPECT_EQ(Part.ObjectsListed(), 0);
  const std::uint64_t Before = Part.CacheGeneration();
  TIndexObjectList& List = Part.List();
  ASSERT_EQ(List.Count(), 1);
  EXPECT_EQ(List.At(0)->index(), 0);
  EXPECT_EQ(List.At(0)->DbFileRef(), &Owner);
  EXPECT_EQ(Part.CacheGeneration(), Before + 1);
  Part.List();
  EXPECT_EQ(Part.CacheGeneration(), Before + 1);
  Part.DropList();
  Part.List();
  EXPECT_EQ(Part.CacheGeneration(), Before + 2);
}

// The records past the list are read in one go; a partial last record reads as zeros past the
// end of the file. No index object is made for them until one is asked for, and then it holds
// the record as read, the same object every time.
TEST_F(PrimeIndexPartTest, RecordsPastTheListJoinItAndAPartialLastRecordReadsAsZeros) {
  const std::string Image = std::string(24, '\0') + RecordImage(TestRecord(300, 2)) +
                            std::string("\x04\x00\x00\x00\x00\x00", 6);
  OpenOn(Image);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  TIndexObjectList& List = Part.List();
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(Part.ObjectsListed(), 2);
  EXPECT_TRUE(List.MadeObjects().empty());
  EXPECT_EQ(List.Record(1), TestRecord(300, 2));
  EXPECT_EQ(List.Made(1), nullptr);
  TKVIndexObject* First = List.At(1);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->index(), 1);
  EXPECT_EQ(First->CurrentIndexRecord(), TestRecord(300, 2));
  EXPECT_EQ(First->DiskRecord(), TestRecord(300, 2));
  EXPECT_EQ(List.Made(1), First);
  RObjRef Partial;
  Partial.FileOffset = 4;
  EXPECT_EQ(List.At(2)->CurrentIndexRecord(), Partial);
  EXPECT_EQ(List.At(2)->index(), 2);
  EXPECT_EQ(List.At(3), nullptr);
  // Nothing new: the list stays, and so do its index objects.
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  EXPECT_EQ(List.Count(), 3);
  EXPECT_EQ(List.At(1), First);
  // Records appended later join behind, the index objects made before staying where they are.
  const std::string Longer = std::string(24, '\0') + RecordImage(TestRecord(300, 2)) +
                             RecordImage(TestRecord(400, 1)) + RecordImage(TestRecord(500, 0, 9));
  WriteFileBytes(Name(), Longer);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Longer.size()));
  ASSERT_EQ(List.Count(), 4);
  EXPECT_EQ(List.At(1), First);
  EXPECT_EQ(List.At(2)->CurrentIndexRecord(), Partial);  // as read when it was made
  EXPECT_EQ(List.At(3)->CurrentIndexRecord(), TestRecord(500, 0, 9));
}

// The largest offset the records name, as the check of the data file's end asks for it: of an
// entry made, its index object's record counts, not the record read for it.
TEST_F(PrimeIndexPartTest, TheLargestOffsetTakesAnIndexObjectOverItsRecordAsRead) {
  const std::string Image = std::string(24, '\0') + RecordImage(TestRecord(300)) +
                            RecordImage(TestRecord(9000)) + RecordImage(TestRecord(700)) +
                            std::string(24, '\0');
  OpenOn(Image);
  EXPECT_EQ(Part.LargestOffset(), 0);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  EXPECT_EQ(Part.LargestOffset(), 9000);
  EXPECT_TRUE(Part.List().MadeObjects().empty());
  Part.List().At(2)->SetCurrentIndexRecord(TestRecord(200));
  EXPECT_EQ(Part.LargestOffset(), 700);
  Part.List().At(4)->SetCurrentIndexRecord(TestRecord(12000));
  EXPECT_EQ(Part.LargestOffset(), 12000);
  // The last entries dropped, their records and index objects with them.
  Part.List().DropLast();
  Part.List().DropLast();
  EXPECT_EQ(Part.LargestOffset(), 300);
}

// A file of Records records: record i names offset Offset(i), the placeholder zeros.
std::string ManyRecords(std::int64_t Records, std::int64_t (*Offset)(std::int64_t)) {
  std::string Image(24, '\0');
  for (std::int64_t N = 1; N < Records; ++N) Image += RecordImage(TestRecord(Offset(N)));
  return Image;
}

std::int64_t TimesTen(std::int64_t N) { return N * 10; }

constexpr std::int64_t Chunk = TIndexObjectList::ChunkRecords;

// Records past the first and last chunk of a long file are read when first asked for, each
// chunk once, and read as the file holds them then; the largest offset, the whole image and
// a drop of the last entries come out as if every record had been kept from the first read.
TEST_F(PrimeIndexPartTest, ALongListReadsTheChunksBetweenItsEndsWhenFirstAskedFor) {
  const std::int64_t Records = 3 * Chunk + 100;
  std::string Image = ManyRecords(Records, TimesTen);
  // The largest offset lies in a chunk the open does not keep.
  const std::int64_t Peak = Chunk + 7;
  Image.replace(static_cast<std::size_t>(Peak * 24), 24, RecordImage(TestRecord(99999999)));
  OpenOn(Image);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  TIndexObjectList& List = Part.List();
  ASSERT_EQ(List.Count(), Records);
  EXPECT_EQ(List.ChunksRead(), 2);
  EXPECT_EQ(Part.LargestOffset(), 99999999);
  EXPECT_EQ(List.ChunksRead(), 2);
  EXPECT_EQ(List.Record(1), TestRecord(10));
  EXPECT_EQ(List.Record(static_cast<std::int32_t>(Records - 1)), TestRecord((Records - 1) * 10));
  EXPECT_EQ(List.ChunksRead(), 2);

  // Another process changes a record of a chunk not read yet: the chunk reads it as it is.
  {
    Platform::TFileStream Other(Platform::Utf8ToUnicode(Name()), ReadWrite);
    const std::string Changed = RecordImage(TestRecord(555, 4));
    ASSERT_EQ(Platform::WriteAt(Other, (2 * Chunk + 1) * 24, Changed.data(), 24), 24);
  }
  EXPECT_EQ(List.At(static_cast<std::int32_t>(2 * Chunk + 1))->CurrentIndexRecord(),
            TestRecord(555, 4));
  EXPECT_EQ(List.ChunksRead(), 3);
  EXPECT_EQ(List.Record(static_cast<std::int32_t>(2 * Chunk + 2)),
            TestRecord((2 * Chunk + 2) * 10));

  // The peak's index object names another offset: the records not made are looked through.
  List.At(static_cast<std::int32_t>(Peak))->SetCurrentIndexRecord(TestRecord(5));
  EXPECT_EQ(Part.LargestOffset(), (Records - 1) * 10);
  Image.replace(static_cast<std::size_t>(Peak * 24), 24, RecordImage(TestRecord(5)));
  Image.replace(static_cast<std::size_t>((2 * Chunk + 1) * 24), 24,
                RecordImage(TestRecord(555, 4)));
  EXPECT_EQ(List.Image(), std::vector<std::uint8_t>(Image.begin(), Image.end()));

  // Dropped back into the first chunk, the list reads its records again when it grows.
  while (List.Count() > Chunk - 1) List.DropLast();
  EXPECT_EQ(Part.LargestOffset(), (Chunk - 2) * 10);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  EXPECT_EQ(List.Count(), Records);
  EXPECT_EQ(List.Record(static_cast<std::int32_t>(Chunk + 3)), TestRecord((Chunk + 3) * 10));
  EXPECT_EQ(List.Record(static_cast<std::int32_t>(Records - 1)), TestRecord((Records - 1) * 10));
}

// A file cut short behind the list is damage even where the list never read its chunk: the
// records it read there held something, though a read now finds zeros past the new end.
// Records the list read as zeros (appends another process took back) are let go.
TEST_F(PrimeIndexPartTest, AFileCutBehindTheListIsDamageInChunksNotReadSince) {
  // The last chunk, which the list keeps, holds records appended and not written yet.
  const std::int64_t Records = 4 * Chunk;
  const std::string Image =
      ManyRecords(3 * Chunk, TimesTen) + std::string(static_cast<std::size_t>(Chunk * 24), '\0');
  OpenOn(Image);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  ASSERT_EQ(Part.List().ChunksRead(), 2);
  Part.File()->SetSize(Chunk * 24);
  EXPECT_FALSE(Part.DropBlankEntriesPast(Chunk));
  EXPECT_EQ(Part.List().Count(), Records);

  const std::string Appended = std::string(24 * 3, '\0');
  Part.DropList();
  OpenOn(Image + Appended);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size() + Appended.size()));
  Part.File()->SetSize(static_cast<std::int64_t>(Image.size()));
  EXPECT_TRUE(Part.DropBlankEntriesPast(Records));
  EXPECT_EQ(Part.List().Count(), Records);
}

constexpr std::int64_t Piece = TIndexObjectList::PieceRecords;

// An open reads the first chunk of the records and, back from the end, the chunks up to the
// first holding anything: the last record holding anything is known as if every record had
// been read, so a file cut behind it is damage and one cut past it an append taken back. The
// largest offset comes from the records read until it is asked for, then from all of them.
TEST_F(PrimeIndexPartTest, AnOpenReadsBackFromTheEndToTheLastRecordHoldingAnything) {
  // Records hold offsets up to 2 * Piece + 99; the two pieces after them are zeros (appended,
  // not written yet), and the chunks between the first and those read back from the end are
  // not read.
  const std::int64_t Holding = 2 * Piece + 100;
  const std::int64_t Records = 4 * Piece + 100;
  const std::string Image = ManyRecords(Holding, TimesTen) +
                            std::string(static_cast<std::size_t>((Records - Holding) * 24), '\0');
  for (const std::int64_t CutTo : {Holding - 50, Holding}) {
    SCOPED_TRACE(CutTo);
    Part.DropList();
    OpenOn(Image);
    const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
    Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
    const Platform::TSystemCallCounts Calls = Platform::SystemCallCounts() - Before;
    // The first chunk, then the chunks from the last back to the one of the last record
    // holding anything.
    EXPECT_EQ(Calls[Platform::TSystemCall::Pread],
              static_cast<std::uint64_t>(1 + (Records - 1) / Chunk - (Holding - 1) / Chunk + 1));
    TIndexObjectList& List = Part.List();
    ASSERT_EQ(List.Count(), Records);
    EXPECT_EQ(List.ChunksRead(), 2);
    bool Exact = true;
    EXPECT_EQ(Part.LargestOffsetKnown(Exact), (Chunk - 1) * 10);
    EXPECT_FALSE(Exact);
    Part.File()->SetSize(CutTo * 24);
    EXPECT_EQ(Part.DropBlankEntriesPast(CutTo), CutTo == Holding);
    EXPECT_EQ(List.Count(), CutTo == Holding ? Holding : Records);
    EXPECT_EQ(List.ChunksRead(), 2);
  }
  Part.DropList();
  OpenOn(Image);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  EXPECT_EQ(Part.LargestOffset(), (Holding - 1) * 10);
  bool Exact = false;
  EXPECT_EQ(Part.LargestOffsetKnown(Exact), (Holding - 1) * 10);
  EXPECT_TRUE(Exact);
  // An index object made (its chunk read for it) names a smaller offset than its record as
  // read: the bound counts the index object, and is no longer exact.
  Part.List().At(static_cast<std::int32_t>(Holding - 1))->SetCurrentIndexRecord(TestRecord(1));
  EXPECT_EQ(Part.LargestOffsetKnown(Exact), (Holding - 2) * 10);
  EXPECT_FALSE(Exact);
  EXPECT_EQ(Part.LargestOffset(), (Holding - 2) * 10);
}

// A chunk between the ends read before the list was cut back is read again when the list
// grows over it once more: another process may have changed its records meanwhile.
TEST_F(PrimeIndexPartTest, AChunkReadBeforeTheListWasCutBackIsReadAgainAfterItGrows) {
  const std::int64_t Records = 3 * Piece + 100;
  const std::string Image = ManyRecords(Records, TimesTen);
  OpenOn(Image);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  TIndexObjectList& List = Part.List();
  const auto Middle = static_cast<std::int32_t>(Piece + 5);
  EXPECT_EQ(List.Record(Middle), TestRecord(Middle * 10));
  EXPECT_EQ(List.ChunksRead(), 3);
  while (List.Count() > Chunk - 1) List.DropLast();
  {
    Platform::TFileStream Other(Platform::Utf8ToUnicode(Name()), ReadWrite);
    const std::string Changed = RecordImage(TestRecord(777, 4));
    ASSERT_EQ(Platform::WriteAt(Other, Middle * 24, Changed.data(), 24), 24);
  }
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  EXPECT_EQ(List.Count(), Records);
  EXPECT_EQ(List.Record(Middle), TestRecord(777, 4));
}

// Closing the file keeps the list what the file held: every chunk not read is read first.
TEST_F(PrimeIndexPartTest, ClosingTheFileReadsTheChunksNotReadYet) {
  const std::int64_t Records = 3 * Chunk;
  const std::string Image = ManyRecords(Records, TimesTen);
  OpenOn(Image);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  Part.CloseFile();
  EXPECT_EQ(Part.List().ChunksRead(), 3);
  EXPECT_EQ(Part.List().Record(static_cast<std::int32_t>(Chunk + 1)), TestRecord((Chunk + 1) * 10));
  // Closed with its list, nothing more is read.
  OpenOn(Image);
  Part.DropList();
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  Part.CloseWithList();
  EXPECT_EQ(Part.ListIfMade(), nullptr);
  EXPECT_FALSE(Part.IsOpen());
}

// Every entry is written: an index object's record where one was made, else the record as read,
// and zeros for a blank entry.
TEST_F(PrimeIndexPartTest, TheWholeListIsWrittenFromByteZero) {
  OpenOn(std::string(24, '\0') + RecordImage(TestRecord(32)) + RecordImage(TestRecord(48)) +
         std::string(24 * 4, '\x55'));
  Part.AppendRecordsFromFile(24 * 3);
  TIndexObjectList& List = Part.List();
  List.At(1)->SetCurrentIndexRecord(TestRecord(64, 1));
  EXPECT_EQ(List.Add(Part.NewIndexObject(3))->index(), 3);
  List.ExtendTo(5);
  Part.WriteList();
  // Records past the list are left as they are.
  EXPECT_EQ(ReadFileBytes(Name()), std::string(24, '\0') + RecordImage(TestRecord(64, 1)) +
                                       RecordImage(TestRecord(48)) + std::string(24 * 2, '\0') +
                                       std::string(24 * 2, '\x55'));
  EXPECT_EQ(Part.EndOfFile(), 24 * 7 - 1);
}

// Dropping the list keeps the numbers whose index objects hold the given lock id: their
// records still name it in the file, and the database's release of its locks reads them again.
TEST_F(PrimeIndexPartTest, ADroppedListLeavesTheNumbersItsOwnLocksHeld) {
  OpenOn(std::string(24, '\0') + RecordImage(TestRecord(32, 0, 77)) +
         RecordImage(TestRecord(48, 0, 5)) + RecordImage(TestRecord(64, 0, 77)));
  Part.AppendRecordsFromFile(24 * 4);
  Part.List().At(1);
  Part.List().At(2);
  Part.List().At(3)->SetLockId(0);
  Part.DropList(77);
  EXPECT_EQ(Part.NumbersLockedBefore(), std::vector<std::int32_t>{1});
  Part.List();
  Part.DropList();
  EXPECT_EQ(Part.NumbersLockedBefore(), std::vector<std::int32_t>{1});
  Part.ForgetNumbersLockedBefore();
  EXPECT_TRUE(Part.NumbersLockedBefore().empty());
}

// Entries past the file's end are let go only when every one of them holds nothing: an append
// the disk cut back. Anything else leaves the list as it is.
TEST_F(PrimeIndexPartTest, BlankEntriesPastTheEndAloneAreDropped) {
  struct TCase {
    const char* Name;
    std::int64_t Records;
    int Touched;  // the entry past the end given a record (0: none)
    bool Dropped;
  } Cases[] = {{"blank entries", 2, 0, true},
               {"an entry with a record", 2, 3, false},
               {"nothing past the end", 5, 0, true},
               {"a file without its placeholder", 0, 0, false}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Part.DropList();
    TIndexObjectList& List = Part.List();
    for (int N = 1; N < 5; ++N) List.Add(Part.NewIndexObject(N));
    if (Case.Touched > 0) List.At(Case.Touched)->SetCurrentIndexRecord(TestRecord(8));
    EXPECT_EQ(Part.DropBlankEntriesPast(Case.Records), Case.Dropped);
    EXPECT_EQ(List.Count(), Case.Dropped ? std::min<std::int64_t>(Case.Records, 5) : 5);
  }
}

TEST_F(PrimeIndexPartTest, ASavedOffsetIsZeroForANumberNoCopyNames) {
  Part.SavedOffsets() = {0, 500, 0};
  EXPECT_EQ(Part.SavedOffsetOf(1), 500);
  EXPECT_EQ(Part.SavedOffsetOf(2), 0);
  EXPECT_EQ(Part.SavedOffsetOf(3), 0);
  EXPECT_EQ(Part.SavedOffsetOf(-1), 0);
}

}  // namespace
}  // namespace Sharevault
