// The side file of an index file after each change: it holds the list before the change, byte
// for byte, but for the entries the change took out, written over with zeros, whichever
// entries the change spliced in or out (at the head, in the middle, at the end), after a
// change another process made in between, and after a process that read the file afresh; no
// key a change removed stays in either file. Once the files' stamps are settled, a change
// writes into the side file only the span that differs from what this process left there
// (from the lower of the last change's first splice and its own), and only while the side
// file's stamp says nobody wrote it since; a change that takes no entry out writes nothing
// over the old file.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileStamp.h"
#include "Platform/SystemCallCounter.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace Sharevault {
namespace {

using SharevaultTesting::TKeyedObj;
using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

class SupIndexSideFile : public SharevaultTesting::SupIndexTest {
 protected:
  std::string SideFile() const { return Dir.File(".db.VX0.new"); }
  std::string SideBytes() const { return PlatformTesting::ReadFileBytes(SideFile()); }
  Platform::TFileStamp StampOf(const std::string& File) const {
    return Platform::FileStampOf(Platform::Utf8ToUnicode(File));
  }
  // Waits until both files' stamps are settled behind the clock, of both indexes (idx0, idxB):
  // a change then settles its own, and the one after it knows what the side file holds.
  void WaitForSettledStamps() const {
    const auto Settled = [this](const std::string& File) {
      return !std::filesystem::exists(File) || Platform::StampSettled(StampOf(File));
    };
    const auto AllSettled = [&] {
      return Settled(IndexFile()) && Settled(SideFile()) && Settled(IndexFile('B')) &&
             Settled(Dir.File(".db.VXB.new"));
    };
    for (int Wait = 0; Wait < 60000 && !AllSettled(); ++Wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Image (an index file's bytes) with the entries in Removed written over with zeros.
  static std::string Wiped(std::string Image, const TEntries& Removed) {
    for (const auto& Entry : Removed) {
      const std::string Bytes = SharevaultTesting::IndexImage({Entry}).substr(4);
      const std::size_t EntryBytes = Bytes.size() - 2;  // without the end marker
      const std::size_t At = Image.find(Bytes.substr(0, EntryBytes), 4);
      EXPECT_NE(At, std::string::npos) << Entry.first;
      if (At != std::string::npos) Image.replace(At, EntryBytes, EntryBytes, '\0');
    }
    return Image;
  }
  static TEntries Minus(const TEntries& A, const TEntries& B) {
    TEntries Out;
    for (const auto& Entry : A) {
      if (std::find(B.begin(), B.end(), Entry) == B.end()) Out.push_back(Entry);
    }
    return Out;
  }
};

TEST_F(SupIndexSideFile, AfterEveryChangeTheSideFileHoldsTheOldListWithoutTheEntriesTakenOut) {
  auto Db = OpenKeyed(DbCreate);
  std::vector<TKeyedObj*> Saved;
  for (const char* Key : {"kilo", "echo", "tango", "mike", "bravo"})
    Saved.push_back(SaveKeyed(*Db, Key));
  auto Other = OpenKeyed(DbOpenReadWrite);
  const std::vector<std::pair<const char*, std::function<void()>>> Changes = {
      {"a key filed in the middle", [&] { Saved.push_back(SaveKeyed(*Db, "lima")); }},
      {"a key filed at the head", [&] { Saved.push_back(SaveKeyed(*Db, "alpha")); }},
      {"a key filed at the end", [&] { Saved.push_back(SaveKeyed(*Db, "zulu")); }},
      {"a longer key in place of a shorter one",
       [&] {
         Saved[1]->Key = "echo-echo-echo";
         ASSERT_TRUE(Saved[1]->SaveToDb());
       }},
      {"a shorter key, moved to the head",
       [&] {
         Saved[2]->Key = "a";
         ASSERT_TRUE(Saved[2]->SaveToDb());
       }},
      {"an object deleted", [&] { ASSERT_TRUE(Db->DeleteObject(No(Saved[3]))); }},
      {"a key filed by another process", [&] { SaveKeyed(*Other, "hotel"); }},
      {"a key filed after another process's change",
       [&] { Saved.push_back(SaveKeyed(*Db, "golf")); }},
      {"the entry at the end deleted", [&] { ASSERT_TRUE(Db->DeleteObject(No(Saved[7]))); }},
      {"a key moved from the head to the end",
       [&] {
         Saved[2]->Key = "yankee";
         ASSERT_TRUE(Saved[2]->SaveToDb());
       }},
  };
  for (const auto& [Name, Change] : Changes) {
    SCOPED_TRACE(Name);
    const std::string IndexBefore = IndexBytes();
    const TEntries Before = OnDisk();
    Change();
    const TEntries Removed = Minus(Before, OnDisk());
    EXPECT_EQ(SideBytes(), Wiped(IndexBefore, Removed));
  }
  for (const char* Gone : {"mike", "tango", "zulu"}) {
    EXPECT_EQ(IndexBytes().find(Gone), std::string::npos) << Gone;
    EXPECT_EQ(SideBytes().find(Gone), std::string::npos) << Gone;
  }
  EXPECT_NE(SideBytes().find("hotel"), std::string::npos);
}

TEST_F(SupIndexSideFile, NoKeyAChangeRemovedStaysInEitherFile) {
  auto Db = OpenKeyed(DbCreate);
  Db->SecondIndex = false;
  std::vector<TKeyedObj*> Saved;
  for (const char* Key : {"kilo", "echo", "tango", "mike", "bravo", "oscar", "quebec"})
    Saved.push_back(SaveKeyed(*Db, Key));
  // Each change takes out a key, some of them two changes in a row, some after a change that
  // took out none: every key taken out is gone from both files once the save has returned.
  const std::vector<std::pair<int, const char*>> Renames = {
      {0, "kilogram"}, {1, "x-ray"}, {0, "delta"}, {2, "sierra"},   {3, "zz"},
      {4, "bravo2"},   {5, "a"},     {1, "romeo"}, {6, "november"},
  };
  std::vector<std::string> Removed;
  const auto NoRemovedKeyOnDisk = [&] {
    for (const std::string& Gone : Removed) {
      const bool StillFiled = std::any_of(Saved.begin(), Saved.end(), [&](TKeyedObj* Obj) {
        return S(Obj->Key).find(Gone) != std::string::npos;
      });
      if (StillFiled) continue;
      EXPECT_EQ(IndexBytes().find(Gone), std::string::npos) << Gone;
      EXPECT_EQ(SideBytes().find(Gone), std::string::npos) << Gone;
    }
  };
  for (const auto& [Which, Key] : Renames) {
    SCOPED_TRACE(Key);
    Removed.push_back(S(Saved[static_cast<std::size_t>(Which)]->Key));
    Saved[static_cast<std::size_t>(Which)]->Key = Key;
    ASSERT_TRUE(Saved[static_cast<std::size_t>(Which)]->SaveToDb());
    NoRemovedKeyOnDisk();
    Saved.push_back(SaveKeyed(*Db, std::string("new-") + Key));  // a change that takes none out
    NoRemovedKeyOnDisk();
  }
}

TEST_F(SupIndexSideFile, AChangeThatTakesNoEntryOutWritesNothingOverTheOldFile) {
  auto Db = OpenKeyed(DbCreate);
  Db->SecondIndex = false;
  for (const char* Key : {"kilo", "echo", "tango"}) SaveKeyed(*Db, Key);
  const std::string IndexBefore = IndexBytes();
  const Platform::TFileStamp StampBefore = StampOf(IndexFile());
  SaveKeyed(*Db, "bravo");
  // The old index file, now under the side file's name, as it was: its bytes and its stamp.
  EXPECT_EQ(SideBytes(), IndexBefore);
  EXPECT_EQ(StampOf(SideFile()), StampBefore);
}

TEST_F(SupIndexSideFile, TheSideFileIsWrittenFromTheLowerOfTheLastChangesFirstSpliceAndItsOwn) {
  auto Db = OpenKeyed(DbCreate);
  Db->SecondIndex = false;
  TEntries Model;
  std::vector<TKeyedObj*> Saved;
  const auto File = [&](const std::string& Key) {
    Saved.push_back(SaveKeyed(*Db, Key));
    Model.emplace_back(Key, No(Saved.back()));
  };
  const auto Rename = [&](std::size_t Which, const std::string& Key) {
    const std::int32_t Number = No(Saved[Which]);
    Saved[Which]->Key = AnsiString(Key.c_str());
    ASSERT_TRUE(Saved[Which]->SaveToDb());
    for (auto& Entry : Model) {
      if (Entry.second == Number) Entry.first = Key;
    }
  };
  for (const char* Key : {"kilo", "echo", "tango", "mike", "golf", "papa"}) File(Key);
  // A splice near the head, then one near the end, then the other way round, and changes that
  // take an entry out at one end and file it at the other: each change after the first finds
  // the side file equal to its list only up to the lower of the two splices.
  const std::vector<std::pair<const char*, std::function<void()>>> Changes = {
      {"a key at the head", [&] { File("aa"); }},
      {"a key at the end", [&] { File("zz"); }},
      {"a key at the end again", [&] { File("zzz"); }},
      {"a key at the head again", [&] { File("ab"); }},
      {"a key in the middle", [&] { File("lima"); }},
      {"the head's key moved to the end", [&] { Rename(6, "zzzz"); }},
      {"the end's key moved to the head", [&] { Rename(7, "a"); }},
      {"a key moved within the middle", [&] { Rename(3, "november"); }},
      {"a key at the end", [&] { File("zzzzz"); }},
  };
  for (const auto& [Name, Change] : Changes) {
    SCOPED_TRACE(Name);
    WaitForSettledStamps();
    Change();
    TEntries Sorted = Model;
    std::sort(Sorted.begin(), Sorted.end());
    EXPECT_EQ(IndexBytes(), SharevaultTesting::IndexImage(Sorted));
  }
}

TEST_F(SupIndexSideFile, ASideFileAnotherWriterLeftIsWrittenWhole) {
  auto Db = OpenKeyed(DbCreate);
  Db->SecondIndex = false;
  std::vector<std::int32_t> Numbers;
  for (const char* Key : {"kilo", "echo", "tango", "mike", "bravo"})
    Numbers.push_back(No(SaveKeyed(*Db, Key)));
  WaitForSettledStamps();
  Numbers.push_back(No(SaveKeyed(*Db, "lima")));
  Numbers.push_back(No(SaveKeyed(*Db, "zulu")));
  // A writer killed in its write of the side file left another head there, one size.
  std::string Side = SideBytes();
  ASSERT_EQ(Side.substr(5, 5), "bravo");
  Side[5] = 'B';
  PlatformTesting::WriteFileBytes(SideFile(), Side);
  Numbers.push_back(No(SaveKeyed(*Db, "zz")));
  const std::string Expected = SharevaultTesting::IndexImage({{"bravo", Numbers[4]},
                                                              {"echo", Numbers[1]},
                                                              {"kilo", Numbers[0]},
                                                              {"lima", Numbers[5]},
                                                              {"mike", Numbers[3]},
                                                              {"tango", Numbers[2]},
                                                              {"zulu", Numbers[6]},
                                                              {"zz", Numbers[7]}});
  EXPECT_EQ(IndexBytes(), Expected);
  Numbers.push_back(No(SaveKeyed(*Db, "zzz")));
  EXPECT_EQ(SideBytes(), Expected);
  EXPECT_EQ(OnDisk().size(), 9u);
}

// A list put in place of an index file it was not read from (another process wrote the file
// since): the old file's entries are not where this list's were, and it is written over whole.
TEST_F(SupIndexSideFile, AListPutInPlaceOfAFileAnotherProcessWroteLeavesNoneOfItsKeys) {
  auto Db = OpenKeyed(DbCreate);
  Db->SecondIndex = false;
  std::vector<std::int32_t> Numbers;
  for (const char* Key : {"kilo", "echo", "tango"}) Numbers.push_back(No(SaveKeyed(*Db, Key)));
  auto Other = OpenKeyed(DbOpenReadWrite);
  Other->SecondIndex = false;
  SaveKeyed(*Other, "alpha-other");
  ASSERT_NE(IndexBytes().find("alpha-other"), std::string::npos);
  ASSERT_TRUE(Db->SupIndex(idx0)->SaveToFile(nullptr));
  EXPECT_EQ(IndexBytes(), SharevaultTesting::IndexImage(
                              {{"echo", Numbers[1]}, {"kilo", Numbers[0]}, {"tango", Numbers[2]}}));
  EXPECT_EQ(SideBytes().find("alpha-other"), std::string::npos);
}

// The calls on the index files a keyed save makes beyond its object's own save, with both
// files' stamps settled and known so (no list read back): the held file's stamp is the one its
// name showed once held, each written file's stamp the one its settled time gave, and a side
// file no longer than the list is not cut. Objects and keys of one length, so that the saves'
// own calls are alike: one without a key, one whose key stays, one whose key changes. Both
// indexes (idx0, idxB) file the key.
// A reader that opened the index file just before a writer put its new list in place, and got
// its lock at once when the writer let go, reads the new list: never the file the name no
// longer stands for (the old list, now the side file, with the entry taken out zeroed).
TEST_F(SupIndexSideFile, AReaderOpeningAsAWriterPutsItsListInPlaceReadsTheNewList) {
  auto Db = OpenKeyed(DbCreate);
  const std::int32_t Kilo = No(SaveKeyed(*Db, "kilo"));
  const std::int32_t Echo = No(SaveKeyed(*Db, "echo"));
  const std::int32_t Tango = No(SaveKeyed(*Db, "tango"));
  auto Reader = OpenKeyed(DbOpenReadWrite);
  PlatformTesting::TChildProcess Writer([&](PlatformTesting::TChildProcess& Self) {
    auto Theirs = OpenKeyed(DbOpenReadWrite);
    auto* Obj = dynamic_cast<TKeyedObj*>(Theirs->ReadFileObjectByIndex(Echo));
    if (Obj == nullptr) return 1;
    Self.Signal();
    Self.WaitForParent();
    Obj->Key = "";
    if (!Obj->SaveToDb()) return 2;
    Self.Signal();
    return 0;
  });
  Writer.WaitForSignal();
  // The reader's open of the index file, held between the open of its name and its lock
  // while the writer takes the entry out.
  bool Held = false;
  Platform::SetOpenToLockHook([&](const Platform::UnicodeString& Name) {
    if (Held || Platform::UnicodeToUtf8(Name) != IndexFile()) return;
    Held = true;
    Writer.Release();
    Writer.WaitForSignal();
  });
  Reader->SupIndex(idx0)->DropIndexData();
  std::string Raised;
  try {
    Reader->SecondaryIndexStringList(idx0, false);
  } catch (const std::exception& E) {
    Raised = E.what();
  }
  Platform::SetOpenToLockHook({});
  EXPECT_TRUE(Held);
  EXPECT_EQ(Writer.Wait(), 0);
  EXPECT_EQ(Raised, "");
  EXPECT_EQ(SharevaultTesting::Entries(*Reader->SupIndex(idx0)->CurrentList()),
            (TEntries{{"kilo", Kilo}, {"tango", Tango}}));
}

TEST_F(SupIndexSideFile, AKeyedSaveAsksForNoStampACallAlreadyGaveIt) {
  using Platform::TSystemCall;
  auto Db = OpenKeyed(DbCreate);
  TKeyedObj* Kilo = SaveKeyed(*Db, "kilo");
  TKeyedObj* Echo = SaveKeyed(*Db, "echo");
  TKeyedObj* Unkeyed = SaveKeyed(*Db, "");
  TKeyedObj* Keyed = SaveKeyed(*Db, "kil2");
  const auto CallsOfSave = [&](TKeyedObj* Obj, const char* Key) {
    WaitForSettledStamps();
    Obj->Key = AnsiString(Key);
    const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
    EXPECT_TRUE(Obj->SaveToDb());
    return Platform::SystemCallCounts() - Before;
  };
  const Platform::TSystemCallCounts Own = CallsOfSave(Unkeyed, "");
  // The first save after the stamps settled finds them so; the second knows them so.
  CallsOfSave(Keyed, "kil2");
  const Platform::TSystemCallCounts Kept = CallsOfSave(Keyed, "kil2");
  const Platform::TSystemCallCounts Changed = CallsOfSave(Keyed, "kil3");
  const TEntries After{{"echo", No(Echo)}, {"kil3", No(Keyed)}, {"kilo", No(Kilo)}};
  EXPECT_EQ(OnDisk('0'), After);
  EXPECT_EQ(OnDisk('B'), After);

  // The hold and the read of a list known current, each index: the open's look at the file and
  // one at its name (the file the name stands for once held), nothing more.
  const Platform::TSystemCallCounts Hold = Kept - Own;
  EXPECT_EQ(Hold[TSystemCall::Open], 2u);
  EXPECT_EQ(Hold[TSystemCall::Fstat], 2u);
  EXPECT_EQ(Hold[TSystemCall::Stat], 2u);
  // The change, each index: the side file's open and its stamp before the write, and the stamp
  // each of the two files has once its time is settled; no cut of a side file as long as the
  // list; one write of the count and the entries from the first splice (an entry in), one of
  // zeros over the entry taken out.
  const Platform::TSystemCallCounts Change = Changed - Kept;
  EXPECT_EQ(Change[TSystemCall::Pwrite], 4u);
  EXPECT_EQ(Change[TSystemCall::Open], 2u);
  EXPECT_EQ(Change[TSystemCall::Fstat], 8u);
  EXPECT_EQ(Change[TSystemCall::Stat], 0u);
  EXPECT_EQ(Change[TSystemCall::Ftruncate], 0u);
}

}  // namespace
}  // namespace Sharevault
