// An index file that its writer could not finish: the writer killed at any step of a change
// (its write cut at the kill, as a kill in the middle of a write of several pages cuts it), or
// its write refused for want of room. The file stays one that every process reads and
// updates, holding the list from before the change or the one after it, never part of each.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/KillPoint.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/SmallDiskChild.h"
#include "Sharevault/SupIndexTestSupport.h"

namespace SharevaultTesting {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::WriteFileBytes;
using TEntries = std::vector<std::pair<std::string, std::int32_t>>;

constexpr int KilledWriterExit = 128 + 9;
// Keys of 40 bytes for 1000 objects: index files of eleven pages.
constexpr int FilledObjects = 1000;

std::string KeyFor(int I) {
  std::string Key = "key-" + std::to_string(I * 7919 % 10007);
  Key.resize(40, '.');
  return Key;
}

// A keyed object with padding: its block has room for a longer key, so that changing its key
// writes the object in place and only the index file grows.
class TPaddedKeyed : public TKeyedObj {
  KV_PERSISTENT_CLASS(TPaddedKeyed, TKeyedObj)

 public:
  TPaddedKeyed(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKeyedObj(IntOwnerList, IntOwner) {}
  void Store(Platform::TStream& S) override {
    TKeyedObj::Store(S);
    WriteStrmString(S, Pad);
  }
  void Load(Platform::TStream& S) override {
    TKeyedObj::Load(S);
    Pad = ReadStrmString(S);
  }
  AnsiString Pad;
};

// One change a process makes to the indexes of a database holding Numbers (the objects'
// numbers in filling order): what leads up to it (not killed), and the change.
struct TChange {
  using TStep = std::function<bool(TKeyedDb& Db, const std::vector<std::int32_t>& Numbers)>;
  const char* Name;
  TStep Before;
  TStep Make;
};

// Test names show the change by its name.
void PrintTo(const TChange& Change, std::ostream* Out) { *Out << Change.Name; }

bool NothingFirst(TKeyedDb&, const std::vector<std::int32_t>&) { return true; }

TKeyedObj* ReadKeyed(TKeyedDb& Db, std::int32_t Number) {
  return dynamic_cast<TKeyedObj*>(Db.ReadFileObjectByIndex(Number));
}

const TChange Changes[] = {
    {"SaveChangingAKey", NothingFirst,
     [](TKeyedDb& Db, const std::vector<std::int32_t>& Numbers) {
       TKeyedObj* Obj = ReadKeyed(Db, Numbers[7]);
       Obj->Key = "a key of another length";
       return Obj->SaveToDb();
     }},
    {"Delete", NothingFirst,
     [](TKeyedDb& Db, const std::vector<std::int32_t>& Numbers) {
       return Db.DeleteObject(Numbers[9]);
     }},
    // The process's first new object looks at every block for free ones: one made before
    // keeps those steps out of the count.
    {"NewObjectsFirstSave",
     [](TKeyedDb& Db, const std::vector<std::int32_t>&) {
       return Db.WriteIndexedObject(new TKeyedObj(nullptr, nullptr));
     },
     [](TKeyedDb& Db, const std::vector<std::int32_t>&) {
       auto* Obj = new TKeyedObj(nullptr, nullptr);
       Obj->Key = "b new object's key";
       return Db.WriteIndexedObject(Obj);
     }},
    {"EndOfABulkUpdate",
     [](TKeyedDb& Db, const std::vector<std::int32_t>& Numbers) {
       if (!Db.StartBulkUpDate()) return false;
       for (int I = 0; I < 3; ++I) {
         TKeyedObj* Obj = ReadKeyed(Db, Numbers[static_cast<std::size_t>(20 + I)]);
         Obj->Key = AnsiString(("c bulk key " + std::to_string(I)).c_str());
         if (!Obj->SaveToDb()) return false;
       }
       return true;
     },
     [](TKeyedDb& Db, const std::vector<std::int32_t>&) { return Db.EndBulkUpDate(); }},
};

class SupIndexKilledWriters : public SupIndexTest, public ::testing::WithParamInterface<TChange> {
 protected:
  static constexpr const char* Extensions[] = {".VDB", ".VIL", ".VIX", ".VX0", ".VXB"};
  // The index files' side files: each killed change starts from the ones the fill left, so
  // that it takes the same steps as the change counted (a side file longer than the list is
  // cut, one no longer is not).
  static constexpr const char* SideFiles[] = {".db.VX0.new", ".db.VXB.new"};

  // A database of FilledObjects keyed objects, filled in one bulk update; their numbers.
  std::vector<std::int32_t> Fill() {
    auto Db = OpenKeyed(Sharevault::DbCreate);
    std::vector<std::int32_t> Numbers;
    EXPECT_TRUE(Db->StartBulkUpDate());
    for (int I = 0; I < FilledObjects; ++I) Numbers.push_back(No(SaveKeyed(*Db, KeyFor(I))));
    EXPECT_TRUE(Db->EndBulkUpDate());
    return Numbers;
  }
  std::vector<std::optional<std::string>> Files() const {
    std::vector<std::optional<std::string>> Bytes;
    for (const char* Ext : Extensions) Bytes.emplace_back(ReadFileBytes(Base() + Ext));
    for (const char* Side : SideFiles) {
      if (std::filesystem::exists(Dir.File(Side))) {
        Bytes.emplace_back(ReadFileBytes(Dir.File(Side)));
      } else {
        Bytes.emplace_back();
      }
    }
    return Bytes;
  }
  void PutBack(const std::vector<std::optional<std::string>>& Bytes) const {
    std::size_t I = 0;
    for (const char* Ext : Extensions) WriteFileBytes(Base() + Ext, *Bytes[I++]);
    for (const char* Side : SideFiles) {
      if (Bytes[I]) {
        WriteFileBytes(Dir.File(Side), *Bytes[I]);
      } else {
        std::filesystem::remove(Dir.File(Side));
      }
      ++I;
    }
  }
  // Runs the change in a child armed to be killed at step At (0: only counting, then it ends
  // normally); the child's exit code. The steps it counted go to a file beside the database.
  int RunChild(const std::vector<std::int32_t>& Numbers, std::uint64_t At, bool Torn) {
    TChildProcess Child([&](TChildProcess&) {
      auto Db = OpenKeyed(Sharevault::DbOpenReadWrite);
      if (!GetParam().Before(*Db, Numbers)) return 2;
      Platform::ArmKillPoint(At, Torn);
      const bool Made = GetParam().Make(*Db, Numbers);
      const std::uint64_t Steps = Platform::KillPointSteps();
      Db.reset();
      WriteFileBytes(Base() + ".steps", std::to_string(Steps));
      return Made ? 0 : 1;
    });
    return Child.Wait();
  }
};

TEST_P(SupIndexKilledWriters, LeaveIndexFilesOthersReadAndUpdateAtEveryStep) {
  const std::vector<std::int32_t> Numbers = Fill();
  const std::vector<std::optional<std::string>> Pristine = Files();
  const TEntries Before[] = {OnDisk('0'), OnDisk('B')};
  ASSERT_GT(IndexBytes('0').size(), 10u * 4096u);

  ASSERT_EQ(RunChild(Numbers, 0, false), 0);
  const TEntries After[] = {OnDisk('0'), OnDisk('B')};
  ASSERT_NE(After[0], Before[0]);
  const std::uint64_t Steps = std::stoull(ReadFileBytes(Base() + ".steps"));
  ASSERT_GT(Steps, 0u);

  for (std::uint64_t Step = 1; Step <= Steps; ++Step) {
    for (const bool Torn : {false, true}) {
      SCOPED_TRACE("killed at step " + std::to_string(Step) + " of " + std::to_string(Steps) +
                   (Torn ? ", its write cut" : ""));
      PutBack(Pristine);
      ASSERT_EQ(RunChild(Numbers, Step, Torn), KilledWriterExit);
      int Slot = 0;
      for (const char Ext : {'0', 'B'}) {
        TEntries Found;
        ASSERT_NO_THROW(Found = OnDisk(Ext)) << "index " << Ext;
        EXPECT_TRUE(Found == Before[Slot] || Found == After[Slot]) << "index " << Ext;
        ++Slot;
      }
      // Another process goes on filing keys and finding objects by them.
      auto Db = OpenKeyed(Sharevault::DbOpenReadWrite);
      TKeyedObj* Obj = ReadKeyed(*Db, Numbers[3]);
      ASSERT_NE(Obj, nullptr);
      Obj->Key = "filed afterwards";
      EXPECT_TRUE(Obj->SaveToDb());
      EXPECT_EQ(S(Db->LastDbError()), "");
      Sharevault::TKVMultiUserDbBaseObj* Found =
          Db->ReadFileObjectBySecondaryIndex("filed afterwards", Sharevault::idx0, true, true);
      ASSERT_NE(Found, nullptr);
      EXPECT_EQ(Found->IndexObj()->index(), Numbers[3]);
      if (HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, SupIndexKilledWriters, ::testing::ValuesIn(Changes),
                         [](const ::testing::TestParamInfo<TChange>& Info) {
                           return std::string(Info.param.Name);
                         });

// A full disk: keys of a database on a small file system grow until its index files cannot
// take the next one (nor, at times, its data file the object). Every such key is refused where
// the saver sees it, and each index file stays whole with the keys filed before; once there is
// room again, keys are filed as ever.
TEST_F(SupIndexTest, AFullDiskLeavesIndexFilesAsTheyWereAndTheRefusalVisible) {
  Keepsake::RegPersistentClasses({TPaddedKeyed::ClassRef()});
  const int Result =
      PlatformTesting::RunOnSmallDisk(Dir.Path(), 1 << 20, [this](const std::string&) {
        constexpr int Objects = 60;
        std::vector<std::int32_t> Numbers;
        {
          auto Db = OpenKeyed(Sharevault::DbCreate);
          for (int I = 0; I < Objects; ++I) {
            auto* Obj = new TPaddedKeyed(nullptr, nullptr);
            Obj->Key = AnsiString(("k" + std::to_string(I)).c_str());
            Obj->Pad = AnsiString(std::string(600, 'p').c_str());
            if (!Db->WriteIndexedObject(Obj)) return 10;
            Numbers.push_back(Obj->IndexObj()->index());
          }
        }
        if (PlatformTesting::FillDisk(Dir.Path(), "filler") <= 0) return 11;
        auto Db = OpenKeyed(Sharevault::DbOpenReadWrite);
        Db->SetSuppressDbErrors(true);
        int Refused = 0;
        for (int I = 0; I < Objects; ++I) {
          const TEntries Was[] = {OnDisk('0'), OnDisk('B')};
          auto* Obj = dynamic_cast<TKeyedObj*>(Db->ReadFileObjectByIndex(Numbers[I]));
          if (Obj == nullptr) return 12;
          std::string Long = "long key " + std::to_string(I);
          Long.resize(250, 'L');
          Obj->Key = AnsiString(Long.c_str());
          if (!Obj->SaveToDb()) {
            // The disk could not take the object itself: then none of its keys is filed.
            if (OnDisk('0') != Was[0] || OnDisk('B') != Was[1]) return 13;
            continue;
          }
          // What the saver hears of this save (the last error stays until the next one).
          std::string Error = S(Db->LastDbError());
          const std::string Mine = "::Object " + std::to_string(Numbers[I]) + "::";
          if (Error.find(Mine) == std::string::npos) Error.clear();
          int Slot = 0;
          for (const char Ext : {'0', 'B'}) {
            TEntries Now;
            try {
              Now = OnDisk(Ext);
            } catch (const std::exception&) {
              return 14;  // a torn index file
            }
            bool Filed = false;
            for (const auto& Entry : Now) Filed = Filed || Entry.first == Long;
            if (!Filed && Now != Was[Slot]) return 15;  // neither the old list nor the new
            if (!Filed &&
                Error.find("UpdateIndex::.VX" + std::string(1, Ext) + Mine) == std::string::npos) {
              return 16;  // refused without the saver hearing of it
            }
            ++Slot;
          }
          if (!Error.empty()) ++Refused;
        }
        if (Refused == 0) return 17;  // no index file was ever refused: the test proves nothing
        if (std::remove((Dir.Path() + "/filler").c_str()) != 0) return 18;
        auto* Obj = dynamic_cast<TKeyedObj*>(Db->ReadFileObjectByIndex(Numbers[0]));
        Obj->Key = "room again";
        if (!Obj->SaveToDb()) return 19;
        for (const char Ext : {'0', 'B'}) {
          bool Filed = false;
          for (const auto& Entry : OnDisk(Ext)) Filed = Filed || Entry.first == "room again";
          if (!Filed) return 20;
        }
        return 0;
      });
  if (Result == PlatformTesting::SmallDiskUnavailable) {
    GTEST_SKIP() << "no small file system could be mounted here (mounting needs root)";
  }
  EXPECT_EQ(Result, 0);
}

}  // namespace
}  // namespace SharevaultTesting
