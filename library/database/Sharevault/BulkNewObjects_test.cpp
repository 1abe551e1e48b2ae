// A bulk update's new objects: what it holds of them while it runs (no index object once their
// caller has let them go, their keys kept apart from the lists), and that their records and
// keys reach the files and every lookup as a save of each outside a bulk update would file
// them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Sharevault/SupIndexTestSupport.h"

namespace Sharevault {
namespace {

using SharevaultTesting::S;
using SharevaultTesting::TKeyedDb;
using SharevaultTesting::TKeyedObj;

using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

class BulkNewObjects : public SharevaultTesting::SupIndexTest {
 public:
  // The object filed under Key in idx0; 0 for none.
  static std::int32_t NumberOf(TKVMultiUserDBObjectFile& Db, const std::string& Key) {
    auto* Obj = Db.ReadFileObjectBySecondaryIndex(AnsiString(Key.c_str()), idx0, true, true);
    return Obj != nullptr ? No(dynamic_cast<TKeyedObj*>(Obj)) : 0;
  }
  // Object No read by its number, given Key and saved.
  static void SaveUnder(TKVMultiUserDBObjectFile& Db, std::int32_t N, const std::string& Key) {
    auto* Obj = dynamic_cast<TKeyedObj*>(Db.ReadFileObjectByIndex(N));
    ASSERT_NE(Obj, nullptr) << N;
    Obj->Key = AnsiString(Key.c_str());
    ASSERT_TRUE(Obj->SaveToDb()) << N;
  }
  // Stores a new keyed object and lets it go, as a load does; its number.
  static std::int32_t SaveAndLetGo(TKVMultiUserDBObjectFile& Db, const std::string& Key) {
    TKeyedObj* Obj = SaveKeyed(Db, Key);
    const std::int32_t N = No(Obj);
    delete Obj;  // detaches it
    return N;
  }
};

// A million new objects held as index objects cost some 170 MB: once its caller let one go, a
// bulk update keeps its record alone, and the record still reaches the prime index at the end.
TEST_F(BulkNewObjects, KeepNoIndexObjectOnceTheirCallerLetsThemGo) {
  constexpr int Count = 3000;
  std::vector<std::int32_t> Numbers;
  {
    auto Db = OpenKeyed(DbCreate);
    ASSERT_TRUE(Db->StartBulkUpDate());
    const std::size_t Before = Db->GetListofIndexObjects().MadeObjects().size();
    for (int I = 0; I < Count; ++I) Numbers.push_back(SaveAndLetGo(*Db, "k" + std::to_string(I)));
    EXPECT_LE(Db->GetListofIndexObjects().MadeObjects().size(), Before + 1);
    // One read again while the bulk update runs: its record is the one its save wrote.
    auto* Again = dynamic_cast<TKeyedObj*>(Db->ReadFileObjectByIndex(Numbers[17]));
    ASSERT_NE(Again, nullptr);
    EXPECT_EQ(S(Again->Key), "k17");
    Again->Key = AnsiString("k17-again");
    ASSERT_TRUE(Again->SaveToDb());
    ASSERT_TRUE(Db->EndBulkUpDate());
  }
  auto Db = OpenKeyed(DbOpenReadWrite);
  for (int I = 0; I < Count; ++I) {
    const std::string Key = I == 17 ? "k17-again" : "k" + std::to_string(I);
    auto* Obj = dynamic_cast<TKeyedObj*>(Db->ReadFileObjectByIndex(Numbers[I]));
    ASSERT_NE(Obj, nullptr) << I;
    EXPECT_EQ(S(Obj->Key), Key);
    EXPECT_EQ(NumberOf(*Db, Key), Numbers[I]) << Key;
  }
  EXPECT_EQ(NumberOf(*Db, "k17"), 0);
}

// Each run of saves and lookups is made once inside a bulk update and once without one, on
// databases of their own: the lookups answer the same, and the index files end the same, entry
// for entry and in the same order (equal keys too), whether the keys of the bulk update's new
// objects were kept apart or went into the list at once.
struct TBulkRun {
  const char* Name;
  // Makes the changes on Db; Looks records what each lookup found.
  std::function<void(TKVMultiUserDBObjectFile& Db, std::vector<std::int32_t>& Looks)> Steps;
};

class BulkNewObjectKeys : public BulkNewObjects, public ::testing::WithParamInterface<TBulkRun> {};

TEST_P(BulkNewObjectKeys, AreFiledAsSavesOutsideABulkUpdateFileThem) {
  const auto Run = [&](const std::string& Name, bool Bulk) {
    std::vector<std::int32_t> Looks;
    auto Db = OpenKeyed(DbCreate, Name);
    // Objects stored before, whose keys the list holds when the bulk update starts.
    for (const char* Key : {"ann", "bob", "zed"}) SaveAndLetGo(*Db, Key);
    if (Bulk) EXPECT_TRUE(Db->StartBulkUpDate());
    GetParam().Steps(*Db, Looks);
    if (Bulk) EXPECT_TRUE(Db->EndBulkUpDate());
    Db.reset();
    auto Again = OpenKeyed(DbOpenReadWrite, Name);
    for (const char* Key : {"ann", "bob", "cat", "cat2", "dan", "eve", "zed"})
      Looks.push_back(NumberOf(*Again, Key));
    return std::make_pair(Looks, std::make_pair(OnDisk('0', Name), OnDisk('B', Name)));
  };
  const auto Bulk = Run("bulk", true);
  const auto Plain = Run("plain", false);
  EXPECT_EQ(Bulk.first, Plain.first);
  EXPECT_EQ(Bulk.second.first, Plain.second.first);
  EXPECT_EQ(Bulk.second.second, Plain.second.second);
  EXPECT_FALSE(Plain.second.first.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, BulkNewObjectKeys,
    ::testing::Values(TBulkRun{"NewKeys",
                               [](TKVMultiUserDBObjectFile& Db, std::vector<std::int32_t>&) {
                                 for (const char* Key : {"dan", "cat", "eve"})
                                   BulkNewObjects::SaveAndLetGo(Db, Key);
                               }},
                      TBulkRun{"EqualKeysAndKeysOfCaseApart",
                               [](TKVMultiUserDBObjectFile& Db, std::vector<std::int32_t>&) {
                                 for (const char* Key : {"cat", "Cat", "cat", "bob", "CAT"})
                                   BulkNewObjects::SaveAndLetGo(Db, Key);
                               }},
                      TBulkRun{"LookupsBetweenTheSaves",
                               [](TKVMultiUserDBObjectFile& Db, std::vector<std::int32_t>& Looks) {
                                 BulkNewObjects::SaveAndLetGo(Db, "dan");
                                 Looks.push_back(BulkNewObjects::NumberOf(Db, "dan"));
                                 Looks.push_back(BulkNewObjects::NumberOf(Db, "ann"));
                                 BulkNewObjects::SaveAndLetGo(Db, "cat");
                                 BulkNewObjects::SaveAndLetGo(Db, "eve");
                                 Looks.push_back(BulkNewObjects::NumberOf(Db, "eve"));
                                 Looks.push_back(BulkNewObjects::NumberOf(Db, "cat"));
                               }},
                      TBulkRun{"ANewObjectSavedAgainUnderAnotherKey",
                               [](TKVMultiUserDBObjectFile& Db, std::vector<std::int32_t>& Looks) {
                                 const std::int32_t N = BulkNewObjects::SaveAndLetGo(Db, "cat");
                                 BulkNewObjects::SaveAndLetGo(Db, "eve");
                                 BulkNewObjects::SaveUnder(Db, N, "cat2");
                                 Looks.push_back(BulkNewObjects::NumberOf(Db, "cat"));
                                 Looks.push_back(BulkNewObjects::NumberOf(Db, "cat2"));
                               }},
                      TBulkRun{"ANewObjectWithoutAKeyAtFirst",
                               [](TKVMultiUserDBObjectFile& Db, std::vector<std::int32_t>&) {
                                 const std::int32_t N = BulkNewObjects::SaveAndLetGo(Db, "");
                                 BulkNewObjects::SaveAndLetGo(Db, "cat");
                                 BulkNewObjects::SaveUnder(Db, N, "dan");
                               }},
                      TBulkRun{"ANewObjectDeleted",
                               [](TKVMultiUserDBObjectFile& Db, std::vector<std::int32_t>& Looks) {
                                 BulkNewObjects::SaveAndLetGo(Db, "cat");
                                 const std::int32_t N = BulkNewObjects::SaveAndLetGo(Db, "dan");
                                 BulkNewObjects::SaveAndLetGo(Db, "eve");
                                 EXPECT_TRUE(Db.DeleteObject(N));
                                 Looks.push_back(BulkNewObjects::NumberOf(Db, "dan"));
                               }},
                      TBulkRun{"AnOldObjectGivenTheKeyOfANewOne",
                               [](TKVMultiUserDBObjectFile& Db, std::vector<std::int32_t>&) {
                                 BulkNewObjects::SaveAndLetGo(Db, "cat");
                                 BulkNewObjects::SaveUnder(Db, 2, "cas");
                                 BulkNewObjects::SaveAndLetGo(Db, "dan");
                               }}),
    [](const ::testing::TestParamInfo<TBulkRun>& Info) { return std::string(Info.param.Name); });

// A list too long to keep goes once the bulk update's end has written it; the next lookup reads
// it again. A short one stays.
TEST_F(BulkNewObjects, ALongListIsLetGoOnceWrittenAndReadAgainWhenLookedIn) {
  auto Db = std::make_unique<TKeyedDb>();
  Db->SecondIndex = false;
  Db->Open(AnsiString(Base().c_str()), DbCreate);
  ASSERT_TRUE(Db->StartBulkUpDate());
  constexpr int Count = 10001;
  std::int32_t Last = 0;
  for (int I = 0; I < Count; ++I) Last = SaveAndLetGo(*Db, "key" + std::to_string(I));
  ASSERT_TRUE(Db->EndBulkUpDate());
  EXPECT_FALSE(Db->SupIndex(idx0)->ListLoaded());
  EXPECT_EQ(NumberOf(*Db, "key" + std::to_string(Count - 1)), Last);
  EXPECT_EQ(Db->SupIndex(idx0)->IndexList()->GetCount(), Count);

  auto Short = OpenKeyed(DbCreate, "short");
  ASSERT_TRUE(Short->StartBulkUpDate());
  SaveAndLetGo(*Short, "one");
  ASSERT_TRUE(Short->EndBulkUpDate());
  EXPECT_TRUE(Short->SupIndex(idx0)->ListLoaded());
}

}  // namespace
}  // namespace Sharevault
