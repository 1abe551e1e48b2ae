// New objects under the register lock, with real processes: the calls one new object makes,
// its record held from before its first write to its first save, several processes numbering
// new objects at once, and a process killed while it holds the lock.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Delay.h"
#include "Platform/RangeLock.h"
#include "Platform/SystemCallCounter.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/RegisterLockFile.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::TChildProcess;
using SharevaultTesting::MessageOf;
using SharevaultTesting::PlatformFileName;
using SharevaultTesting::TTestRecord;

class NewObjects : public SharevaultTesting::StoredObjectTest {
 protected:
  // What another process finds of record N right now: whether it may read it (its shared
  // range lock is granted) and whether the register lock is free.
  struct TSeen {
    bool RecordReadable = false;
    bool RegisterLockFree = false;
  };
  TSeen SeenFromAnotherProcess(std::int32_t N) const {
    TChildProcess Other([this, N](TChildProcess&) {
      int Code = 0;
      Platform::TFileStream Index(PlatformFileName(Base() + ".VIX"),
                                  Platform::fmOpenRead | Platform::fmShareDenyNone);
      if (Platform::TryLockRangeShared(Index.Handle(), static_cast<std::uint64_t>(N) * 24, 24))
        Code |= 1;
      try {
        TakeRegisterLock(AnsiString((Base() + ".VIL").c_str()));
        Code |= 2;
      } catch (const Platform::Exception&) {
      }
      return Code;
    });
    const int Code = Other.Wait();
    return TSeen{(Code & 1) != 0, (Code & 2) != 0};
  }

  // Record N, whose new object was not stored, as another process finds it: readable, the
  // register lock free, no block named and no lock id left.
  void ExpectLeftEmptyAndFree(std::int32_t N) const {
    const TSeen Seen = SeenFromAnotherProcess(N);
    EXPECT_TRUE(Seen.RecordReadable);
    EXPECT_TRUE(Seen.RegisterLockFree);
    EXPECT_EQ(OnDisk(N).FileOffset, 0);
    EXPECT_EQ(OnDisk(N).LockID, 0u);
  }
};

// A new object of a class the register list holds: the share lock of the lock file kept open
// since the last take, taken and let go, and one look that the name still stands for that
// file; nothing of object 1 (a server's session that holds the lock across its calls
// keeps the lock file open) nor of the register list in the lock file (no class is looked up
// in it); the two files' sizes (no block header is read: the only block appended since the
// last look is this process's own); the new record, written under its own exclusive hold; the
// magic before the stream is scrambled; the block appended with its header and stream in one
// write under the block's range lock, at the data file's end as read under this hold; the
// record naming the block. The record is neither read again nor locked with an id: it was
// made under this hold, and no other process has touched it.
TEST_F(NewObjects, ANewObjectMakesTheseCallsAndNoMore) {
  using Platform::TSystemCall;
  auto Db = OpenDb(DbOpenReadWrite);
  AddRecord(*Db, "registers the class", 1);
  const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
  const std::int32_t N = AddRecord(*Db, "counted", 2);
  const Platform::TSystemCallCounts Calls = Platform::SystemCallCounts() - Before;
  const std::map<TSystemCall, std::uint64_t> Expected = {
      {TSystemCall::Open, 0},   {TSystemCall::Fstat, 2}, {TSystemCall::Flock, 2},
      {TSystemCall::Stat, 1},   {TSystemCall::Read, 0},  {TSystemCall::Pread, 1},
      {TSystemCall::Pwrite, 3}, {TSystemCall::Lock, 2},  {TSystemCall::Unlock, 2}};
  std::uint64_t Total = 0;
  for (const auto& [Kind, Count] : Expected) {
    SCOPED_TRACE(Platform::SystemCallName(Kind));
    EXPECT_EQ(Calls[Kind], Count);
    Total += Count;
  }
  EXPECT_EQ(Calls.Total(), Total);
  EXPECT_EQ(ReadRecord(*Db, N)->Name, "counted");
  EXPECT_EQ(OnDisk(N).LockID, 0u);
}

// From before the new record is written to the end of its first save, no other process can
// read or lock it; the record the save leaves names the block and carries no lock. A first
// save that fails lets the record go, empty, with the register lock.
TEST_F(NewObjects, TheNewRecordIsHeldFromItsFirstWriteToTheEndOfItsFirstSave) {
  auto Db = OpenDb(DbOpenReadWrite);
  AddRecord(*Db, "registers the class", 1);
  const std::int32_t Next = static_cast<std::int32_t>(FileBytes(".VIX").size() / 24);
  auto* Record = new TTestRecord(nullptr, nullptr);
  Record->Name = "held";
  bool Stored = false;
  Record->OnStore = [&] {
    if (Stored) return;
    Stored = true;
    EXPECT_EQ(Record->index(), Next);
    EXPECT_EQ(OnDisk(Next).FileOffset, 0);
    const TSeen During = SeenFromAnotherProcess(Next);
    EXPECT_FALSE(During.RecordReadable);
    EXPECT_FALSE(During.RegisterLockFree);
  };
  ASSERT_TRUE(Db->WriteIndexedObject(Record));
  ASSERT_TRUE(Stored);
  const TSeen After = SeenFromAnotherProcess(Next);
  EXPECT_TRUE(After.RecordReadable);
  EXPECT_TRUE(After.RegisterLockFree);
  EXPECT_GT(OnDisk(Next).FileOffset, 0);
  EXPECT_EQ(OnDisk(Next).LockID, 0u);

  auto* Failing = new TTestRecord(nullptr, nullptr);
  Failing->OnStore = [] { throw Platform::Exception("not now"); };
  EXPECT_NE(MessageOf([&] { Db->WriteIndexedObject(Failing); }).find("not now"), std::string::npos);
  const std::int32_t Left = Next + 1;
  ASSERT_EQ(FileBytes(".VIX").size() / 24, static_cast<std::size_t>(Left) + 1);
  ExpectLeftEmptyAndFree(Left);
  // The number stays given: the next new object takes the one after it.
  EXPECT_EQ(AddRecord(*Db, "after", 3), Left + 1);
}

// A new object's take of the register lock leaves the list in the lock file unread. A process
// whose list is older than the file's (another process added a class since it read it) writes
// nothing of its own list back over the file's, and misses no class: under the held lock, an
// object of a class its list does not hold reads the list as the file has it first, and so does
// a class it has not met, which then takes the index the file gives it.
TEST_F(NewObjects, ANewObjectUnderAnOlderRegisterListKeepsAndFindsTheClassesOthersAdded) {
  using SharevaultTesting::TTestOtherRecord;
  auto Db = OpenDb(DbOpenReadWrite);
  AddRecord(*Db, "registers the class", 1);
  const int Known = Db->RegisterList()->Count();
  TChildProcess Other([this](TChildProcess&) {
    auto Own = OpenDb(DbOpenReadWrite);
    auto* Added = new TTestOtherRecord(nullptr, nullptr);
    Added->Label = "another's class";
    return Own->WriteIndexedObject(Added) ? Added->index() : 0;
  });
  const std::int32_t OthersObject = Other.Wait();
  ASSERT_GT(OthersObject, 0);
  const std::string Classes = FileBytes(".VIL");
  ASSERT_EQ(Db->RegisterList()->Count(), Known);  // not looked at since

  auto* Record = new TTestRecord(nullptr, nullptr);
  Record->Name = "reads another's";
  std::string Seen;
  Record->OnStore = [&] {
    if (!Seen.empty()) return;
    EXPECT_TRUE(Db->IsLocked());
    auto* Found = dynamic_cast<TTestOtherRecord*>(Db->ReadFileObjectByIndex(OthersObject));
    Seen = Found != nullptr ? std::string(Found->Label.View()) : "nothing";
  };
  ASSERT_TRUE(Db->WriteIndexedObject(Record));
  EXPECT_EQ(Seen, "another's class");
  EXPECT_EQ(FileBytes(".VIL"), Classes);

  auto* Mine = new TTestOtherRecord(nullptr, nullptr);
  Mine->Label = "mine";
  ASSERT_TRUE(Db->WriteIndexedObject(Mine));
  EXPECT_EQ(FileBytes(".VIL"), Classes);
  EXPECT_EQ(Db->RegisterList()->Count(), Known + 1);
  auto Reopened = OpenDb(DbOpenReadWrite);
  auto* Back = dynamic_cast<TTestOtherRecord*>(Reopened->ReadFileObjectByIndex(Mine->index()));
  ASSERT_NE(Back, nullptr);
  EXPECT_EQ(Back->Label, "mine");
}

// Four processes make new objects at once, with the system's own waits for the lock file:
// no number and no block is given twice, every object reads back as saved by every process,
// and no record is left locked.
TEST_F(NewObjects, FourProcessesMakingNewObjectsAtOnceGetEveryNumberAndBlockOnce) {
  constexpr int Processes = 4;
  constexpr int Each = 40;
  Platform::SetDelay(nullptr);
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int P = 0; P < Processes; ++P) {
    Children.push_back(std::make_unique<TChildProcess>([this, P](TChildProcess& Self) {
      auto Db = OpenDb(DbOpenReadWrite);
      Self.Signal();
      Self.WaitForParent();
      std::ostringstream Out;
      for (int K = 0; K < Each; ++K) {
        const std::string Name = "p" + std::to_string(P) + "-" + std::to_string(K);
        const std::int32_t N = AddRecord(*Db, Name.c_str(), K);
        if (N <= 0) return 1;
        Out << N << ' ' << Name << '\n';
      }
      PlatformTesting::WriteFileBytes(Dir.File("got" + std::to_string(P)), Out.str());
      return 0;
    }));
  }
  for (auto& Child : Children) Child->WaitForSignal();
  for (auto& Child : Children) Child->Release();
  for (auto& Child : Children) ASSERT_EQ(Child->Wait(), 0);

  std::map<std::int32_t, std::string> Named;
  for (int P = 0; P < Processes; ++P) {
    std::istringstream In(PlatformTesting::ReadFileBytes(Dir.File("got" + std::to_string(P))));
    std::int32_t N = 0;
    std::string Name;
    while (In >> N >> Name) EXPECT_TRUE(Named.emplace(N, Name).second) << "number " << N;
  }
  ASSERT_EQ(Named.size(), static_cast<std::size_t>(Processes * Each));
  auto Db = OpenDb(DbOpenReadOnly);
  std::set<std::int64_t> Blocks;
  for (const auto& [N, Name] : Named) {
    SCOPED_TRACE(Name);
    const RObjRef Record = OnDisk(N);
    EXPECT_EQ(Record.LockID, 0u);
    EXPECT_TRUE(Blocks.insert(Record.FileOffset).second) << "block " << Record.FileOffset;
    TTestRecord* Read = ReadRecord(*Db, N);
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->Name, AnsiString(Name.c_str()));
  }
}

// Two processes make new objects in turn out of the same free blocks. Each learns the blocks
// in the same order; were both to take them from the same end, every claim would first meet
// the block the other had just claimed (three range locks a new object instead of two). Taken
// from places of their own, they meet at most where one comes to the stretch the other took:
// every object gets a free block of its own, the data file does not grow, and the range locks
// stay close to two a new object (its record's and its block's).
TEST_F(NewObjects, TwoProcessesTakingFreeBlocksInTurnRarelyMeetABlockTheOtherClaimed) {
  constexpr int Free = 400;
  constexpr int Each = 50;
  constexpr int Processes = 2;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    std::vector<std::int32_t> Made;
    for (int K = 0; K < Free; ++K)
      Made.push_back(AddRecord(*Db, ("f" + std::to_string(1000 + K)).c_str(), K));
    for (const std::int32_t N : Made) ASSERT_TRUE(Db->DeleteObject(N));
  }
  const std::size_t DataBytes = FileBytes(".VDB").size();
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int P = 0; P < Processes; ++P) {
    Children.push_back(std::make_unique<TChildProcess>([this, P](TChildProcess& Self) {
      auto Db = OpenDb(DbOpenReadWrite);
      std::ostringstream Out;
      std::uint64_t Locks = 0;
      for (int K = 0; K < Each; ++K) {
        Self.WaitForParent();
        const std::string Name = "p" + std::to_string(P) + std::to_string(10 + K);
        const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
        const std::int32_t N = AddRecord(*Db, Name.c_str(), K);
        Locks += (Platform::SystemCallCounts() - Before)[Platform::TSystemCall::Lock];
        if (N <= 0) return 1;
        Out << N << ' ' << Name << '\n';
        Self.Signal();
      }
      Out << "locks " << Locks << '\n';
      PlatformTesting::WriteFileBytes(Dir.File("got" + std::to_string(P)), Out.str());
      return 0;
    }));
  }
  // Strictly in turn: each new object of one process is done before the other's next begins,
  // so neither ever waits for the other's lock and every range lock counted is a claim.
  for (int K = 0; K < Each; ++K) {
    for (auto& Child : Children) {
      Child->Release();
      Child->WaitForSignal();
    }
  }
  for (auto& Child : Children) ASSERT_EQ(Child->Wait(), 0);

  std::set<std::int64_t> Blocks;
  std::map<std::int32_t, std::string> Named;
  for (int P = 0; P < Processes; ++P) {
    SCOPED_TRACE(P);
    std::istringstream In(PlatformTesting::ReadFileBytes(Dir.File("got" + std::to_string(P))));
    std::string First;
    std::string Second;
    int Objects = 0;
    while (In >> First >> Second && First != "locks") {
      const std::int32_t N = std::stoi(First);
      EXPECT_TRUE(Named.emplace(N, Second).second) << "number " << N;
      const RObjRef Record = OnDisk(N);
      EXPECT_EQ(Record.LockID, 0u);
      EXPECT_TRUE(Blocks.insert(Record.FileOffset).second) << "block " << Record.FileOffset;
      ++Objects;
    }
    EXPECT_EQ(Objects, Each);
    ASSERT_EQ(First, "locks");
    EXPECT_GE(std::stoi(Second), 2 * Each);
    EXPECT_LE(std::stoi(Second), 2 * Each + 10);
  }
  EXPECT_EQ(FileBytes(".VDB").size(), DataBytes);
  auto Db = OpenDb(DbOpenReadOnly);
  for (const auto& [N, Name] : Named) {
    TTestRecord* Read = ReadRecord(*Db, N);
    ASSERT_NE(Read, nullptr) << Name;
    EXPECT_EQ(Read->Name, AnsiString(Name.c_str()));
  }
}

// A new object that takes a free block gives the register lock back once the block is held,
// before it writes its stream and its number into the block; its record stays held to the end
// of the save. A switch of the encryption that another process starts right then (its bulk
// update takes the register lock before the new object's stream reaches the block) converts
// the new object with the others once it holds its record: the object reads back as saved,
// under the new state, and none of the objects is left in clear.
TEST_F(NewObjects, AnEncryptionSwitchStartedWhileANewObjectFillsAFreeBlockConvertsIt) {
  static constexpr const char* Key = "the new objects' key";
  std::int32_t Kept = 0;
  {
    auto Db = OpenDb(DbOpenReadWrite);
    Db->SetEncryptionKey(Key);
    Kept = AddRecord(*Db, "kept", 1);
    ASSERT_TRUE(Db->DeleteObject(AddRecord(*Db, "free", 2)));
  }
  TChildProcess Swapper([this](TChildProcess& Self) {
    Self.WaitForParent();
    auto Db = OpenDb(DbOpenReadWrite);
    Db->SetEncryptionKey(Key);
    Db->SetSwapTestHook([&Self](TKVMultiUserDBObjectFile::TSwapStage Stage, std::int32_t) {
      if (Stage != TKVMultiUserDBObjectFile::TSwapStage::HoldRecords) return;
      Self.Signal();
      Self.WaitForParent();
    });
    return Db->ForceEncrypt() ? 0 : 1;
  });
  auto Db = OpenDb(DbOpenReadWrite);
  Db->SetEncryptionKey(Key);
  const std::size_t DataBytes = FileBytes(".VDB").size();
  bool Held = false;
  Db->SetFreeBlockHeldTestHook([&] {
    Held = true;
    // The register lock is free: the switch takes it and comes to its holds of the records.
    Swapper.Release();
    Swapper.WaitForSignal();
  });
  const std::int32_t Made = AddRecord(*Db, "new!", 3);
  EXPECT_TRUE(Held);
  if (!Held) {
    Swapper.Release();
    Swapper.WaitForSignal();
  }
  // The save has ended under the running bulk update: the switch goes on to hold the records.
  Swapper.Release();
  ASSERT_EQ(Swapper.Wait(), 0);
  Db.reset();
  EXPECT_EQ(FileBytes(".VDB").size(), DataBytes);  // the free block taken, nothing appended
  EXPECT_EQ(OnDisk(Made).LockID, 0u);
  const std::string Data = FileBytes(".VDB");
  EXPECT_EQ(Data.find("new!"), std::string::npos);
  EXPECT_EQ(Data.find("kept"), std::string::npos);
  auto After = OpenDb(DbOpenReadWrite);
  After->SetEncryptionKey(Key);
  EXPECT_TRUE(After->Encrypted());
  for (const auto& [N, Name] : {std::pair{Kept, "kept"}, std::pair{Made, "new!"}}) {
    TTestRecord* Read = ReadRecord(*After, N);
    ASSERT_NE(Read, nullptr) << Name;
    EXPECT_EQ(Read->Name, AnsiString(Name));
  }
}

// A process killed while it holds the register lock and its new record (inside the record's
// first save) leaves both free at once: another process takes the lock without a wait, the
// record it left is empty and unlocked, and the next new object takes the number after it.
TEST_F(NewObjects, AProcessKilledWhileItHoldsTheLockLeavesItFree) {
  {
    auto Db = OpenDb(DbOpenReadWrite);
    AddRecord(*Db, "registers the class", 1);
  }
  // Killed in its first take, and in a take of the lock file it kept open since the last.
  for (const bool TakenBefore : {false, true}) {
    SCOPED_TRACE(TakenBefore ? "a take of the kept lock file" : "the first take");
    const std::int32_t Next =
        static_cast<std::int32_t>(FileBytes(".VIX").size() / 24) + (TakenBefore ? 1 : 0);
    TChildProcess Killed([this, TakenBefore](TChildProcess&) {
      auto Db = OpenDb(DbOpenReadWrite);
      if (TakenBefore) AddRecord(*Db, "taken before", 3);
      auto* Record = new TTestRecord(nullptr, nullptr);
      Record->OnStore = [] { std::raise(SIGKILL); };
      Db->WriteIndexedObject(Record);
      return 0;
    });
    EXPECT_EQ(Killed.Wait(), 128 + SIGKILL);
    ASSERT_EQ(FileBytes(".VIX").size() / 24, static_cast<std::size_t>(Next) + 1);
    ExpectLeftEmptyAndFree(Next);
    // The pauses of a wait would count here: none is taken.
    int Pauses = 0;
    Platform::SetDelay([&](std::int64_t) { ++Pauses; });
    auto Db = OpenDb(DbOpenReadWrite);
    EXPECT_EQ(AddRecord(*Db, "after", 2), Next + 1);
    EXPECT_EQ(Pauses, 0);
    Platform::SetDelay(nullptr);
  }
}

// A process keeps the lock file open between its takes. Should another process remove it, or
// move it away and put a copy in its place, meanwhile, the next new object holds the file the
// name stands for now: no other process can take the register lock while its first save runs,
// and the classes stay as they were.
TEST_F(NewObjects, ANewObjectHoldsTheLockFileItsNameStandsForAfterAnotherProcessReplacedIt) {
  auto Db = OpenDb(DbOpenReadWrite);
  AddRecord(*Db, "registers the class", 1);
  const std::string Classes = FileBytes(".VIL");
  const std::string Name = Base() + ".VIL";
  for (const bool PutCopy : {false, true}) {
    SCOPED_TRACE(PutCopy ? "moved away, a copy in its place" : "removed");
    AddRecord(*Db, "keeps the lock file open", 2);
    TChildProcess Other([&Name, PutCopy](TChildProcess&) {
      std::filesystem::rename(Name, Name + ".aside");
      if (PutCopy) {
        std::filesystem::copy_file(Name + ".aside", Name);
      } else {
        std::filesystem::remove(Name + ".aside");
      }
      return 0;
    });
    ASSERT_EQ(Other.Wait(), 0);
    auto* Record = new TTestRecord(nullptr, nullptr);
    Record->Name = "after the change";
    std::optional<TSeen> During;
    Record->OnStore = [&] {
      if (!During) During = SeenFromAnotherProcess(Record->index());
    };
    ASSERT_TRUE(Db->WriteIndexedObject(Record));
    ASSERT_TRUE(During.has_value());
    EXPECT_FALSE(During->RegisterLockFree);
    EXPECT_TRUE(SeenFromAnotherProcess(Record->index()).RegisterLockFree);
    EXPECT_EQ(FileBytes(".VIL"), Classes);
    if (PutCopy) {
      // Nor does the process hold the file moved away.
      EXPECT_NO_THROW(TakeRegisterLock(AnsiString((Name + ".aside").c_str())));
      std::filesystem::remove(Name + ".aside");
    }
  }
}

}  // namespace
}  // namespace Sharevault
