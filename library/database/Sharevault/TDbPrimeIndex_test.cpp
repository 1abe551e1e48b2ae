// The prime index part on its own: its records where they lie in the file, the index list read
// from it and cut back, and the end of the file as another open moves it.

#include "Sharevault/TDbPrimeIndex.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::WriteFileBytes;

constexpr std::uint16_t ReadWrite = Platform::fmOpenReadWrite | Platform::fmShareDenyNone;

RObjRef Record(std::int64_t Offset, std::uint16_t Status = 0, std::uint32_t LockId = 0) {
  RObjRef R;
  R.FileOffset = Offset;
  R.LastWrite = 46000.5;
  R.Status = Status;
  R.LockID = LockId;
  return R;
}

std::string Bytes(const RObjRef& R) {
  const TRObjRefBytes Image = EncodeRObjRef(R);
  return std::string(Image.begin(), Image.end());
}

// The part over a file of the scratch folder; the database is only the index objects' owner
// and is never opened.
class PrimeIndexPartTest : public SharevaultTesting::SharevaultTest {
 protected:
  std::string Name() const { return Base() + ".VIX"; }
  void OpenOn(const std::string& Image) {
    WriteFileBytes(Name(), Image);
    Part.SetFileName(AnsiString(Name()));
    Part.OpenFile(Part.FileName(), ReadWrite);
  }

  TKVMultiUserDBObjectFile Owner;
  TDbPrimeIndex Part{&Owner};
};

TEST_F(PrimeIndexPartTest, ARecordIsWrittenAndReadAtItsNumberTimes24AndZerosPastTheEnd) {
  OpenOn(std::string(24, '\0'));
  ASSERT_TRUE(Part.WriteRecordAt(1, Record(100, 3, 7)));
  ASSERT_TRUE(Part.WriteRecordAt(3, Record(900)));
  const std::string Image = ReadFileBytes(Name());
  ASSERT_EQ(Image.size(), 4u * 24);
  EXPECT_EQ(Image.substr(24, 24), Bytes(Record(100, 3, 7)));
  EXPECT_EQ(Image.substr(48, 24), std::string(24, '\0'));
  EXPECT_EQ(Image.substr(72, 24), Bytes(Record(900)));
  EXPECT_EQ(Part.ReadRecordAt(1), Record(100, 3, 7));
  EXPECT_EQ(Part.ReadRecordAt(9), RObjRef{});
  EXPECT_EQ(Part.RecordsOnFile(), 4);

  Part.CloseFile();
  EXPECT_FALSE(Part.WriteRecordAt(1, Record(5)));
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
  const std::string Image =
      std::string(24, '\0') + Bytes(Record(300, 2)) + std::string("\x04\x00\x00\x00\x00\x00", 6);
  OpenOn(Image);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  TIndexObjectList& List = Part.List();
  ASSERT_EQ(List.Count(), 3);
  EXPECT_EQ(Part.ObjectsListed(), 2);
  EXPECT_TRUE(List.MadeObjects().empty());
  EXPECT_EQ(List.Record(1), Record(300, 2));
  EXPECT_EQ(List.Made(1), nullptr);
  TKVIndexObject* First = List.At(1);
  ASSERT_NE(First, nullptr);
  EXPECT_EQ(First->index(), 1);
  EXPECT_EQ(First->CurrentIndexRecord(), Record(300, 2));
  EXPECT_EQ(First->DiskRecord(), Record(300, 2));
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
  const std::string Longer = std::string(24, '\0') + Bytes(Record(300, 2)) + Bytes(Record(400, 1)) +
                             Bytes(Record(500, 0, 9));
  WriteFileBytes(Name(), Longer);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Longer.size()));
  ASSERT_EQ(List.Count(), 4);
  EXPECT_EQ(List.At(1), First);
  EXPECT_EQ(List.At(2)->CurrentIndexRecord(), Partial);  // as read when it was made
  EXPECT_EQ(List.At(3)->CurrentIndexRecord(), Record(500, 0, 9));
}

// The largest offset the records name, as the check of the data file's end asks for it: of an
// entry made, its index object's record counts, not the record read for it.
TEST_F(PrimeIndexPartTest, TheLargestOffsetTakesAnIndexObjectOverItsRecordAsRead) {
  const std::string Image = std::string(24, '\0') + Bytes(Record(300)) + Bytes(Record(9000)) +
                            Bytes(Record(700)) + std::string(24, '\0');
  OpenOn(Image);
  EXPECT_EQ(Part.LargestOffset(), 0);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  EXPECT_EQ(Part.LargestOffset(), 9000);
  EXPECT_TRUE(Part.List().MadeObjects().empty());
  Part.List().At(2)->SetCurrentIndexRecord(Record(200));
  EXPECT_EQ(Part.LargestOffset(), 700);
  Part.List().At(4)->SetCurrentIndexRecord(Record(12000));
  EXPECT_EQ(Part.LargestOffset(), 12000);
  // The last entries dropped, their records and index objects with them.
  Part.List().DropLast();
  Part.List().DropLast();
  EXPECT_EQ(Part.LargestOffset(), 300);
}

// Every entry is written: an index object's record where one was made, else the record as read,
// and zeros for a blank entry.
TEST_F(PrimeIndexPartTest, TheWholeListIsWrittenFromByteZero) {
  OpenOn(std::string(24, '\0') + Bytes(Record(32)) + Bytes(Record(48)) +
         std::string(24 * 4, '\x55'));
  Part.AppendRecordsFromFile(24 * 3);
  TIndexObjectList& List = Part.List();
  List.At(1)->SetCurrentIndexRecord(Record(64, 1));
  EXPECT_EQ(List.Add(Part.NewIndexObject(3))->index(), 3);
  List.ExtendTo(5);
  Part.WriteList();
  // Records past the list are left as they are.
  EXPECT_EQ(ReadFileBytes(Name()), std::string(24, '\0') + Bytes(Record(64, 1)) +
                                       Bytes(Record(48)) + std::string(24 * 2, '\0') +
                                       std::string(24 * 2, '\x55'));
  EXPECT_EQ(Part.EndOfFile(), 24 * 7 - 1);
}

// Dropping the list keeps the numbers whose index objects hold the given lock id: their
// records still name it in the file, and the database's release of its locks reads them again.
TEST_F(PrimeIndexPartTest, ADroppedListLeavesTheNumbersItsOwnLocksHeld) {
  OpenOn(std::string(24, '\0') + Bytes(Record(32, 0, 77)) + Bytes(Record(48, 0, 5)) +
         Bytes(Record(64, 0, 77)));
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
    if (Case.Touched > 0) List.At(Case.Touched)->SetCurrentIndexRecord(Record(8));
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
