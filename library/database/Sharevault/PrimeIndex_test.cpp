// The prime index file and the index list, with real processes where several databases meet.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/SystemCallCounter.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using SharevaultTesting::MessageOf;

// A new object number for a fresh business object of Db.
std::int32_t Allocate(TKVMultiUserDBObjectFile& Db) {
  TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  Db.AllocateNewIndex(&Object);
  return Object.IndexObj()->index();
}

// An image of the prime index without record 1: the control object's record, which every
// take of the register lock stamps anew.
std::string WithoutControlRecord(const std::string& Image) {
  return Image.substr(0, 24) + Image.substr(48);
}

class PrimeIndexTest : public SharevaultTesting::SharevaultTest {
 protected:
  std::string IndexFile() const { return Base() + ".VIX"; }
  void CutIndexFile(std::int64_t Size) const {
    Platform::TFileStream File(Platform::Utf8ToUnicode(IndexFile()),
                               Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
    File.SetSize(Size);
  }
};

TEST_F(PrimeIndexTest, AnAllocationAppendsOnlyItsOwnZeroRecord) {
  auto A = OpenDb(DbCreate);
  const std::string Created = ReadFileBytes(IndexFile());
  ASSERT_EQ(Created.size(), 48u);  // the placeholder and the control object's record
  EXPECT_EQ(Created.substr(0, 24), std::string(24, '\0'));
  EXPECT_EQ(Allocate(*A), 2);
  EXPECT_EQ(Allocate(*A), 3);
  auto Stale = OpenDb(DbOpenReadWrite);  // reads records 0 to 3 now
  ASSERT_TRUE(A->LockUnlockIndex(A->RecoverIndexObject(3), true, 0));
  EXPECT_EQ(Allocate(*A), 4);
  const std::string Before = ReadFileBytes(IndexFile());
  ASSERT_EQ(Before.size(), 5u * 24);
  // Stale still holds record 3 unlocked; its allocation must not write it back.
  EXPECT_EQ(Allocate(*Stale), 5);
  EXPECT_EQ(WithoutControlRecord(ReadFileBytes(IndexFile())),
            WithoutControlRecord(Before) + std::string(24, '\0'));
  EXPECT_EQ(Stale->TotalObjectsInDb(), 5);
  EXPECT_FALSE(A->IsLocked());
  EXPECT_FALSE(Stale->IsLocked());
}

TEST_F(PrimeIndexTest, NumbersGivenOutByAnotherProcessAreSeenAndNoFurther) {
  OpenDb(DbCreate);
  auto A = OpenDb(DbOpenReadWrite);
  TChildProcess B([this](TChildProcess&) {
    auto Db = OpenDb(DbOpenReadWrite);
    for (int Expected = 2; Expected <= 4; ++Expected) {
      if (Allocate(*Db) != Expected) return Expected;
    }
    return 0;
  });
  ASSERT_EQ(B.Wait(), 0);
  EXPECT_EQ(A->TotalObjectsInDb(), 1);  // the control object
  ASSERT_NE(A->RecoverIndexObject(4), nullptr);
  EXPECT_EQ(A->RecoverIndexObject(4)->index(), 4);
  EXPECT_EQ(A->TotalObjectsInDb(), 4);
  EXPECT_EQ(A->RecoverIndexObject(5), nullptr);
  EXPECT_EQ(MessageOf([&] { A->IndexObjByRefNo(5); }), "Bad Index");
  EXPECT_EQ(A->IndexObjByRefNo(3)->index(), 3);
  EXPECT_EQ(A->NewIndexRefNo(), 5);
}

TEST_F(PrimeIndexTest, EightProcessesAllocatingAtOnceGetUniqueContiguousNumbers) {
  constexpr int Processes = 8;
  constexpr int Each = 200;
  OpenDb(DbCreate);
  Platform::SetDelay(nullptr);  // real pauses: eight processes contend for the register lock
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int P = 0; P < Processes; ++P) {
    Children.push_back(std::make_unique<TChildProcess>([this, P](TChildProcess& Self) {
      auto Db = OpenDb(DbOpenReadWrite);
      Self.Signal();
      Self.WaitForParent();
      std::ostringstream Out;
      for (int I = 0; I < Each; ++I) Out << Allocate(*Db) << ' ';
      PlatformTesting::WriteFileBytes(Dir.File("n" + std::to_string(P)), Out.str());
      return 0;
    }));
  }
  for (auto& Child : Children) Child->WaitForSignal();
  for (auto& Child : Children) Child->Release();
  for (auto& Child : Children) ASSERT_EQ(Child->Wait(), 0);
  std::set<int> Numbers;
  for (int P = 0; P < Processes; ++P) {
    std::istringstream In(ReadFileBytes(Dir.File("n" + std::to_string(P))));
    int N = 0, Count = 0, Last = 0;
    while (In >> N) {
      EXPECT_GT(N, Last);  // each process sees its numbers rise
      Last = N;
      EXPECT_TRUE(Numbers.insert(N).second) << "number " << N << " given twice";
      ++Count;
    }
    EXPECT_EQ(Count, Each);
  }
  ASSERT_EQ(Numbers.size(), static_cast<std::size_t>(Processes * Each));
  EXPECT_EQ(*Numbers.begin(), 2);
  EXPECT_EQ(*Numbers.rbegin(), Processes * Each + 1);
  EXPECT_EQ(WithoutControlRecord(ReadFileBytes(IndexFile())),
            std::string(24 * (Processes * Each + 1), '\0'));
}

// A prime index shorter than the list: records past its end that hold nothing are an append
// the disk cut back (another process read them while that process wrote them), and the list
// merely lets them go. Records that held something mean damage: the file is never deleted, it
// is set aside for the next opening to rebuild, under a name no earlier copy has (an earlier
// copy stays as it was), unless another open still uses it; a database opened read only moves
// nothing.
TEST_F(PrimeIndexTest, APrimeIndexShorterThanTheListIsSetAsideOnlyWhenRecordsWereLost) {
  struct TCase {
    const char* Name;
    bool Held;  // the records past the cut held something
    bool InUse;
    std::uint16_t Mode;
  } Cases[] = {{"an append cut back", false, false, DbOpenReadWrite},
               {"damage, the file in use", true, true, DbOpenReadWrite},
               {"damage", true, false, DbOpenReadWrite},
               {"damage, read only", true, false, DbOpenReadOnly}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    for (const char* Ext : {".VDB", ".VIX", ".VIL", ".log", ".vbx", ".vbx2"}) {
      std::remove((Base() + Ext).c_str());
    }
    auto Db = OpenDb(DbCreate);
    for (int I = 0; I < 3; ++I) Allocate(*Db);
    const std::string Name = IndexFile();
    const std::string Earlier = Base() + ".vbx";
    PlatformTesting::WriteFileBytes(Earlier, "an older saved copy");
    if (Case.Held) {
      // Records 2 to 4 written to (a date), as a save or a lock would.
      std::string Image = ReadFileBytes(Name);
      for (std::size_t At = 48 + 8; At < Image.size(); At += 24) Image[At + 7] = 0x40;
      PlatformTesting::WriteFileBytes(Name, Image);
    }
    auto Other = OpenDb(Case.Mode);
    ASSERT_EQ(Other->TotalObjectsInDb(), 4);
    CutIndexFile(48);
    const std::string Short = ReadFileBytes(Name);
    std::unique_ptr<TChildProcess> Holder;
    if (Case.InUse) {
      Holder = std::make_unique<TChildProcess>([&Name](TChildProcess& Self) {
        Platform::TFileStream Open(Platform::Utf8ToUnicode(Name),
                                   Platform::fmOpenRead | Platform::fmShareDenyNone);
        Self.Signal();
        Self.WaitForParent();
        return 0;
      });
      Holder->WaitForSignal();
    }
    Db.reset();  // its own open of the file would count as a use
    const std::string Raised = MessageOf([&] { Other->BuildIndexRefList(); });
    const std::string Log = ReadFileBytes(Base() + ".log");
    EXPECT_EQ(ReadFileBytes(Earlier), "an older saved copy");
    if (!Case.Held) {
      EXPECT_EQ(Raised, "(nothing raised)");
      EXPECT_EQ(Other->TotalObjectsInDb(), 1);
      EXPECT_EQ(ReadFileBytes(Name), Short);
      EXPECT_EQ(Log.find("Not Valid"), std::string::npos) << Log;
      // The numbers are given out again, from the file's end.
      EXPECT_EQ(Allocate(*Other), 2);
      continue;
    }
    EXPECT_EQ(Raised, "Index File " + Name + " Not Valid");
    // Done with the prime index until a rebuild: nothing more is read or written through it.
    EXPECT_EQ(MessageOf([&] { Other->IndexObjByRefNo(1); }), "Database closed for index rebuild");
    const bool Moved = !Case.InUse && Case.Mode != DbOpenReadOnly;
    if (Case.Mode == DbOpenReadOnly) {
      EXPECT_EQ(Log.find("Setting Aside"), std::string::npos) << Log;
    } else {
      EXPECT_NE(Log.find("::Index File " + Name + " Not Valid Setting Aside"), std::string::npos);
      EXPECT_NE(Log.find("::Index File " + Name +
                         (Moved ? " Set Aside as " + Base() + ".vbx2"
                                : std::string(" Set Aside Failed"))),
                std::string::npos)
          << Log;
    }
    if (Holder) {
      Holder->Release();
      EXPECT_EQ(Holder->Wait(), 0);
    }
    EXPECT_EQ(Platform::FileExists(Platform::Utf8ToUnicode(Name)), !Moved);
    EXPECT_EQ(ReadFileBytes(Moved ? Base() + ".vbx2" : Name), Short);
    EXPECT_EQ(Platform::FileExists(Platform::Utf8ToUnicode(Base() + ".vbx2")), Moved);
  }
}

// A database opened read only whose prime index is missing is not rebuilt: the rebuild would
// make and delete files. The open fails, and the folder holds the files it held.
TEST_F(PrimeIndexTest, AReadOnlyOpenWithoutAPrimeIndexChangesNoFile) {
  auto Db = OpenDb(DbCreate);
  Allocate(*Db);
  Db.reset();
  std::remove(IndexFile().c_str());
  const auto Listing = [this] {
    std::vector<std::pair<std::string, std::string>> Files;
    for (const Platform::TFileEntry& Entry :
         Platform::FindFiles(Platform::Utf8ToUnicode(Base() + ".*"))) {
      const std::string Name = Platform::UnicodeToUtf8(Entry.Name);
      if (Name.ends_with(".log")) continue;
      Files.emplace_back(Name, ReadFileBytes(Dir.File(Name)));
    }
    std::sort(Files.begin(), Files.end());
    return Files;
  };
  const auto Before = Listing();
  EXPECT_EQ(MessageOf([&] { OpenDb(DbOpenReadOnly); }), "Index File " + IndexFile() + " Not Valid");
  EXPECT_EQ(Listing(), Before);
}

// An open reads the records and makes no index object for them: an object first asked for
// afterwards is read as the file holds it then, also when another process moved it or appended
// records since this open read them.
TEST_F(PrimeIndexTest, AnObjectFirstAskedForAfterAnotherProcessChangedItIsReadAsItIsNow) {
  {
    auto Db = OpenDb(DbCreate);
    for (const char* Text : {"two", "three", "four"})
      SharevaultTesting::Save(*Db, SharevaultTesting::NewIndex(*Db), Text);
  }
  auto Reader = OpenDb(DbOpenReadWrite);
  ASSERT_EQ(Reader->GetListofIndexObjects().Count(), 5);
  EXPECT_EQ(Reader->GetListofIndexObjects().Made(3), nullptr);
  TChildProcess Writer([this](TChildProcess&) {
    auto Db = OpenDb(DbOpenReadWrite);
    // A stream of a larger block: the object moves.
    SharevaultTesting::Save(*Db, Db->IndexObjByRefNo(3), std::string(5000, 'x'));
    SharevaultTesting::Save(*Db, SharevaultTesting::NewIndex(*Db), "six");
    return 0;
  });
  ASSERT_EQ(Writer.Wait(), 0);
  // A payload fills its block: the stream saved is its head.
  const auto Head = [&](std::int32_t N, std::size_t Length) {
    return SharevaultTesting::Load(*Reader, Reader->IndexObjByRefNo(N)).substr(0, Length);
  };
  TKVIndexObject* Moved = Reader->IndexObjByRefNo(3);
  EXPECT_EQ(Head(3, 5000), std::string(5000, 'x'));
  EXPECT_EQ(Head(5, 3), "six");
  EXPECT_EQ(Head(4, 4), "four");
  EXPECT_EQ(Reader->TotalObjectsInDb(), 5);
  // The index object handed out stays the entry's.
  EXPECT_EQ(Reader->IndexObjByRefNo(3), Moved);
  EXPECT_EQ(Reader->RecoverIndexObject(3), Moved);
}

// An open costs the same system calls for thousands of objects as for a few, but for one
// read of the prime index for the chunk of its last records when that is not the first's (the
// chunks between are not read), and makes an index object only for the entries it reads
// through (the control object's, and the last).
TEST_F(PrimeIndexTest, AnOpenTakesTheSameCallsAndIndexObjectsForThousandsOfObjectsAsForAFew) {
  const auto Build = [this](const std::string& Name, int Objects) {
    auto Db = OpenDb(DbCreate, Name);
    ASSERT_TRUE(Db->StartBulkUpDate());
    for (int I = 0; I < Objects; ++I)
      SharevaultTesting::Save(*Db, SharevaultTesting::NewIndex(*Db), "object");
    ASSERT_TRUE(Db->EndBulkUpDate());
  };
  // Records past the first piece: the placeholder, the control object's and the objects'.
  constexpr std::int64_t Piece = TIndexObjectList::PieceRecords;
  Build("few", 3);
  Build("many", 5000);
  Build("more", static_cast<int>(2 * Piece));
  const auto OpenCalls = [this](const std::string& Name, std::size_t& Made) {
    const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
    auto Db = OpenDb(DbOpenReadWrite, Name);
    const Platform::TSystemCallCounts Calls = Platform::SystemCallCounts() - Before;
    Made = Db->GetListofIndexObjects().MadeObjects().size();
    EXPECT_GT(Db->TotalObjectsInDb(), 3);
    return Calls;
  };
  std::size_t MadeFew = 0;
  std::size_t MadeMany = 0;
  std::size_t MadeMore = 0;
  const Platform::TSystemCallCounts Few = OpenCalls("few", MadeFew);
  const Platform::TSystemCallCounts Many = OpenCalls("many", MadeMany);
  const Platform::TSystemCallCounts More = OpenCalls("more", MadeMore);
  // 5000 objects: three chunks; 2 * Piece objects and two records more: nine. The first and
  // the last are read.
  Platform::TSystemCallCounts Expected = Few;
  Expected.Calls[static_cast<std::size_t>(Platform::TSystemCall::Pread)] += 1;
  EXPECT_EQ(Many.Calls, Expected.Calls);
  EXPECT_EQ(MadeMany, MadeFew);
  EXPECT_LE(MadeMany, 3u);
  EXPECT_EQ(More.Calls, Expected.Calls);
  EXPECT_EQ(MadeMore, MadeFew);
}

// A record lock taken through a list dropped since (a bulk update's end drops it with every
// cached object) is still let go when the database closes.
TEST_F(PrimeIndexTest, ALockTakenBeforeTheListWasDroppedIsLetGoAtClose) {
  auto A = OpenDb(DbCreate);
  Allocate(*A);
  Allocate(*A);
  ASSERT_TRUE(A->LockUnlockIndex(A->RecoverIndexObject(3), true, 0));
  A->ResetDb();
  auto B = OpenDb(DbOpenReadWrite);
  EXPECT_TRUE(B->IndexObjByRefNo(3)->IsLockedByOther());
  EXPECT_FALSE(B->IndexObjByRefNo(2)->IsLockedByOther());
  A.reset();
  EXPECT_FALSE(B->IndexObjByRefNo(3)->IsLockedByOther());
}

}  // namespace
}  // namespace Sharevault
