// Saving and reading object streams: moves between blocks, the record lock, and the mends that
// keep a failed or disturbed save from losing data, with real processes.

#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/RangeLock.h"
#include "Platform/SystemCallCounter.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/DataBlocks.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using SharevaultTesting::Load;
using SharevaultTesting::MessageOf;
using SharevaultTesting::NewIndex;
using SharevaultTesting::Save;
using SharevaultTesting::WordIn;

class ObjectDataTest : public SharevaultTesting::SharevaultTest {
 protected:
  void TearDown() override {
    EngineConfig().LockPoll = Platform::TRangeLockPoll{};
    SharevaultTest::TearDown();
  }
  std::string DataFile() const { return ReadFileBytes(Base() + ".VDB"); }
  std::uint32_t OwnerOf(std::int64_t Payload) const { return WordIn(DataFile(), Payload - 4); }
  std::uint32_t LengthOf(std::int64_t Payload) const { return WordIn(DataFile(), Payload - 8); }
  // Frees an object's block and empties its record, as a delete would.
  static void Free(TKVMultiUserDBObjectFile& Db, TKVIndexObject* Index) {
    ASSERT_TRUE(Db.LockUnlockIndex(Index, true, 0));
    Db.ReleaseFileSpace(Index);
    Index->SetCurrentOffset(0);
    ASSERT_TRUE(Index->ReleaseLock());
  }

  // A torn-read race: one object of LargeSize bytes of 'a', and a writer process (started
  // and ready) that saves it Rounds times, alternating all 'b' and all 'a'.
  static constexpr int Rounds = 20;
  static constexpr std::size_t LargeSize = 1000000;
  int SaveLargeObject(TKVMultiUserDBObjectFile& Db) {
    TKVIndexObject* Index = NewIndex(Db);
    Save(Db, Index, std::string(LargeSize, 'a'));
    return Index->index();
  }
  // Both sides poll on the platform's clock for as long as a hang would take: on a busy
  // machine one side may hold the record or the block well past the engine's 100 ms, and that
  // refusal is the engine's answer to a lock held too long, not what these races are about.
  std::unique_ptr<TChildProcess> StartAlternatingWriter(int Number) {
    Platform::SetDelay(nullptr);
    EngineConfig().LockPoll.PollLimitMs = 120000;
    auto Writer = std::make_unique<TChildProcess>([this, Number](TChildProcess& Self) {
      auto Own = OpenDb(DbOpenReadWrite);
      TKVIndexObject* Mine = Own->IndexObjByRefNo(Number);
      Self.Signal();
      for (int R = 0; R < Rounds; ++R) {
        const std::string Refused =
            MessageOf([&] { Save(*Own, Mine, std::string(LargeSize, R % 2 ? 'a' : 'b')); });
        if (Refused != "(nothing raised)") {
          std::cerr << "writer: " << Refused << "\n";
          return 1;
        }
      }
      return 0;
    });
    Writer->WaitForSignal();
    return Writer;
  }
};

TEST_F(ObjectDataTest, AGrownStreamMovesToALargerBlockAndAShrunkOneOnlyWhenAllowed) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Index = NewIndex(*Db);
  Save(*Db, Index, std::string(100, 'a'));
  const std::int64_t Small = Index->CurrentOffset();
  EXPECT_EQ(Index->CurrentAllocSize(), 100u);
  Save(*Db, Index, std::string(101, 'b'));
  const std::int64_t Medium = Index->CurrentOffset();
  EXPECT_NE(Medium, Small);
  EXPECT_EQ(Index->CurrentAllocSize(), 300u);
  EXPECT_EQ(OwnerOf(Small), 0u);  // the block it left is free
  EXPECT_EQ(OwnerOf(Medium), static_cast<std::uint32_t>(Index->index()));
  EXPECT_EQ(Load(*Db, Index), std::string(101, 'b') + std::string(199, '\0'));
  EXPECT_EQ(Index->LockID(), 0u);

  Save(*Db, Index, std::string(250, 'c'));
  Save(*Db, Index, std::string(40, 'd'));
  EXPECT_EQ(Index->CurrentOffset(), Medium);  // fits: stays, though much smaller
  Index->SetAllowCompressFileSpace(true);
  Save(*Db, Index, std::string(40, 'e'));
  EXPECT_EQ(Index->CurrentOffset(), Small);  // below half: back to the free 100 block
  EXPECT_EQ(Index->CurrentAllocSize(), 100u);
  EXPECT_EQ(OwnerOf(Medium), 0u);
  EXPECT_EQ(Load(*Db, Index).substr(0, 40), std::string(40, 'e'));
}

TEST_F(ObjectDataTest, ARecordLockedByAnotherHolderRefusesTheSaveAndKeepsTheData) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Index = NewIndex(*Db);
  Save(*Db, Index, "kept");
  auto Other = OpenDb(DbOpenReadWrite);
  ASSERT_TRUE(Other->LockUnlockIndex(Other->IndexObjByRefNo(Index->index()), true, 0));
  const std::string Before = DataFile();
  EXPECT_EQ(MessageOf([&] { Save(*Db, Index, "lost"); }),
            "Attempt to Write Object Locked by other User");
  EXPECT_EQ(DataFile(), Before);
  EXPECT_EQ(Load(*Db, Index).substr(0, 4), "kept");
}

TEST_F(ObjectDataTest, ReadingChecksTheBlockAgainstTheRecord) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* First = NewIndex(*Db);
  TKVIndexObject* Second = NewIndex(*Db);
  Save(*Db, First, "first");
  Save(*Db, Second, "second");
  const std::int64_t P = First->CurrentOffset();
  const struct {
    std::string Header;  // length word and owner word
    std::string Message;
  } Damaged[] = {
      {SharevaultTesting::B({16, 0, 0, 0, 2, 0, 0, 0}),
       "Invalid Index Record Allocation=0 less than zero"},
      {SharevaultTesting::B({15, 0, 0, 0, 2, 0, 0, 0}), "Range check error"},
      {SharevaultTesting::B({46, 0, 0, 0, 3, 0, 0, 0}), "Invalid Index Record 3<>2"},
  };
  const std::string Good = DataFile();
  for (const auto& Case : Damaged) {
    std::string Image = Good;
    Image.replace(static_cast<std::size_t>(P - 8), 8, Case.Header);
    {
      Platform::TFileStream File(Platform::Utf8ToUnicode(Base() + ".VDB"),
                                 Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
      File.WriteBuffer(Image.data(), static_cast<std::int64_t>(Image.size()));
    }
    EXPECT_EQ(MessageOf([&] { Load(*Db, First); }), Case.Message);
  }
}

TEST_F(ObjectDataTest, AGrowThatCannotAppendLeavesTheObjectWhereItWas) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Index = NewIndex(*Db);
  Save(*Db, Index, std::string(100, 'o'));
  const std::int64_t Old = Index->CurrentOffset();
  TKVIndexObject* Fresh = NewIndex(*Db);
  // Another process holds the register lock throughout: no block can be appended.
  TChildProcess Holder([this](TChildProcess& Self) {
    auto Own = OpenDb(DbOpenReadWrite);
    std::unique_ptr<Platform::TStream> Lock;
    if (!Own->LoadRegisterList(Lock, true)) return 1;
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Holder.WaitForSignal();
  EXPECT_EQ(MessageOf([&] { Save(*Db, Index, std::string(101, 'n')); }),
            "PutStream::PutStream Alloc::No File Space Allocated");
  EXPECT_EQ(Index->CurrentOffset(), Old);
  EXPECT_EQ(OwnerOf(Old), static_cast<std::uint32_t>(Index->index()));
  EXPECT_EQ(Load(*Db, Index).substr(0, 100), std::string(100, 'o'));
  EXPECT_EQ(MessageOf([&] { Save(*Db, Fresh, "new"); }), "PutStream::No File Space Allocated");
  EXPECT_EQ(Fresh->CurrentOffset(), 0);
  Holder.Release();
  ASSERT_EQ(Holder.Wait(), 0);
  auto Check = OpenDb(DbOpenReadOnly);
  for (int N : {Index->index(), Fresh->index()}) {
    EXPECT_EQ(Check->IndexObjByRefNo(N)->LockID(), 0u);
  }
  EXPECT_EQ(Check->IndexObjByRefNo(Index->index())->CurrentOffset(), Old);
}

TEST_F(ObjectDataTest, AnObjectMovedElsewhereIsSavedFromWhereItIsNow) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Gap = NewIndex(*Db);
  TKVIndexObject* Neighbour = NewIndex(*Db);
  TKVIndexObject* Moved = NewIndex(*Db);
  Save(*Db, Gap, std::string(50, 'g'));
  Save(*Db, Neighbour, std::string(100, 'N'));
  Save(*Db, Moved, std::string(250, 'm'));
  Free(*Db, Gap);  // a free 100 block right before the neighbour
  EXPECT_EQ(Load(*Db, Moved).substr(0, 250), std::string(250, 'm'));  // this process sees 300
  const int Number = Moved->index();
  TChildProcess Shrinker([this, Number](TChildProcess&) {
    auto Own = OpenDb(DbOpenReadWrite);
    TKVIndexObject* Index = Own->IndexObjByRefNo(Number);
    Index->SetAllowCompressFileSpace(true);
    Save(*Own, Index, std::string(40, 's'));
    return Index->CurrentAllocSize() == 100 ? 0 : 1;
  });
  ASSERT_EQ(Shrinker.Wait(), 0);
  // 200 bytes fit the 300 block this process last saw, not the 100 block the object is in.
  Save(*Db, Moved, std::string(200, 'M'));
  EXPECT_EQ(Moved->CurrentAllocSize(), 300u);
  EXPECT_EQ(Load(*Db, Moved).substr(0, 200), std::string(200, 'M'));
  EXPECT_EQ(Load(*Db, Neighbour).substr(0, 100), std::string(100, 'N'));
  EXPECT_EQ(LengthOf(Neighbour->CurrentOffset()), 116u);
}

TEST_F(ObjectDataTest, ALockForcedAwayWhileASaveGetsItsNewBlockFailsTheSaveAndKeepsTheOldBlock) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Index = NewIndex(*Db);
  Save(*Db, Index, std::string(80, 'o'));
  const std::int64_t Old = Index->CurrentOffset();
  const int Number = Index->index();
  const std::int64_t End = static_cast<std::int64_t>(DataFile().size());
  // The child keeps the bytes of the block the save will append locked, and when the save
  // waits for them, forces the record lock away and lets go.
  TChildProcess Intruder([this, End, Number](TChildProcess& Self) {
    Platform::TFileStream File(Platform::Utf8ToUnicode(Base() + ".VDB"),
                               Platform::fmOpenRead | Platform::fmShareDenyNone);
    if (!Platform::TryLockRangeShared(File.Handle(), static_cast<std::uint64_t>(End), 1 << 20))
      return 1;
    Self.Signal();
    Self.WaitForParent();
    auto Own = OpenDb(DbOpenReadWrite);
    Own->ForceLockReleaseIn(Own->IndexObjByRefNo(Number), 0);
    Platform::UnlockRange(File.Handle(), static_cast<std::uint64_t>(End), 1 << 20);
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Intruder.WaitForSignal();
  bool Forced = false;
  Platform::SetDelay([&](std::int64_t) {
    if (!Forced) {
      Forced = true;
      Intruder.Release();
      Intruder.WaitForSignal();
    }
  });
  EXPECT_EQ(MessageOf([&] { Save(*Db, Index, std::string(150, 'n')); }),
            "Attempt to Write Object Locked by other User");
  Platform::SetDelay([](std::int64_t) {});
  EXPECT_TRUE(Forced);
  Intruder.Release();
  ASSERT_EQ(Intruder.Wait(), 0);
  EXPECT_EQ(Index->CurrentOffset(), Old);
  EXPECT_EQ(Index->LockID(), 0u);
  EXPECT_EQ(OwnerOf(End + 16), 0u);                                 // the new block went back
  EXPECT_EQ(Load(*Db, Index).substr(0, 80), std::string(80, 'o'));  // the old data stands
}

TEST_F(ObjectDataTest, AForcedReleaseCannotCutIntoASaveInPlace) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Index = NewIndex(*Db);
  Save(*Db, Index, std::string(80, 'o'));
  const std::int64_t Old = Index->CurrentOffset();
  const int Number = Index->index();
  // The child keeps the bytes the save will write locked for reading and, when the save waits
  // for them, tries to force the record lock away: the save holds the record's range from its
  // lock to its unlock, so the force is refused and the save goes through whole.
  TChildProcess Intruder([this, Old, Number](TChildProcess& Self) {
    Platform::TFileStream File(Platform::Utf8ToUnicode(Base() + ".VDB"),
                               Platform::fmOpenRead | Platform::fmShareDenyNone);
    if (!Platform::TryLockRangeShared(File.Handle(), static_cast<std::uint64_t>(Old), 1 << 20))
      return 1;
    Self.Signal();
    Self.WaitForParent();
    auto Own = OpenDb(DbOpenReadWrite);
    const std::string Refusal =
        MessageOf([&] { Own->ForceLockReleaseIn(Own->IndexObjByRefNo(Number), 0); });
    Platform::UnlockRange(File.Handle(), static_cast<std::uint64_t>(Old), 1 << 20);
    Self.Signal();
    Self.WaitForParent();
    // The record cannot even be read while the save holds it, let alone forced.
    return Refusal == "Failed to Read Index " + std::to_string(Number) ? 0 : 2;
  });
  Intruder.WaitForSignal();
  bool Tried = false;
  Platform::SetDelay([&](std::int64_t) {
    if (!Tried) {
      Tried = true;
      Intruder.Release();
      Intruder.WaitForSignal();
    }
  });
  Save(*Db, Index, std::string(60, 'n'));
  Platform::SetDelay([](std::int64_t) {});
  EXPECT_TRUE(Tried);
  Intruder.Release();
  ASSERT_EQ(Intruder.Wait(), 0);
  EXPECT_EQ(Index->CurrentOffset(), Old);
  EXPECT_EQ(Index->LockID(), 0u);
  auto Other = OpenDb(DbOpenReadWrite);
  TKVIndexObject* Seen = Other->IndexObjByRefNo(Number);
  EXPECT_EQ(Seen->LockID(), 0u);
  EXPECT_EQ(Load(*Other, Seen).substr(0, 80), std::string(60, 'n') + std::string(20, 'o'));
}

TEST_F(ObjectDataTest, ProcessesClaimingFreeBlocksAtOnceNeverShareOne) {
  constexpr int Processes = 4;
  constexpr int Each = 10;
  auto Db = OpenDb(DbCreate);
  std::vector<TKVIndexObject*> Scratch;
  for (int I = 0; I < Processes * Each; ++I) {
    Scratch.push_back(NewIndex(*Db));
    Save(*Db, Scratch.back(), "scratch");
  }
  for (TKVIndexObject* Index : Scratch) Free(*Db, Index);
  Platform::SetDelay(nullptr);
  std::vector<std::unique_ptr<TChildProcess>> Children;
  for (int P = 0; P < Processes; ++P) {
    Children.push_back(std::make_unique<TChildProcess>([this, P](TChildProcess& Self) {
      auto Own = OpenDb(DbOpenReadWrite);
      Own->FindExistSpareSpace(30, 0);  // every process knows all the free blocks now
      Self.Signal();
      Self.WaitForParent();
      for (int I = 0; I < Each; ++I) {
        Save(*Own, NewIndex(*Own), "P" + std::to_string(P) + "-" + std::to_string(I));
      }
      return 0;
    }));
  }
  for (auto& Child : Children) Child->WaitForSignal();
  for (auto& Child : Children) Child->Release();
  for (auto& Child : Children) ASSERT_EQ(Child->Wait(), 0);

  auto Check = OpenDb(DbOpenReadOnly);
  std::set<std::int64_t> Blocks;
  std::set<std::string> Texts;
  // Object 1 is the control object, 2 to Processes * Each + 1 the freed scratch objects.
  for (int N = Processes * Each + 2; N <= Check->TotalObjectsInDb(); ++N) {
    TKVIndexObject* Index = Check->IndexObjByRefNo(N);
    EXPECT_TRUE(Blocks.insert(Index->CurrentOffset()).second) << "block given twice";
    EXPECT_EQ(OwnerOf(Index->CurrentOffset()), static_cast<std::uint32_t>(N));
    const std::string Text = Load(*Check, Index);
    Texts.insert(Text.substr(0, Text.find('A')));
  }
  EXPECT_EQ(Blocks.size(), static_cast<std::size_t>(Processes * Each));
  EXPECT_EQ(Texts.size(), static_cast<std::size_t>(Processes * Each));
}

TEST_F(ObjectDataTest, AReaderInAnotherProcessNeverSeesHalfAStream) {
  auto Db = OpenDb(DbCreate);
  const int Number = SaveLargeObject(*Db);
  const auto Writer = StartAlternatingWriter(Number);
  for (int R = 0; R < Rounds; ++R) {
    std::string Text;
    const std::string Refused = MessageOf([&] { Text = Load(*Db, Db->IndexObjByRefNo(Number)); });
    ASSERT_EQ(Refused, "(nothing raised)");
    Text.resize(LargeSize);
    EXPECT_EQ(Text.find_first_not_of(Text[0]), std::string::npos) << "round " << R;
  }
  EXPECT_EQ(Writer->Wait(), 0);
}

// The record and its payload under one shared hold of the record, header and payload in one
// read: four calls for a block of the size last seen or of up to 1000 bytes, one more for a
// larger block seen for the first time; a deleted record is one hold and one read.
TEST_F(ObjectDataTest, ARecordAndItsStreamAreReadUnderOneHold) {
  using Platform::TSystemCall;
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Small = NewIndex(*Db);
  Save(*Db, Small, std::string(250, 's'));
  TKVIndexObject* Large = NewIndex(*Db);
  Save(*Db, Large, std::string(2000, 'l'));
  TKVIndexObject* Gone = NewIndex(*Db);
  Save(*Db, Gone, "x");
  Free(*Db, Gone);
  auto Other = OpenDb(DbOpenReadWrite);  // knows no block sizes yet
  struct TCase {
    TKVIndexObject* Index;
    std::string Payload;  // empty: a deleted record
    std::uint64_t Preads;
  };
  for (const TCase& Case : {TCase{Other->RecoverIndexObject(Small->index()),
                                  std::string(250, 's') + std::string(50, '\0'), 2},
                            TCase{Other->RecoverIndexObject(Large->index()),
                                  std::string(2000, 'l') + std::string(1000, '\0'), 3},
                            TCase{Other->RecoverIndexObject(Large->index()),
                                  std::string(2000, 'l') + std::string(1000, '\0'), 2},
                            TCase{Other->RecoverIndexObject(Gone->index()), std::string(), 1}}) {
    Platform::TMemoryStream S;
    const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
    const bool Read = Other->ReadRecordAndStream(Case.Index, S, false);
    const Platform::TSystemCallCounts Calls = Platform::SystemCallCounts() - Before;
    EXPECT_EQ(Read, !Case.Payload.empty());
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size())),
        Case.Payload)
        << Case.Index->index();
    EXPECT_EQ(Calls[TSystemCall::Lock], 1u);
    EXPECT_EQ(Calls[TSystemCall::Unlock], 1u);
    EXPECT_EQ(Calls[TSystemCall::Pread], Case.Preads) << Case.Index->index();
    EXPECT_EQ(Calls.Total(), Case.Preads + 2) << Case.Index->index();
  }
}

TEST_F(ObjectDataTest, AReaderOfRecordAndStreamInAnotherProcessNeverSeesHalfASave) {
  auto Db = OpenDb(DbCreate);
  const int Number = SaveLargeObject(*Db);
  const auto Writer = StartAlternatingWriter(Number);
  for (int R = 0; R < Rounds; ++R) {
    Platform::TMemoryStream S;
    bool Read = false;
    const std::string Refused =
        MessageOf([&] { Read = Db->ReadRecordAndStream(Db->RecoverIndexObject(Number), S, true); });
    ASSERT_EQ(Refused, "(nothing raised)");
    ASSERT_TRUE(Read);
    ASSERT_GE(S.Size(), static_cast<std::int64_t>(LargeSize));
    const std::string Text(reinterpret_cast<const char*>(S.Memory()), LargeSize);
    EXPECT_EQ(Text.find_first_not_of(Text[0]), std::string::npos) << "round " << R;
  }
  EXPECT_EQ(Writer->Wait(), 0);
}

TEST_F(ObjectDataTest, ADataFileNearTwoGigabytesIsFull) {
  OpenDb(DbCreate);
  {
    Platform::TFileStream File(Platform::Utf8ToUnicode(Base() + ".VDB"),
                               Platform::fmOpenReadWrite | Platform::fmShareDenyNone);
    File.SetSize(DataFileLimit - 100);  // sparse: no disk space used
  }
  auto Db = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(MessageOf([&] { Save(*Db, NewIndex(*Db), std::string(100, 'x')); }),
            "PutStream::AllocateFileSpace::Data File Full");
  EXPECT_EQ(static_cast<std::int64_t>(Db->Size()), DataFileLimit - 100);
}

}  // namespace
}  // namespace Sharevault
