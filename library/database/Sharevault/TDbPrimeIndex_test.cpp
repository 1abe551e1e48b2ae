// The prime index part on its own: its records where they lie in the file, the index list read
// from it and cut back, and the end of the file as another open moves it.

#include "Sharevault/TDbPrimeIndex.h"

#include <algorithm>
#include <string>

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
  ASSERT_EQ(List.size(), 1u);
  EXPECT_EQ(List[0]->index(), 0);
  EXPECT_EQ(List[0]->DbFileRef(), &Owner);
  EXPECT_EQ(Part.CacheGeneration(), Before + 1);
  Part.List();
  EXPECT_EQ(Part.CacheGeneration(), Before + 1);
  Part.DropList();
  Part.List();
  EXPECT_EQ(Part.CacheGeneration(), Before + 2);
}

// The records past the list are read in one go; a partial last record reads as zeros past the
// end of the file.
TEST_F(PrimeIndexPartTest, RecordsPastTheListJoinItAndAPartialLastRecordReadsAsZeros) {
  const std::string Image =
      std::string(24, '\0') + Bytes(Record(300, 2)) + std::string("\x04\x00\x00\x00\x00\x00", 6);
  OpenOn(Image);
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  const TIndexObjectList& List = Part.List();
  ASSERT_EQ(List.size(), 3u);
  EXPECT_EQ(Part.ObjectsListed(), 2);
  EXPECT_EQ(List[1]->CurrentIndexRecord(), Record(300, 2));
  EXPECT_EQ(List[1]->DiskRecord(), Record(300, 2));
  RObjRef Partial;
  Partial.FileOffset = 4;
  EXPECT_EQ(List[2]->CurrentIndexRecord(), Partial);
  EXPECT_EQ(List[2]->index(), 2);
  // Nothing new: the list stays.
  Part.AppendRecordsFromFile(static_cast<std::int64_t>(Image.size()));
  EXPECT_EQ(List.size(), 3u);
}

TEST_F(PrimeIndexPartTest, TheWholeListIsWrittenFromByteZero) {
  OpenOn(std::string(24 * 5, '\x55'));
  TIndexObjectList& List = Part.List();
  List.push_back(Part.NewIndexObject(1));
  List[1]->SetCurrentIndexRecord(Record(64, 1));
  Part.WriteList();
  // Records past the list are left as they are.
  EXPECT_EQ(ReadFileBytes(Name()),
            std::string(24, '\0') + Bytes(Record(64, 1)) + std::string(24 * 3, '\x55'));
  EXPECT_EQ(Part.EndOfFile(), 24 * 5 - 1);
  List.push_back(nullptr);
  EXPECT_EQ(SharevaultTesting::MessageOf([&] { Part.WriteList(); }), "Non Index Object On List");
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
    for (int N = 1; N < 5; ++N) List.push_back(Part.NewIndexObject(N));
    if (Case.Touched > 0)
      List[static_cast<std::size_t>(Case.Touched)]->SetCurrentIndexRecord(Record(8));
    EXPECT_EQ(Part.DropBlankEntriesPast(Case.Records), Case.Dropped);
    EXPECT_EQ(List.size(), Case.Dropped
                               ? static_cast<std::size_t>(std::min<std::int64_t>(Case.Records, 5))
                               : 5u);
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
