// Keeping supplementary indexes current: new keys, changed keys, removed entries, the bulk
// update's lists in memory, and clearing the index files.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/FileStamp.h"
#include "Platform/PlatformText.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::WriteFileBytes;
using SharevaultTesting::B;
using SharevaultTesting::Entries;
using SharevaultTesting::IndexImage;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;
using SharevaultTesting::TKeyedObj;

using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

class SupIndexUpkeep : public SharevaultTesting::SupIndexClockTest {
 protected:
  Platform::TFileStamp Stamp(char Slot = '0') const {
    return Platform::FileStampOf(Platform::Utf8ToUnicode(IndexFile(Slot)));
  }
};

TEST_F(SupIndexUpkeep, AnObjectHasOneEntryUnderItsLatestKey) {
  auto Db = OpenKeyed(DbCreate);
  TKeyedObj* Obj = NewKeyed(*Db, "Smith");
  TKeyedObj* Other = NewKeyed(*Db, "Jones");
  TKVSupIndexRef* Index = Db->SupIndex(idx0);

  EXPECT_TRUE(Index->UpdateIndex(Obj));
  EXPECT_TRUE(Index->UpdateIndex(Other));
  EXPECT_EQ(OnDisk(), (TEntries{{"Jones", No(Other)}, {"Smith", No(Obj)}}));
  EXPECT_EQ(Db->IndexLastChange(idx0), StartTime());

  // An unchanged key leaves the file alone, its stamp included.
  const std::string Image = IndexBytes();
  const Platform::TFileStamp Before = Stamp();
  Clock += 1;
  EXPECT_FALSE(Index->UpdateIndex(Obj));
  EXPECT_EQ(IndexBytes(), Image);
  EXPECT_EQ(Stamp(), Before);
  EXPECT_NE(Db->IndexLastChange(idx0), StartTime() + 1);

  struct TStep {
    std::string Key;
    TEntries Expected;
  };
  const std::string Long300(300, 'q');
  for (const TStep& Step : std::vector<TStep>{
           {"Smyth", {{"Jones", No(Other)}, {"Smyth", No(Obj)}}},
           {"smyth", {{"Jones", No(Other)}, {"smyth", No(Obj)}}},
           {"Smyth", {{"Jones", No(Other)}, {"Smyth", No(Obj)}}},
           {Long300, {{"Jones", No(Other)}, {std::string(250, 'q'), No(Obj)}}},
           {"", {{"Jones", No(Other)}}},
       }) {
    SCOPED_TRACE(Step.Key);
    Obj->Key = AnsiString(Step.Key.c_str());
    EXPECT_TRUE(Index->UpdateIndex(Obj));
    EXPECT_EQ(OnDisk(), Step.Expected);
    EXPECT_EQ(Entries(*Index->CurrentList()), Step.Expected);
  }
  EXPECT_EQ(Db->IndexLastChange(idx0), StartTime() + 1);
  // No key and no entry: nothing to do.
  EXPECT_FALSE(Index->UpdateIndex(Obj));

  // A key function that raises files the object under the error key.
  Obj->Key = "Brown";
  Obj->Raise = true;
  EXPECT_TRUE(Index->UpdateIndex(Obj));
  EXPECT_EQ(OnDisk(), (TEntries{{"BIG INDEX ERROR", No(Obj)}, {"Jones", No(Other)}}));
  Obj->Raise = false;
  EXPECT_TRUE(Index->UpdateIndex(Obj));
  EXPECT_EQ(OnDisk(), (TEntries{{"Brown", No(Obj)}, {"Jones", No(Other)}}));
}

TEST_F(SupIndexUpkeep, EveryDeclaredIndexIsUpdatedButNeverFromInsideAKeyFunction) {
  auto Db = OpenKeyed(DbCreate);
  TKeyedObj* Inner = NewKeyed(*Db, "inner");
  TKeyedObj* Outer = NewKeyed(*Db, "outer");
  // Each new number took the register lock, whose holding the control object stored: its
  // saves asked the key function too.
  Db->KeyCalls = 0;
  Db->Hook = [&](TKVMultiUserDbBaseObj* Obj) {
    if (Obj == Outer) Db->UpdateIndexFiles(Inner);
  };
  Db->UpdateIndexFiles(Outer);
  EXPECT_EQ(Db->KeyCalls, 1);
  EXPECT_EQ(OnDisk('0'), (TEntries{{"outer", No(Outer)}}));
  EXPECT_EQ(OnDisk('B'), (TEntries{{"outer", No(Outer)}}));
  // Once the outer update is over, updates run again.
  Db->Hook = nullptr;
  Db->UpdateIndexFiles(Inner);
  EXPECT_EQ(OnDisk('0'), (TEntries{{"inner", No(Inner)}, {"outer", No(Outer)}}));

  // Without an object every index reads its file again.
  WriteFileBytes(IndexFile('B'), IndexImage({{"from elsewhere", 77}}));
  Db->SupIndex(idx0)->ChangeList([&](TKVSupIndexKeyList& L) { L.AddKey("only in memory", 5); });
  Db->UpdateIndexFiles(nullptr);
  EXPECT_EQ(Entries(*Db->SupIndex(idx0)->CurrentList()),
            (TEntries{{"inner", No(Inner)}, {"outer", No(Outer)}}));
  EXPECT_EQ(Entries(*Db->SupIndex(idxB)->CurrentList()), (TEntries{{"from elsewhere", 77}}));
}

TEST_F(SupIndexUpkeep, AFailedUpdateIsLoggedAndLeavesTheFile) {
  auto Db = OpenKeyed(DbCreate);
  std::vector<std::pair<std::string, std::int32_t>> Full;
  for (int I = 0; I < 60000; ++I) Full.emplace_back("k" + std::to_string(100000 + I), I + 100);
  const std::string Image = IndexImage(Full);
  WriteFileBytes(IndexFile(), Image);
  TKeyedObj* Obj = NewKeyed(*Db, "one too many");
  EXPECT_FALSE(Db->SupIndex(idx0)->UpdateIndex(Obj));
  EXPECT_EQ(IndexBytes(), Image);
  EXPECT_NE(Log().find("UpdateIndex::.VX0::Index Exceeds 60000 :: Idx0"), std::string::npos);
  EXPECT_EQ(Db->IndexLastChange(idx0), StartTime());
}

// An index file holds at most 60000 entries. A save whose key would be one more stores the
// object, leaves the file as it is and tells the saver (raised, or in the last error with
// errors suppressed); a key that replaces one, or a key after a removal, is filed as ever.
TEST_F(SupIndexUpkeep, AKeyPastAFullIndexIsRefusedToTheSaverAndTheFileKeepsItsEntries) {
  auto Db = OpenKeyed(DbCreate);
  Db->SecondIndex = false;
  TKeyedObj* Held = SaveKeyed(*Db, "held");
  std::vector<std::pair<std::string, std::int32_t>> Full;
  for (int I = 0; I < 59999; ++I) Full.emplace_back("k" + std::to_string(100000 + I), I + 100);
  Full.emplace_back("l held", No(Held));
  WriteFileBytes(IndexFile(), IndexImage(Full));
  Held->Key = "l held";
  const std::string Image = IndexBytes();

  for (const bool Suppressed : {false, true}) {
    SCOPED_TRACE(Suppressed ? "errors suppressed" : "errors raised");
    Db->SetSuppressDbErrors(Suppressed);
    auto* Extra = new TKeyedObj(nullptr, nullptr);
    Extra->Key = AnsiString(Suppressed ? "one more, suppressed" : "one more");
    std::string Raised;
    try {
      EXPECT_TRUE(Db->WriteIndexedObject(Extra));
    } catch (const std::exception& E) {
      Raised = E.what();
    }
    const std::string Told = Suppressed ? S(Db->LastDbError()) : Raised;
    EXPECT_NE(Told.find("UpdateIndex::.VX0::Object " + std::to_string(No(Extra)) +
                        "::Index Exceeds 60000 :: Idx0"),
              std::string::npos)
        << Told;
    EXPECT_EQ(IndexBytes(), Image);
    EXPECT_NE(Db->ReadFileObjectByIndex(No(Extra)), nullptr);
  }

  Db->SetSuppressDbErrors(false);
  Held->Key = "m held, changed";
  ASSERT_TRUE(Held->SaveToDb());
  EXPECT_EQ(OnDisk('0').back(),
            (std::pair<std::string, std::int32_t>("m held, changed", No(Held))));
  EXPECT_EQ(OnDisk('0').size(), 60000u);
  ASSERT_TRUE(Db->DeleteObject(No(Held)));
  SaveKeyed(*Db, "n last one in");
  EXPECT_EQ(OnDisk('0').size(), 60000u);
  EXPECT_EQ(OnDisk('0').back().first, "n last one in");
}

// A bulk update that files more keys than a file holds writes the file full, the keys of the
// lowest object numbers, and reports the rest when it ends: the index is never left without
// its file.
TEST_F(SupIndexUpkeep, ABulkUpdatePastAFullIndexWritesTheFileFullAndReportsTheRest) {
  auto Db = OpenKeyed(DbCreate);
  Db->SecondIndex = false;
  constexpr int Keys = 60005;
  std::vector<std::int32_t> Numbers;
  ASSERT_TRUE(Db->StartBulkUpDate());
  for (int I = 0; I < Keys; ++I) {
    Numbers.push_back(No(SaveKeyed(*Db, "k" + std::to_string(100000 + I))));
  }
  std::string Raised;
  try {
    Db->EndBulkUpDate();
  } catch (const std::exception& E) {
    Raised = E.what();
  }
  EXPECT_NE(Raised.find("UpdateIndex::.VX0::5 keys not filed::Index Exceeds 60000 :: Idx0"),
            std::string::npos)
      << Raised;
  Db.reset();

  auto Reopened = OpenKeyed(DbOpenReadWrite);
  const TKVSupIndexKeyListSnapshot List = Reopened->SecondaryIndexStringList(idx0, true);
  ASSERT_EQ(List->GetCount(), 60000);
  Reopened->SetSuppressDbErrors(true);
  for (const int I : {0, 30000, Keys - 6}) {
    TKVMultiUserDbBaseObj* Found = Reopened->ReadFileObjectBySecondaryIndex(
        AnsiString(("k" + std::to_string(100000 + I)).c_str()), idx0, true, false);
    ASSERT_NE(Found, nullptr) << I;
    EXPECT_EQ(Found->IndexObj()->index(), Numbers[static_cast<std::size_t>(I)]);
  }
  EXPECT_EQ(Reopened->ReadFileObjectBySecondaryIndex(
                AnsiString(("k" + std::to_string(100000 + Keys - 1)).c_str()), idx0, true, false),
            nullptr);
}

TEST_F(SupIndexUpkeep, ADeleteRemovesTheEntryAndKeepsTheCursorOnItsEntry) {
  auto Db = OpenKeyed(DbCreate);
  WriteFileBytes(IndexFile(), IndexImage({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}}));
  TKVSupIndexRef* Index = Db->SupIndex(idx0);
  Db->SecondaryIndexStringList(idx0, true);

  // Before the cursor: the cursor stays on its entry.
  EXPECT_EQ(Index->SetCurrenTIndex(2), 3);
  Index->DeleteReferenceFromIndex(1);
  EXPECT_EQ(OnDisk(), (TEntries{{"b", 2}, {"c", 3}, {"d", 4}}));
  EXPECT_EQ(Index->CurrentPosition(), 1);
  EXPECT_EQ(Index->GetNextIndex(), 4);
  // Under the cursor: the cursor goes to the entry before it.
  EXPECT_EQ(Index->SetCurrenTIndex(1), 3);
  Index->DeleteReferenceFromIndex(3);
  EXPECT_EQ(Index->CurrentPosition(), 0);
  EXPECT_EQ(Index->GetNextIndex(), 4);
  // After the cursor: nothing moves.
  EXPECT_EQ(Index->SetCurrenTIndex(0), 2);
  Index->DeleteReferenceFromIndex(4);
  EXPECT_EQ(Index->CurrentPosition(), 0);
  EXPECT_EQ(OnDisk(), (TEntries{{"b", 2}}));

  // A number without an entry leaves the file as it was.
  const std::string Image = IndexBytes();
  const Platform::TFileStamp Before = Stamp();
  Index->DeleteReferenceFromIndex(42);
  EXPECT_EQ(IndexBytes(), Image);
  EXPECT_EQ(Stamp(), Before);

  // Without a file the index gets a sound empty one.
  ASSERT_TRUE(Platform::DeleteFile(Platform::Utf8ToUnicode(IndexFile())));
  Index->DeleteReferenceFromIndex(2);
  EXPECT_EQ(IndexBytes(), B({0x69, 0x2B, 0x00, 0x00, 0x6A, 0x2B}));
  EXPECT_NE(Log().find("Recreating Index from delete" + IndexFile()), std::string::npos);
  EXPECT_EQ(Index->CurrentList()->GetCount(), 0);
}

// An object's key becomes empty after another database object on the same files filed a key
// for it, which the list this one read before does not hold: the removal is decided on the
// list read from the file held for the change, and the entry goes from every index.
TEST_F(SupIndexUpkeep, AnEmptyKeyRemovesAnEntryFiledSinceTheListWasRead) {
  auto First = OpenKeyed(DbCreate);
  TKeyedObj* Obj = SaveKeyed(*First, "");
  const std::int32_t N = No(Obj);
  EXPECT_EQ(Entries(*First->SecondaryIndexStringList(idx0, true)), TEntries{});
  {
    auto Second = OpenKeyed(DbOpenReadWrite);
    auto* Theirs = dynamic_cast<TKeyedObj*>(Second->ReadFileObjectByIndex(N));
    ASSERT_NE(Theirs, nullptr);
    Theirs->Key = "SECOND";
    ASSERT_TRUE(Theirs->SaveToDb());
  }
  ASSERT_EQ(OnDisk('0'), (TEntries{{"SECOND", N}}));
  Clock += 1.0 / 86400;
  Obj->RefreshFromDb(false);
  ASSERT_EQ(S(Obj->Key), "SECOND");
  Obj->Key = "";
  ASSERT_TRUE(Obj->SaveToDb());
  EXPECT_EQ(OnDisk('0'), TEntries{});
  EXPECT_EQ(OnDisk('B'), TEntries{});
  EXPECT_EQ(First->ReadFileObjectBySecondaryIndex("SECOND", idx0, true, true), nullptr);
}

TEST_F(SupIndexUpkeep, ADeletedObjectLeavesEveryIndex) {
  auto Db = OpenKeyed(DbCreate);
  TKeyedObj* First = NewKeyed(*Db, "a first");
  TKeyedObj* Second = NewKeyed(*Db, "b second");
  Db->UpdateIndexFiles(First);
  Db->UpdateIndexFiles(Second);
  Db->DropAnyOccuranceInSecondaryIndexes(No(First));
  EXPECT_EQ(OnDisk('0'), (TEntries{{"b second", No(Second)}}));
  EXPECT_EQ(OnDisk('B'), (TEntries{{"b second", No(Second)}}));
}

TEST_F(SupIndexUpkeep, DuringABulkUpdateOnlyTheListsInMemoryChangeUntilTheyAreWritten) {
  auto Db = OpenKeyed(DbCreate);
  TKeyedObj* Kept = NewKeyed(*Db, "kept");
  TKeyedObj* Gone = NewKeyed(*Db, "gone");
  Db->UpdateIndexFiles(Kept);
  Db->UpdateIndexFiles(Gone);
  const std::string Image0 = IndexBytes('0');
  const std::string ImageB = IndexBytes('B');

  // The start reads every file again: what only memory held is gone.
  Db->SupIndex(idx0)->ChangeList([&](TKVSupIndexKeyList& L) { L.AddKey("only in memory", 99); });
  ASSERT_TRUE(Db->StartBulkUpDate());
  EXPECT_EQ(Entries(*Db->SupIndex(idx0)->CurrentList()),
            (TEntries{{"gone", No(Gone)}, {"kept", No(Kept)}}));
  Kept->Key = "changed";
  Db->UpdateIndexFiles(Kept);
  TKeyedObj* Added = NewKeyed(*Db, "added");
  Db->UpdateIndexFiles(Added);
  Db->DropAnyOccuranceInSecondaryIndexes(No(Gone));
  EXPECT_EQ(IndexBytes('0'), Image0);
  EXPECT_EQ(IndexBytes('B'), ImageB);
  const TEntries Final{{"added", No(Added)}, {"changed", No(Kept)}};
  EXPECT_EQ(Entries(*Db->SecondaryIndexStringList(idx0, true)), Final);

  ASSERT_TRUE(Db->EndBulkUpDate());
  EXPECT_EQ(OnDisk('0'), Final);
  EXPECT_EQ(OnDisk('B'), Final);

  // Outside a bulk update the lists are written only by the updates themselves.
  Db->SupIndex(idx0)->ChangeList([&](TKVSupIndexKeyList& L) { L.AddKey("stray", 9); });
  Db->WriteSupplementaryIndexs();
  EXPECT_EQ(OnDisk('0'), Final);
}

TEST_F(SupIndexUpkeep, ClearingRemovesEveryIndexFileButKeepsTheListsInMemory) {
  auto Db = OpenKeyed(DbCreate);
  TKeyedObj* Obj = NewKeyed(*Db, "key");
  Db->UpdateIndexFiles(Obj);
  WriteFileBytes(IndexFile('7'), IndexImage({}));
  ASSERT_FALSE(IndexBytes('B').empty());

  Db->ClearAllIndexFiles();
  for (const std::string& Name :
       {Base() + ".VIX", IndexFile('0'), IndexFile('7'), IndexFile('B')}) {
    EXPECT_FALSE(Platform::FileExists(Platform::Utf8ToUnicode(Name))) << Name;
  }
  EXPECT_TRUE(Platform::FileExists(Platform::Utf8ToUnicode(Base() + ".VDB")));
  EXPECT_EQ(Db->SupIndex(idx0)->CurrentList()->GetCount(), 1);
  // The next reload finds no file: an empty list.
  EXPECT_EQ(Db->SecondaryIndexStringList(idx0, true)->GetCount(), 0);
}

}  // namespace
}  // namespace Sharevault
