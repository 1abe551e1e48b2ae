// Supplementary indexes shared by real processes: writers that update one index file at the
// same moment, readers that wait for a writer, and clearing the files of a database in use.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Delay.h"
#include "Platform/FileServices.h"
#include "Platform/MonotonicClock.h"
#include "Platform/PlatformText.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::WriteFileBytes;
using SharevaultTesting::Entries;
using SharevaultTesting::IndexImage;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;
using SharevaultTesting::TKeyedObj;

using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

// Time that passes only in the engine's pauses: the clock the waits for an index file read
// shows the milliseconds paused so far, so a wait ends after exactly its pauses however
// slowly the machine runs. AtPause runs at each pause with the total so far.
class TPausedTime {
 public:
  explicit TPausedTime(std::function<void(std::int64_t)> AtPause = {}) {
    Platform::SetMonotonicClock([this] { return FPaused; });
    Platform::SetDelay([this, AtPause](std::int64_t Ms) {
      FPaused += Ms;
      if (AtPause) AtPause(FPaused);
    });
  }
  ~TPausedTime() {
    Platform::SetMonotonicClock(nullptr);
    Platform::SetDelay([](std::int64_t) {});
  }
  TPausedTime(const TPausedTime&) = delete;
  TPausedTime& operator=(const TPausedTime&) = delete;
  std::int64_t Paused() const { return FPaused; }

 private:
  std::int64_t FPaused = 0;
};

class SupIndexProcesses : public SharevaultTesting::SupIndexTest {
 protected:
  // A child that opens the index file of Slot with Mode, signals, and keeps it open until
  // released; it signals again once it has closed it.
  TChildProcess HoldIndexFile(char Slot, std::uint16_t Mode) {
    return TChildProcess([this, Slot, Mode](TChildProcess& Self) {
      {
        Platform::TFileStream Held(Platform::Utf8ToUnicode(IndexFile(Slot)), Mode);
        Self.Signal();
        Self.WaitForParent();
      }
      Self.Signal();
      return 0;
    });
  }
};

// Four processes save their own objects under new keys round after round, each round at the
// same moment (far inside one second, and one tick of the file clock), and delete one each at
// the end; every index ends with exactly one entry per live object, under its last key.
TEST_F(SupIndexProcesses, FourWritersLeaveOneEntryPerLiveObjectUnderItsLastKey) {
  OpenKeyed(DbCreate);
  constexpr int Writers = 4;
  constexpr int Objects = 3;
  constexpr int Rounds = 6;
  // Waits for a file another writer holds are real: a writer that gave up would lose its key.
  Platform::SetDelay(nullptr);
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int W = 0; W < Writers; ++W) {
    Children.push_back(std::make_unique<TChildProcess>([this, W](TChildProcess& Self) {
      auto Db = OpenKeyed(DbOpenReadWrite);
      std::vector<TKeyedObj*> Mine;
      for (int I = 0; I < Objects; ++I) Mine.push_back(SaveKeyed(*Db, ""));
      Self.Signal();
      for (int Round = 0; Round < Rounds; ++Round) {
        Self.WaitForParent();
        for (int I = 0; I < Objects; ++I) {
          TKeyedObj* Obj = Mine[static_cast<std::size_t>(I)];
          // The last object of each writer is deleted in the last round.
          if (I == Objects - 1 && Round == Rounds - 1) {
            if (!Db->DeleteObject(No(Obj))) return 2;
            continue;
          }
          Obj->Key = AnsiString(
              ("w" + std::to_string(W) + "-o" + std::to_string(I) + "-r" + std::to_string(Round))
                  .c_str());
          if (!Obj->SaveToDb()) return 3;
        }
        Self.Signal();
      }
      return Db->LastDbError().IsEmpty() ? 0 : 1;
    }));
  }
  for (auto& Child : Children) Child->WaitForSignal();
  for (int Round = 0; Round < Rounds; ++Round) {
    for (auto& Child : Children) Child->Release();
    for (auto& Child : Children) Child->WaitForSignal();
  }
  for (auto& Child : Children) EXPECT_EQ(Child->Wait(), 0);

  std::set<std::string> Expected;
  for (int W = 0; W < Writers; ++W) {
    for (int I = 0; I < Objects - 1; ++I) {
      Expected.insert("w" + std::to_string(W) + "-o" + std::to_string(I) + "-r" +
                      std::to_string(Rounds - 1));
    }
  }
  for (char Slot : {'0', 'B'}) {
    SCOPED_TRACE(Slot);
    const TEntries Found = OnDisk(Slot);
    std::set<std::string> Keys;
    std::set<std::int32_t> Numbers;
    for (const auto& [Key, No] : Found) {
      Keys.insert(Key);
      Numbers.insert(No);
    }
    EXPECT_EQ(Keys, Expected);
    EXPECT_EQ(Found.size(), Expected.size());
    EXPECT_EQ(Numbers.size(), Expected.size());
  }
  EXPECT_EQ(Log().find("UpdateIndex::"), std::string::npos);
}

// Eight processes file keys at the same moment into a database whose index files do not exist
// yet: half of them begin by deleting an object (which puts the file in place), the others
// with their first key, and then each files many more. Every key is there once, and no
// update gave up or failed.
TEST_F(SupIndexProcesses, EightWritersFilingFromTheFirstKeyAtOnceLoseNoKey) {
  OpenKeyed(DbCreate);
  ASSERT_FALSE(Platform::FileExists(Platform::Utf8ToUnicode(IndexFile('0'))));
  constexpr int Writers = 8;
  constexpr int Each = 30;
  // Waits for a file another writer holds are real: a writer that gave up would lose its key.
  Platform::SetDelay(nullptr);
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int W = 0; W < Writers; ++W) {
    Children.push_back(std::make_unique<TChildProcess>([this, W](TChildProcess& Self) {
      auto Db = OpenKeyed(DbOpenReadWrite);
      // An object without a key files nothing, and so creates no index file.
      TKeyedObj* Doomed = W % 2 == 1 ? SaveKeyed(*Db, "") : nullptr;
      Self.Signal();
      Self.WaitForParent();
      if (Doomed != nullptr && !Db->DeleteObject(No(Doomed))) return 2;
      for (int I = 0; I < Each; ++I) {
        auto* Obj = new TKeyedObj(nullptr, nullptr);  // the database takes it over
        Obj->Key = AnsiString(("w" + std::to_string(W) + "-" + std::to_string(I)).c_str());
        if (!Db->WriteIndexedObject(Obj)) return 3;
      }
      return Db->LastDbError().IsEmpty() ? 0 : 1;
    }));
  }
  for (auto& Child : Children) Child->WaitForSignal();
  for (auto& Child : Children) Child->Release();
  for (auto& Child : Children) EXPECT_EQ(Child->Wait(), 0);

  for (char Slot : {'0', 'B'}) {
    SCOPED_TRACE(Slot);
    const TEntries Found = OnDisk(Slot);
    EXPECT_EQ(Found.size(), static_cast<std::size_t>(Writers * Each));
    std::set<std::string> Keys;
    std::set<std::int32_t> Numbers;
    for (const auto& [Key, No] : Found) {
      Keys.insert(Key);
      Numbers.insert(No);
    }
    for (int W = 0; W < Writers; ++W) {
      for (int I = 0; I < Each; ++I) {
        const std::string Key = "w" + std::to_string(W) + "-" + std::to_string(I);
        EXPECT_EQ(Keys.count(Key), 1u) << Key;
      }
    }
    EXPECT_EQ(Numbers.size(), Found.size());
  }
  EXPECT_EQ(Log().find("UpdateIndex::"), std::string::npos);
  EXPECT_EQ(Log().find("Cannot Lock Index File"), std::string::npos);
}

// A save whose index update is held up (here: its process stops inside the key function, after
// the object is written) while another process saves the object again, or deletes it, and
// updates the index: the late update files nothing, and the index keeps the later state.
TEST_F(SupIndexProcesses, ALateUpdateNeverFilesAKeyThatALaterSaveOrDeleteReplaced) {
  const struct {
    const char* Name;
    bool Delete;
    TEntries After;
  } Cases[] = {{"again", false, {{"c", 0}}}, {"deleted", true, {}}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::string Name = Case.Name;
    auto Db = OpenKeyed(DbCreate, Name);
    const std::int32_t N = No(SaveKeyed(*Db, "a"));
    Db.reset();
    TChildProcess Late([&](TChildProcess& Self) {
      auto Mine = OpenKeyed(DbOpenReadWrite, Name);
      auto* Obj = dynamic_cast<TKeyedObj*>(Mine->ReadFileObjectByIndex(N));
      if (Obj == nullptr) return 2;
      bool Stopped = false;
      Mine->Hook = [&](TKVMultiUserDbBaseObj*) {
        if (Stopped) return;
        Stopped = true;
        Self.Signal();
        Self.WaitForParent();
      };
      Obj->Key = AnsiString("b");
      return Obj->SaveToDb() && Stopped ? 0 : 3;
    });
    Late.WaitForSignal();
    {
      auto Other = OpenKeyed(DbOpenReadWrite, Name);
      if (Case.Delete) {
        EXPECT_TRUE(Other->DeleteObject(N));
      } else {
        auto* Obj = dynamic_cast<TKeyedObj*>(Other->ReadFileObjectByIndex(N));
        ASSERT_NE(Obj, nullptr);
        EXPECT_EQ(S(Obj->Key), "b");
        Obj->Key = AnsiString("c");
        EXPECT_TRUE(Obj->SaveToDb());
      }
    }
    Late.Release();
    EXPECT_EQ(Late.Wait(), 0);
    TEntries Expected = Case.After;
    for (auto& Entry : Expected) Entry.second = N;
    EXPECT_EQ(OnDisk('0', Name), Expected);
    EXPECT_EQ(OnDisk('B', Name), Expected);
  }
}

TEST_F(SupIndexProcesses, AReaderWaitsForAWriterAndSharesWithOtherReaders) {
  auto Db = OpenKeyed(DbCreate);
  WriteFileBytes(IndexFile(), IndexImage({{"a", 1}}));
  int Pauses = 0;

  // Another reader: both read at once, nobody waits.
  {
    TChildProcess Reader = HoldIndexFile('0', Platform::fmOpenRead | Platform::fmShareDenyWrite);
    Reader.WaitForSignal();
    Platform::SetDelay([&](std::int64_t) { ++Pauses; });
    EXPECT_EQ(Entries(*Db->SecondaryIndexStringList(idx0, true)), (TEntries{{"a", 1}}));
    EXPECT_EQ(Pauses, 0);
    Reader.Release();
    Reader.WaitForSignal();
    EXPECT_EQ(Reader.Wait(), 0);
  }

  // A writer holds the file: the reader pauses, and reads once the writer let go.
  WriteFileBytes(IndexFile(), IndexImage({{"a", 1}, {"b", 2}}));
  {
    TChildProcess Writer =
        HoldIndexFile('0', Platform::fmOpenReadWrite | Platform::fmShareExclusive);
    Writer.WaitForSignal();
    // The reader asks for the file every millisecond of its wait: it reads at the first ask
    // after the writer let go, within its second try.
    TPausedTime Time([&](std::int64_t Paused) {
      if (Paused == 700) {
        Writer.Release();
        Writer.WaitForSignal();
      }
    });
    EXPECT_EQ(Entries(*Db->SecondaryIndexStringList(idx0, true)), (TEntries{{"a", 1}, {"b", 2}}));
    EXPECT_EQ(Time.Paused(), 700);
    EXPECT_EQ(Writer.Wait(), 0);
  }

  // A writer that keeps the file past the fifth try: the read fails, and says so in the log.
  WriteFileBytes(IndexFile(), IndexImage({{"c", 3}}));
  {
    TChildProcess Writer =
        HoldIndexFile('0', Platform::fmOpenReadWrite | Platform::fmShareExclusive);
    Writer.WaitForSignal();
    {
      // Five tries of 500 ms each.
      TPausedTime Time;
      EXPECT_EQ(MessageOf([&] { Db->SecondaryIndexStringList(idx0, true); }),
                "Cannot Lock Index File " + IndexFile());
      EXPECT_EQ(Time.Paused(), 2500);
    }
    EXPECT_NE(Log().find("Cannot Lock Index File " + IndexFile() + "   ::"), std::string::npos);
    // An update in the meantime files nothing, and says why.
    TKeyedObj* Obj = NewKeyed(*Db, "d");
    EXPECT_FALSE(Db->SupIndex(idx0)->UpdateIndex(Obj));
    EXPECT_NE(Log().find("UpdateIndex::.VX0::Cannot Lock Index File " + IndexFile()),
              std::string::npos);
    Writer.Release();
    Writer.WaitForSignal();
    EXPECT_EQ(Writer.Wait(), 0);
    EXPECT_EQ(OnDisk(), (TEntries{{"c", 3}}));
    // Once the file is free, the same update goes through on the file's list.
    EXPECT_TRUE(Db->SupIndex(idx0)->UpdateIndex(Obj));
    EXPECT_EQ(OnDisk(), (TEntries{{"c", 3}, {"d", No(Obj)}}));
  }
  Platform::SetDelay([](std::int64_t) {});
}

// A reader holds the file past every try of an update or a removal: the change fails and says
// so, rather than writing a list read apart from the write, which would drop what another
// process wrote in between (here, while the write waited for its own turn).
TEST_F(SupIndexProcesses, AChangeThatCannotHoldTheFileFailsRatherThanDropAnotherWrite) {
  auto Db = OpenKeyed(DbCreate);
  TKeyedObj* Obj = NewKeyed(*Db, "d");
  const std::int32_t D = No(Obj);
  const struct {
    const char* Name;
    std::function<void()> Fail;
    std::function<void()> Retry;
    TEntries Before, After;
  } Cases[] = {
      {"update",
       [&] { EXPECT_FALSE(Db->SupIndex(idx0)->UpdateIndex(Obj)); },
       [&] { EXPECT_TRUE(Db->SupIndex(idx0)->UpdateIndex(Obj)); },
       {{"c", 3}},
       {{"c", 3}, {"d", D}, {"z", 98}}},
      {"removal",
       [&] {
         EXPECT_EQ(MessageOf([&] { Db->SupIndex(idx0)->DeleteReferenceFromIndex(3); }),
                   "Index File Delete Failure ::Cannot Lock Index File " + IndexFile());
       },
       [&] { Db->SupIndex(idx0)->DeleteReferenceFromIndex(3); },
       {{"c", 3}, {"d", D}},
       {{"d", D}, {"z", 98}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    WriteFileBytes(IndexFile(), IndexImage(Case.Before));
    // Holds the file shared until released, then rewrites it with one more entry.
    TChildProcess Other([&](TChildProcess& Self) {
      {
        Platform::TFileStream Held(Platform::Utf8ToUnicode(IndexFile()),
                                   Platform::fmOpenRead | Platform::fmShareDenyWrite);
        Self.Signal();
        Self.WaitForParent();
      }
      TEntries Grown = Case.Before;
      Grown.push_back({"z", 98});
      const std::string Image = IndexImage(Grown);
      Platform::TFileStream File(Platform::Utf8ToUnicode(IndexFile()),
                                 Platform::fmCreate | Platform::fmShareExclusive);
      File.WriteBuffer(Image.data(), static_cast<std::int64_t>(Image.size()));
      Self.Signal();
      return 0;
    });
    Other.WaitForSignal();
    bool Released = false;
    {
      TPausedTime Time([&](std::int64_t Paused) {
        // Past the fifth try of 500 ms a change would be waiting to write what it read: the
        // other process writes now.
        if (Paused > 2500 && !Released) {
          Other.Release();
          Other.WaitForSignal();
          Released = true;
        }
      });
      Case.Fail();
      EXPECT_EQ(Time.Paused(), 2500);
    }
    if (!Released) {
      Other.Release();
      Other.WaitForSignal();
    }
    EXPECT_EQ(Other.Wait(), 0);
    // Once the file is free, the same change goes through on the file's list.
    Case.Retry();
    EXPECT_EQ(OnDisk(), Case.After);
  }
  EXPECT_NE(Log().find("UpdateIndex::.VX0::Cannot Lock Index File " + IndexFile()),
            std::string::npos);
}

TEST_F(SupIndexProcesses, ClearingIsRefusedWhileAnotherProcessHasTheDatabaseOpen) {
  auto Db = OpenKeyed(DbCreate);
  Db->UpdateIndexFiles(NewKeyed(*Db, "key"));
  const std::vector<std::string> Files = {Base() + ".VIX", IndexFile('0'), IndexFile('B')};

  TChildProcess Other([this](TChildProcess& Self) {
    auto Open = OpenKeyed(DbOpenReadWrite);
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Other.WaitForSignal();
  EXPECT_EQ(MessageOf([&] { Db->ClearAllIndexFiles(); }),
            "The Index File " + Base() + ".VIX" +
                " which implies the database is in use. Cannot clear indexs");
  for (const std::string& Name : Files) {
    EXPECT_TRUE(Platform::FileExists(Platform::Utf8ToUnicode(Name))) << Name;
  }
  Other.Release();
  EXPECT_EQ(Other.Wait(), 0);

  // An index file someone still reads stays, and is named in the log; the others go.
  TChildProcess Reader = HoldIndexFile('0', Platform::fmOpenRead | Platform::fmShareDenyWrite);
  Reader.WaitForSignal();
  Db->ClearAllIndexFiles();
  EXPECT_FALSE(Platform::FileExists(Platform::Utf8ToUnicode(Base() + ".VIX")));
  EXPECT_FALSE(Platform::FileExists(Platform::Utf8ToUnicode(IndexFile('B'))));
  EXPECT_TRUE(Platform::FileExists(Platform::Utf8ToUnicode(IndexFile('0'))));
  EXPECT_NE(Log().find("Unable to delete Index " + IndexFile('0')), std::string::npos);
  Reader.Release();
  Reader.WaitForSignal();
  EXPECT_EQ(Reader.Wait(), 0);
}

}  // namespace
}  // namespace Sharevault
