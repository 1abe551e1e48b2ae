// Stored objects found through their keys: saves and deletes keep the indexes current, lookups
// read the objects, entries of deleted objects are dropped on the way, and a rebuild puts every
// stored object back into the indexes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/PlatformText.h"
#include "Sharevault/EngineClasses.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::WriteFileBytes;
using SharevaultTesting::Entries;
using SharevaultTesting::IndexImage;
using SharevaultTesting::TKeyedObj;

using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

class SupIndexObjects : public SharevaultTesting::SupIndexTest {
 protected:
  static std::string KeyOfFound(TKVMultiUserDbBaseObj* Obj) {
    auto* Keyed = dynamic_cast<TKeyedObj*>(Obj);
    return Keyed != nullptr ? SharevaultTesting::S(Keyed->Key) : "(none)";
  }
};

TEST_F(SupIndexObjects, SavedObjectsAreFoundByKeyAndInKeyOrder) {
  auto Db = OpenKeyed(DbCreate);
  TKeyedObj* Brown = SaveKeyed(*Db, "Brown");
  TKeyedObj* Adams = SaveKeyed(*Db, "adams");
  TKeyedObj* Clark = SaveKeyed(*Db, "Clark");
  EXPECT_EQ(OnDisk('0'),
            (TEntries{{"adams", No(Adams)}, {"Brown", No(Brown)}, {"Clark", No(Clark)}}));
  EXPECT_EQ(OnDisk('B'), OnDisk('0'));

  // Another process's view: found by exact key in any case, by nearest key, and stepped.
  auto Other = OpenKeyed(DbOpenReadWrite);
  EXPECT_EQ(KeyOfFound(Other->ReadFileObjectBySecondaryIndex("ADAMS", idx0, true, true)), "adams");
  EXPECT_EQ(Other->ReadFileObjectBySecondaryIndex("Baker", idx0, true, true), nullptr);
  EXPECT_EQ(KeyOfFound(Other->ReadFileObjectBySecondaryIndex("Baker", idx0, false, true)), "Brown");
  EXPECT_EQ(KeyOfFound(Other->ReadFileObjectBySecondaryIndex("zz", idx0, false, true)), "Clark");
  EXPECT_EQ(Other->ReadFileObjectBySecondaryIndex("adams", idx1, true, true), nullptr);
  EXPECT_EQ(KeyOfFound(Other->ReadFileObjectBySecondaryIndex("adams", idx0, true, false,
                                                             TKVMultiUserDbBaseObj::ClassRef())),
            "adams");
  EXPECT_EQ(Other->ReadFileObjectBySecondaryIndex("adams", idx0, true, false,
                                                  TRemDbControlObj::ClassRef()),
            nullptr);

  ASSERT_EQ(KeyOfFound(Other->ReadFileObjectBySecondaryIndex("adams", idx0, true, false)), "adams");
  EXPECT_EQ(KeyOfFound(Other->NextPrevObjectBySecondaryIndex(idx0, false)), "Brown");
  EXPECT_EQ(KeyOfFound(Other->NextPrevObjectBySecondaryIndex(idx0, false)), "Clark");
  EXPECT_EQ(Other->NextPrevObjectBySecondaryIndex(idx0, false), nullptr);
  EXPECT_EQ(KeyOfFound(Other->NextPrevObjectBySecondaryIndex(idx0, true)), "Brown");
  EXPECT_EQ(Other->NextPrevObjectBySecondaryIndex(idxZ, true), nullptr);
  EXPECT_EQ(KeyOfFound(Other->SetCurrentIndexLocation(0, idx0, true)), "adams");
  EXPECT_EQ(KeyOfFound(Other->SetCurrentIndexLocation(-5, idx0, true)), "Clark");

  // A save under a new key moves the entry; a delete removes it.
  Clark->Key = "Zeta";
  ASSERT_TRUE(Clark->SaveToDb());
  EXPECT_EQ(Other->ReadFileObjectBySecondaryIndex("Clark", idx0, true, true), nullptr);
  EXPECT_EQ(Other->ReadFileObjectBySecondaryIndex("zeta", idx0, true, true)->index(), No(Clark));
  const std::int32_t BrownNo = No(Brown);
  ASSERT_TRUE(Db->DeleteObject(BrownNo));
  EXPECT_EQ(OnDisk('0'), (TEntries{{"adams", No(Adams)}, {"Zeta", No(Clark)}}));
  EXPECT_EQ(OnDisk('B'), OnDisk('0'));
  EXPECT_EQ(Other->ReadFileObjectBySecondaryIndex("Brown", idx0, false, true)->index(), No(Clark));
}

TEST_F(SupIndexObjects, OnlyEntriesOfDeletedObjectsAreDroppedByLookups) {
  auto Db = OpenKeyed(DbCreate);
  Db->SecondIndex = false;
  TKeyedObj* First = SaveKeyed(*Db, "a");
  TKeyedObj* Last = SaveKeyed(*Db, "c");
  const std::int32_t FirstNo = No(First);
  const std::int32_t LastNo = No(Last);
  const std::int32_t Deleted = No(SaveKeyed(*Db, "gone"));
  ASSERT_TRUE(Db->DeleteObject(Deleted));
  const std::int32_t Unreadable = No(SaveKeyed(*Db, "unreadable"));
  // Another engine saw only the saves: its index still names the deleted object.
  const TEntries Stale{{"a", FirstNo}, {"b", Deleted}, {"c", LastNo}};

  // Stepping back over a stale entry removes it and gives the entry before it.
  WriteFileBytes(IndexFile(), IndexImage(Stale));
  Db->ForceSecondaryIndexReload();
  ASSERT_EQ(KeyOfFound(Db->ReadFileObjectBySecondaryIndex("zz", idx0, false, true)), "c");
  EXPECT_EQ(KeyOfFound(Db->NextPrevObjectBySecondaryIndex(idx0, true)), "a");
  EXPECT_EQ(Db->NextPrevObjectBySecondaryIndex(idx0, true), nullptr);
  EXPECT_EQ(OnDisk(), (TEntries{{"a", FirstNo}, {"c", LastNo}}));
  // Stepping on over one gives the entry after it.
  WriteFileBytes(IndexFile(), IndexImage(Stale));
  EXPECT_EQ(KeyOfFound(Db->ReadFileObjectBySecondaryIndex("a", idx0, true, true)), "a");
  EXPECT_EQ(KeyOfFound(Db->NextPrevObjectBySecondaryIndex(idx0, false)), "c");
  EXPECT_EQ(OnDisk(), (TEntries{{"a", FirstNo}, {"c", LastNo}}));
  // A position on one gives the object now at that position.
  WriteFileBytes(IndexFile(), IndexImage(Stale));
  EXPECT_EQ(KeyOfFound(Db->SetCurrentIndexLocation(1, idx0, true)), "c");
  EXPECT_EQ(OnDisk(), (TEntries{{"a", FirstNo}, {"c", LastNo}}));
  // A key search that meets one searches again.
  WriteFileBytes(IndexFile(), IndexImage({{"a", Deleted}, {"a", FirstNo}}));
  EXPECT_EQ(KeyOfFound(Db->ReadFileObjectBySecondaryIndex("A", idx0, true, true)), "a");
  EXPECT_EQ(OnDisk(), (TEntries{{"a", FirstNo}}));

  // An object that cannot be read now (by a database object that does not hold it) keeps
  // its entry: the lookup fails, and the index stays as it was.
  auto Reader = OpenKeyed(DbOpenReadWrite);
  const TEntries Kept{{"a", FirstNo}, {"b", Unreadable}, {"c", LastNo}};
  WriteFileBytes(IndexFile(), IndexImage(Kept));
  EXPECT_NE(SharevaultTesting::MessageOf(
                [&] { Reader->ReadFileObjectBySecondaryIndex("b", idx0, true, true); }),
            "(nothing raised)");
  EXPECT_NE(SharevaultTesting::MessageOf([&] { Reader->SetCurrentIndexLocation(1, idx0, true); }),
            "(nothing raised)");
  EXPECT_EQ(OnDisk(), Kept);
}

TEST_F(SupIndexObjects, ARebuildReadsEveryObjectAndGivesUpAfterFiftyFailures) {
  // 1000 objects, the 100th to the 159th of the keyed ones unreadable.
  std::int32_t FirstBad = 0;
  std::int32_t FirstKeyed = 0;
  {
    auto Db = OpenKeyed(DbCreate);
    ASSERT_TRUE(Db->StartBulkUpDate());
    for (int I = 1; Db->TotalObjectsInDb() < 1000; ++I) {
      const bool Bad = I >= 100 && I < 160;
      const std::int32_t N =
          No(SaveKeyed(*Db, (Bad ? "unreadable" : "k") + std::to_string(1000 + I)));
      if (I == 1) FirstKeyed = N;
      if (I == 100) FirstBad = N;
    }
    ASSERT_TRUE(Db->EndBulkUpDate());
  }
  for (char Slot : {'0', 'B'}) {
    ASSERT_TRUE(Platform::DeleteFile(Platform::Utf8ToUnicode(IndexFile(Slot))));
  }
  auto Db = OpenKeyed(DbOpenReadWrite);
  ASSERT_EQ(Db->TotalObjectsInDb(), 1000);
  const std::size_t LogBefore = Log().size();
  ASSERT_TRUE(Db->StartBulkUpDate());
  Db->RefreshSecondaryIndexes();
  ASSERT_TRUE(Db->EndBulkUpDate());
  EXPECT_TRUE(Db->FailedtoBuildIndexes());

  const std::string Lines = Log().substr(LogBefore);
  const std::string First = "First failed to Build Index for Object ";
  ASSERT_NE(Lines.find(First + std::to_string(FirstBad) + " of 1000 :: "), std::string::npos);
  EXPECT_EQ(Lines.find(First, Lines.find(First) + 1), std::string::npos);
  EXPECT_NE(Lines.find("Failed to Build Index for total of 1000 of 1000 in database"),
            std::string::npos);
  // Everything read before the fiftieth failure is indexed, nothing after it.
  const TEntries Indexed = OnDisk('0');
  ASSERT_EQ(Indexed.size(), 99u);
  EXPECT_EQ(Indexed.front(), (std::pair<std::string, std::int32_t>{"k1001", FirstKeyed}));
  EXPECT_EQ(Indexed.back(), (std::pair<std::string, std::int32_t>{"k1099", FirstBad - 1}));
  EXPECT_EQ(OnDisk('B'), Indexed);
}

}  // namespace
}  // namespace Sharevault
