// Finding an object's entry in its index's list when a save changes it: through the ids of the
// entries kept from the pass that read the list, never by a pass of its own, in a process of
// its own and beside other processes that change the list between its saves.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/SupIndexRemoteTestSupport.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::TChildProcess;
using SharevaultTesting::TKeyedDb;
using SharevaultTesting::TKeyedObj;

using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

// The entries of key lists that Action passes one by one.
template <class TAction>
std::uint64_t EntriesPassedBy(TAction&& Action) {
  const std::uint64_t Before = KeyListEntriesPassed();
  Action();
  return KeyListEntriesPassed() - Before;
}

class SupIndexEntrySearch : public SharevaultTesting::SupIndexTest {
 protected:
  // The objects of the database made by MakeKeyed: Keyed of them, the i-th (from 0) under
  // KeyText(i) with object number FNumbers[i].
  static constexpr int Keyed = 3000;

  static std::string KeyText(int I) {
    // Keys that sort apart from the order of the object numbers.
    return "k" + std::to_string((I * 7919) % 10007) + "-" + std::to_string(I);
  }
  // The database with one index, idx0 (a second index would double every count here).
  std::unique_ptr<TKeyedDb> OpenOneIndex(std::uint16_t Mode) const {
    auto Db = std::make_unique<TKeyedDb>();
    Db->SecondIndex = false;
    Db->Open(AnsiString(Base().c_str()), Mode);
    return Db;
  }
  // Makes the database with its Keyed objects in one bulk update, and closes it.
  void MakeKeyed() {
    auto Db = OpenOneIndex(DbCreate);
    ASSERT_TRUE(Db->StartBulkUpDate());
    for (int I = 0; I < Keyed; ++I) FNumbers.push_back(No(SaveKeyed(*Db, KeyText(I))));
    ASSERT_TRUE(Db->EndBulkUpDate());
  }
  std::int32_t Number(int I) const { return FNumbers.at(static_cast<std::size_t>(I)); }
  // The object number of the object filed under Key.
  static std::int32_t NumberOf(TKVMultiUserDBObjectFile& Db, const std::string& Key) {
    auto* Obj = Db.ReadFileObjectBySecondaryIndex(AnsiString(Key.c_str()), idx0, true, true);
    return Obj != nullptr ? No(dynamic_cast<TKeyedObj*>(Obj)) : 0;
  }
  // Object No read by its number, given Key and saved.
  static void SaveUnder(TKVMultiUserDBObjectFile& Db, std::int32_t No, const std::string& Key) {
    auto* Obj = dynamic_cast<TKeyedObj*>(Db.ReadFileObjectByIndex(No));
    ASSERT_NE(Obj, nullptr) << No;
    Obj->Key = AnsiString(Key.c_str());
    ASSERT_TRUE(Obj->SaveToDb()) << No;
  }
  // The entries of the index file, sorted by object number.
  TEntries ByNumber() const {
    TEntries Found = OnDisk();
    std::sort(Found.begin(), Found.end(),
              [](const auto& A, const auto& B) { return A.second < B.second; });
    return Found;
  }
  // The entries MakeKeyed files, with Changes made (object number, key; "": no entry), sorted
  // by object number.
  TEntries Expected(const std::map<std::int32_t, std::string>& Changes) const {
    std::map<std::int32_t, std::string> Keys;
    for (int I = 0; I < Keyed; ++I) Keys[Number(I)] = KeyText(I);
    for (const auto& [Changed, Key] : Changes) Keys[Changed] = Key;
    TEntries Out;
    for (const auto& [Filed, Key] : Keys) {
      if (!Key.empty()) Out.emplace_back(Key, Filed);
    }
    return Out;
  }

  std::vector<std::int32_t> FNumbers;
};

// A process's first keyed save passes no more entries than its later ones: the list was read
// by a lookup, or is read by the save itself, and in that case the save passes what the read
// alone does. Each change of a key finds the object's old entry without a pass over the list.
TEST_F(SupIndexEntrySearch, AProcessFirstKeyedSavePassesNoMoreEntriesThanItsLaterOnes) {
  MakeKeyed();
  // What a read of the list passes, in an index of its own.
  const std::uint64_t Read = EntriesPassedBy([&] {
    TKVSupIndexRef Alone(idx0, AnsiString(Base().c_str()));
    ASSERT_EQ(Alone.IndexList()->GetCount(), Keyed);
  });
  ASSERT_GE(Read, static_cast<std::uint64_t>(Keyed));
  constexpr std::uint64_t NoPass = Keyed / 10;
  std::int32_t Made = 0;
  {
    SCOPED_TRACE("the list read by a lookup");
    auto Db = OpenOneIndex(DbOpenReadWrite);
    ASSERT_EQ(NumberOf(*Db, KeyText(5)), Number(5));
    EXPECT_LT(EntriesPassedBy([&] { SaveUnder(*Db, Number(10), "moved-10"); }), NoPass);
    EXPECT_LT(EntriesPassedBy([&] { SaveUnder(*Db, Number(11), "moved-11"); }), NoPass);
    EXPECT_LT(EntriesPassedBy([&] { Made = No(SaveKeyed(*Db, "made")); }), NoPass);
  }
  {
    SCOPED_TRACE("the list read by the save");
    auto Db = OpenOneIndex(DbOpenReadWrite);
    EXPECT_LT(EntriesPassedBy([&] { SaveUnder(*Db, Number(20), "moved-20"); }), Read + NoPass);
    EXPECT_LT(EntriesPassedBy([&] { SaveUnder(*Db, Number(21), "moved-21"); }), NoPass);
    EXPECT_LT(EntriesPassedBy([&] { SaveUnder(*Db, Number(10), ""); }), NoPass);
  }
  EXPECT_EQ(ByNumber(), Expected({{Number(10), ""},
                                  {Number(11), "moved-11"},
                                  {Number(20), "moved-20"},
                                  {Number(21), "moved-21"},
                                  {Made, "made"}}));
}

// Another process changes keys between two saves of this process: it moves an object's entry
// to the other end of the list, removes one, and files new ones in front of every other. This
// process reads the list again at its next save, passing what that read passes, and finds
// each object's entry where it stands now, for a key it changes and for one it removes.
TEST_F(SupIndexEntrySearch, EntriesAnotherProcessMovedBetweenTwoSavesAreFoundWhereTheyStand) {
  MakeKeyed();
  const std::uint64_t Read = EntriesPassedBy([&] {
    TKVSupIndexRef Alone(idx0, AnsiString(Base().c_str()));
    ASSERT_EQ(Alone.IndexList()->GetCount(), Keyed);
  });
  auto Db = OpenOneIndex(DbOpenReadWrite);
  SaveUnder(*Db, Number(100), "moved-100");

  TChildProcess Other([this](TChildProcess&) {
    auto Its = OpenOneIndex(DbOpenReadWrite);
    SaveUnder(*Its, Number(200), "~last");  // sorts behind every key
    SaveUnder(*Its, Number(300), "");
    for (int I = 0; I < 3; ++I) SaveKeyed(*Its, "!first-" + std::to_string(I));
    return Its->LastDbError().IsEmpty() && !HasFailure() ? 0 : 1;
  });
  ASSERT_EQ(Other.Wait(), 0);

  // The list the other process left is read again once.
  EXPECT_LT(EntriesPassedBy([&] { SaveUnder(*Db, Number(101), "moved-101"); }), Read + Keyed / 10);
  EXPECT_LT(EntriesPassedBy([&] { SaveUnder(*Db, Number(200), "moved-200"); }), Keyed / 10u);
  SaveUnder(*Db, Number(100), "");
  const std::int32_t First0 = NumberOf(*Db, "!first-0");
  const std::int32_t First1 = NumberOf(*Db, "!first-1");
  const std::int32_t First2 = NumberOf(*Db, "!first-2");
  ASSERT_GT(First0, 0);
  ASSERT_GT(First1, 0);
  ASSERT_GT(First2, 0);
  ASSERT_TRUE(Db->DeleteObject(First1));
  SaveUnder(*Db, First2, "!first-2-again");
  EXPECT_TRUE(Db->LastDbError().IsEmpty()) << SharevaultTesting::S(Db->LastDbError());

  EXPECT_EQ(ByNumber(), Expected({{Number(100), ""},
                                  {Number(101), "moved-101"},
                                  {Number(200), "moved-200"},
                                  {Number(300), ""},
                                  {First0, "!first-0"},
                                  {First2, "!first-2-again"}}));
}

// A list holding two entries of one object that no read of a file checked (a client's whole
// list put in place by its server) is searched entry by entry: a change of that object's key
// removes both entries.
TEST_F(SupIndexEntrySearch, AListWithTwoEntriesOfOneObjectLosesBothAtTheObjectsNextKey) {
  MakeKeyed();
  auto Db = OpenOneIndex(DbOpenReadWrite);
  TKVSupIndexRef* Index = Db->SupIndex(idx0);
  ASSERT_NE(Index->IndexList(), nullptr);
  TKVSupIndexKeyList Client;
  Client.Assign(*Index->CurrentList());
  Client.AppendKey(AnsiString("again-7"), Number(7));
  Index->RemoteUpdate(&Client, 0, true);
  ASSERT_EQ(Index->CurrentList()->GetCount(), Keyed + 1);

  SaveUnder(*Db, Number(7), "moved-7");
  SaveUnder(*Db, Number(8), "moved-8");
  EXPECT_EQ(ByNumber(), Expected({{Number(7), "moved-7"}, {Number(8), "moved-8"}}));
}

// A bulk update that deletes objects and saves others in turn finds each entry through the ids
// its deletes keep as its saves do: none of its steps passes the list.
TEST_F(SupIndexEntrySearch, ABulkUpdateDeletingAndSavingInTurnPassesNoEntriesPerStep) {
  MakeKeyed();
  auto Db = OpenOneIndex(DbOpenReadWrite);
  ASSERT_TRUE(Db->StartBulkUpDate());
  ASSERT_EQ(NumberOf(*Db, KeyText(5)), Number(5));
  std::map<std::int32_t, std::string> Changes;
  EXPECT_LT(EntriesPassedBy([&] {
              for (int I = 0; I < 10; ++I) {
                ASSERT_TRUE(Db->DeleteObject(Number(I)));
                SaveUnder(*Db, Number(100 + I), "bulk-" + std::to_string(I));
                Changes[Number(I)] = "";
                Changes[Number(100 + I)] = "bulk-" + std::to_string(I);
              }
            }),
            Keyed / 10u);
  ASSERT_TRUE(Db->EndBulkUpDate());
  EXPECT_EQ(ByNumber(), Expected(Changes));
}

// A remote client keeps its list in memory through its saves: each save finds the object's
// entry through the ids of the list's entries, and the list follows every change.
class SupIndexRemoteEntrySearch : public SharevaultTesting::RemoteSupIndexTest {};

TEST_F(SupIndexRemoteEntrySearch, AClientsSavesFindTheirEntriesWithoutAPassOverItsList) {
  constexpr int Objects = 400;
  std::vector<TKeyedObj*> Saved;
  for (int I = 0; I < Objects; ++I) Saved.push_back(SaveKeyed(*Client, "c" + std::to_string(I)));
  TKVSupIndexRef* Index = Client->SupIndex(idx3);
  ASSERT_EQ(Index->IndexList()->GetCount(), Objects);
  const auto Save = [&](int I, const std::string& Key) {
    TKeyedObj* Obj = Saved[static_cast<std::size_t>(I)];
    Obj->Key = AnsiString(Key.c_str());
    ASSERT_TRUE(Obj->SaveToDb()) << I;
  };
  EXPECT_LT(EntriesPassedBy([&] {
              Save(10, "moved-10");
              Save(11, "!first");
              Save(12, "");
              Save(10, "moved-10-again");
            }),
            Objects / 10u);
  TEntries Expected;
  for (int I = 0; I < Objects; ++I) {
    const std::string Key = I == 10   ? "moved-10-again"
                            : I == 11 ? "!first"
                            : I == 12 ? ""
                                      : "c" + std::to_string(I);
    if (!Key.empty()) Expected.emplace_back(Key, No(Saved[static_cast<std::size_t>(I)]));
  }
  const auto ByKey = [](TEntries Entries) {
    std::sort(Entries.begin(), Entries.end());
    return Entries;
  };
  EXPECT_EQ(ByKey(SharevaultTesting::Entries(*Index->CurrentList())), ByKey(Expected));
  EXPECT_EQ(ByKey(OnDisk('3')), ByKey(Expected));
}

}  // namespace
}  // namespace Sharevault
