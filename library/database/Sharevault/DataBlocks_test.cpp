// Blocks of the data file: sizes, the bytes of a new and a freed block, and the reuse of free
// blocks within a process and between processes.

#include "Sharevault/DataBlocks.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/SystemCallCounter.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TDbFreeSpaceObject.h"

namespace Sharevault {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using SharevaultTesting::B;
using SharevaultTesting::FirstBlockAt;
using SharevaultTesting::Load;
using SharevaultTesting::MessageOf;
using SharevaultTesting::NewIndex;
using SharevaultTesting::Save;
using SharevaultTesting::WordIn;

class DataBlockTest : public SharevaultTesting::HeldClockTest<SharevaultTesting::SharevaultTest> {
 protected:
  std::string DataFile() const { return ReadFileBytes(Base() + ".VDB"); }
};

TEST(DataBlockSizes, StreamsGetTheSmallestPayloadThatHoldsThem) {
  const struct {
    std::int64_t Stream;
    std::int64_t Payload;
  } Cases[] = {{0, 0},
               {1, 30},
               {30, 30},
               {31, 100},
               {100, 100},
               {101, 300},
               {29999999, 30000000},
               {30000000, 30000000},
               {30000001, -1}};
  for (const auto& Case : Cases)
    EXPECT_EQ(PayloadSizeFor(Case.Stream), Case.Payload) << Case.Stream;
  for (std::uint32_t Valid : {46u, 116u, 30000016u}) EXPECT_TRUE(IsAValidAllocationBlk(Valid));
  for (std::uint32_t Invalid : {0u, 16u, 30u, 47u, 100u, 30000017u}) {
    EXPECT_FALSE(IsAValidAllocationBlk(Invalid)) << Invalid;
  }
}

TEST_F(DataBlockTest, ANewBlockIsAppendedWithItsHeaderAndFillerAndAReleaseClearsOnlyItsOwner) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Index = NewIndex(*Db);
  ASSERT_EQ(Index->index(), 2);
  ASSERT_TRUE(Db->LockUnlockIndex(Index, true, 0));
  Db->AllocateFileSpace(Index, 60);
  EXPECT_EQ(Index->CurrentOffset(), FirstBlockAt + 16);
  EXPECT_EQ(Index->CurrentAllocSize(), 100u);
  const std::string Image = DataFile();
  ASSERT_EQ(Image.size(), static_cast<std::size_t>(FirstBlockAt) + 116);
  EXPECT_EQ(Image.substr(FirstBlockAt, 16),
            B({0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 116, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(Image.substr(FirstBlockAt + 16), std::string(67, 'A') + std::string(33, '\0'));

  Db->ReleaseFileSpace(Index);
  std::string Freed = Image;
  Freed.replace(FirstBlockAt + 12, 4, std::string(4, '\0'));
  EXPECT_EQ(DataFile(), Freed);

  // A record whose size does not match its block is not freed.
  Db->AllocateFileSpace(Index, 60);  // takes the freed block back
  EXPECT_EQ(Index->CurrentOffset(), FirstBlockAt + 16);
  Index->SetCurAllocSize(300);
  EXPECT_EQ(MessageOf([&] { Db->ReleaseFileSpace(Index); }),
            "ReleaseFileSpace::Attempting to Release Invalid Space On File");
  EXPECT_EQ(MessageOf([&] { Db->AllocateFileSpace(Index, 30000001); }),
            "AllocateFileSpace::Object too Large For File");
  Db->LockUnlockIndex(Index, false, 0);
  TKVIndexObject* Huge = NewIndex(*Db);
  EXPECT_EQ(MessageOf([&] { Save(*Db, Huge, std::string(30000001, 'x')); }),
            "PutStream::AllocateFileSpace::Object too Large For File");
  EXPECT_EQ(Huge->CurrentOffset(), 0);
  EXPECT_EQ(Huge->LockID(), 0u);
}

TEST_F(DataBlockTest, FreedBlocksAreReusedAndAnotherProcesssAfterARescan) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* First = NewIndex(*Db);
  TKVIndexObject* Second = NewIndex(*Db);
  Save(*Db, First, std::string(50, '1'));
  Save(*Db, Second, std::string(50, '2'));
  const std::int64_t FirstBlock = First->CurrentOffset();
  const std::int64_t SecondBlock = Second->CurrentOffset();
  for (TKVIndexObject* Index : {First, Second}) {
    ASSERT_TRUE(Db->LockUnlockIndex(Index, true, 0));
    Db->ReleaseFileSpace(Index);
    Index->SetCurrentOffset(0);
    ASSERT_TRUE(Index->ReleaseLock());
  }
  TKVIndexObject* A = NewIndex(*Db);
  TKVIndexObject* B = NewIndex(*Db);
  TKVIndexObject* C = NewIndex(*Db);
  Save(*Db, A, std::string(50, 'a'));
  Save(*Db, B, std::string(50, 'b'));
  // The two blocks freed, in either order.
  EXPECT_EQ(std::minmax(A->CurrentOffset(), B->CurrentOffset()),
            std::minmax(FirstBlock, SecondBlock));
  const std::int64_t ABlock = A->CurrentOffset();
  EXPECT_EQ(WordIn(DataFile(), ABlock - 4), static_cast<std::uint32_t>(A->index()));
  EXPECT_EQ(WordIn(DataFile(), B->CurrentOffset() - 4), static_cast<std::uint32_t>(B->index()));
  Save(*Db, C, std::string(50, 'c'));
  EXPECT_EQ(C->CurrentOffset(), FirstBlockAt + 2 * 116 + 16);  // appended

  // A block freed in another process is not known here until the next pass, which starts
  // once the last began more than 30 minutes ago.
  TChildProcess Other([this](TChildProcess&) {
    auto Own = OpenDb(DbOpenReadWrite);
    TKVIndexObject* Index = Own->IndexObjByRefNo(4);  // A
    if (!Own->LockUnlockIndex(Index, true, 0)) return 1;
    Own->ReleaseFileSpace(Index);
    Index->SetCurrentOffset(0);
    return Index->ReleaseLock() ? 0 : 2;
  });
  ASSERT_EQ(Other.Wait(), 0);
  const std::int64_t End = static_cast<std::int64_t>(DataFile().size());
  TKVIndexObject* D = NewIndex(*Db);
  Save(*Db, D, std::string(50, 'd'));
  EXPECT_EQ(D->CurrentOffset(), End + 16);
  Clock = StartTime() + 31.0 / 24 / 60;  // the pass is now stale
  TKVIndexObject* E = NewIndex(*Db);
  Save(*Db, E, std::string(50, 'e'));
  EXPECT_EQ(E->CurrentOffset(), ABlock);
  EXPECT_EQ(Load(*Db, E).substr(0, 1), "e");
}

TEST_F(DataBlockTest, ABulkUpdateAlwaysAppends) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Old = NewIndex(*Db);
  Save(*Db, Old, "old");
  ASSERT_TRUE(Db->LockUnlockIndex(Old, true, 0));
  Db->ReleaseFileSpace(Old);
  Old->SetCurrentOffset(0);
  ASSERT_TRUE(Old->ReleaseLock());
  ASSERT_EQ(Db->FreeSpaceObj()->CacheOf(30)->Count(), 1);  // a free block is known...
  EXPECT_TRUE(Db->StartBulkUpDate());
  EXPECT_TRUE(Db->StartBulkUpDate());
  TKVIndexObject* New = NewIndex(*Db);
  Save(*Db, New, "new");
  EXPECT_EQ(New->CurrentOffset(), FirstBlockAt + 46 + 16);  // ...but not used
  const std::int32_t Number = New->index();
  EXPECT_TRUE(Db->EndBulkUpDate());
  EXPECT_FALSE(Db->IsLocked());
  TKVIndexObject* After = NewIndex(*Db);
  Save(*Db, After, "after");
  EXPECT_EQ(After->CurrentOffset(), FirstBlockAt + 16);
  auto Reopened = OpenDb(DbOpenReadOnly);
  EXPECT_EQ(Load(*Reopened, Reopened->IndexObjByRefNo(Number)).substr(0, 3), "new");
}

TEST_F(DataBlockTest, TheEndOfABulkUpdateKeepsWhatOtherProcessesWroteMeanwhile) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Theirs = NewIndex(*Db);
  TKVIndexObject* Both = NewIndex(*Db);
  Save(*Db, Theirs, "theirs-old");
  Save(*Db, Both, "both-old");
  const int TheirsNo = Theirs->index();
  const int BothNo = Both->index();
  ASSERT_TRUE(Db->StartBulkUpDate());
  TKVIndexObject* Mine = NewIndex(*Db);
  Save(*Db, Mine, "mine");
  // Changed in memory here as well, but written in place by another process meanwhile.
  Save(*Db, Both, "both-bulk");
  TChildProcess Other([this, TheirsNo, BothNo](TChildProcess& Self) {
    auto Own = OpenDb(DbOpenReadWrite);
    Save(*Own, Own->IndexObjByRefNo(TheirsNo), "theirs-new");
    Save(*Own, Own->IndexObjByRefNo(BothNo), "both-new");
    if (!Own->LockUnlockIndex(Own->IndexObjByRefNo(TheirsNo), true, 0)) return 1;
    Self.Signal();
    Self.WaitForParent();  // holds the lock until the parent has looked
    return 0;
  });
  Other.WaitForSignal();
  const int MineNo = Mine->index();
  ASSERT_TRUE(Db->EndBulkUpDate());
  auto Check = OpenDb(DbOpenReadOnly);
  EXPECT_EQ(Load(*Check, Check->IndexObjByRefNo(MineNo)).substr(0, 4), "mine");
  EXPECT_EQ(Load(*Check, Check->IndexObjByRefNo(TheirsNo)).substr(0, 10), "theirs-new");
  EXPECT_NE(Check->IndexObjByRefNo(TheirsNo)->LockID(), 0u);  // the other's lock stands
  EXPECT_EQ(Load(*Check, Check->IndexObjByRefNo(BothNo)).substr(0, 8), "both-new");
  Other.Release();
  EXPECT_EQ(Other.Wait(), 0);
}

// Holds the pass's reader thread at its first block header until Release (the steps a test's
// own thread takes are never held), and counts the headers read on other threads.
class THeldReader {
 public:
  THeldReader() {
    TDbFreeSpaceObject::SetScanHook([this] {
      if (std::this_thread::get_id() == FTestThread) return;
      std::unique_lock<std::mutex> Lock(FMutex);
      ++FHeadersElsewhere;
      FHeld.notify_all();
      FGo.wait(Lock, [this] { return FReleased; });
    });
  }
  ~THeldReader() {
    Release();
    TDbFreeSpaceObject::SetScanHook(nullptr);
  }
  void Release() {
    {
      const std::lock_guard<std::mutex> Lock(FMutex);
      FReleased = true;
    }
    FGo.notify_all();
  }
  // Waits until the reader thread stands at its first header.
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> Lock(FMutex);
    FHeld.wait(Lock, [this] { return FHeadersElsewhere > 0; });
  }
  int HeadersElsewhere() {
    const std::lock_guard<std::mutex> Lock(FMutex);
    return FHeadersElsewhere;
  }

 private:
  const std::thread::id FTestThread = std::this_thread::get_id();
  std::mutex FMutex;
  std::condition_variable FGo;
  std::condition_variable FHeld;
  bool FReleased = false;
  int FHeadersElsewhere = 0;
};

// A data file of Used blocks of 100 bytes in use, then a free block of 100 bytes and one of
// 300; their payload offsets.
std::pair<std::int64_t, std::int64_t> FillThenFreeTwo(TKVMultiUserDBObjectFile& Db, int Used) {
  EXPECT_TRUE(Db.StartBulkUpDate());
  for (int I = 0; I < Used; ++I) Save(Db, NewIndex(Db), std::string(50, 'u'));
  TKVIndexObject* P = NewIndex(Db);
  TKVIndexObject* Q = NewIndex(Db);
  Save(Db, P, std::string(50, 'p'));
  Save(Db, Q, std::string(200, 'q'));
  const std::int32_t PNo = P->index();
  const std::int32_t QNo = Q->index();
  EXPECT_TRUE(Db.EndBulkUpDate());
  P = Db.IndexObjByRefNo(PNo);
  Q = Db.IndexObjByRefNo(QNo);
  const std::pair<std::int64_t, std::int64_t> Free{P->CurrentOffset(), Q->CurrentOffset()};
  for (TKVIndexObject* Index : {P, Q}) {
    EXPECT_TRUE(Db.LockUnlockIndex(Index, true, 0));
    Db.ReleaseFileSpace(Index);
    Index->SetCurrentOffset(0);
    EXPECT_TRUE(Index->ReleaseLock());
  }
  return Free;
}

// A process learns the free blocks of every size in one pass over the data file. Over a file
// longer than a window or so, the pass is read by a thread of its own: no save waits for it
// nor makes a call for it (a new object made meanwhile makes the calls of one made once the
// pass is done), and a block is appended while the pass has not handed over a free one of its
// size, a new object's as well as a save's into a size no block was found for yet.
TEST_F(DataBlockTest, APassOverALargeFileIsReadOnAThreadOfItsOwnAndNoSaveWaitsForIt) {
  auto Db = OpenDb(DbCreate);
  const auto [Free100, Free300] = FillThenFreeTwo(*Db, 3000);
  ASSERT_EQ(Free100, FirstBlockAt + 3000 * 116 + 16);
  Db.reset();
  const auto End = static_cast<std::int64_t>(DataFile().size());

  THeldReader Held;
  Db = OpenDb(DbOpenReadWrite);
  TKVIndexObject* A = NewIndex(*Db);
  Save(*Db, A, std::string(50, 'a'));
  EXPECT_EQ(A->CurrentOffset(), End + 16);  // the pass has handed over no free block yet
  ASSERT_NE(Db->FreeSpaceObj(), nullptr);
  EXPECT_TRUE(Db->FreeSpaceObj()->Reading());
  const Platform::TSystemCallCounts Before = Platform::SystemCallCounts();
  TKVIndexObject* B = NewIndex(*Db);
  Save(*Db, B, std::string(50, 'b'));
  const Platform::TSystemCallCounts WhileHeld = Platform::SystemCallCounts() - Before;
  EXPECT_EQ(B->CurrentOffset(), End + 116 + 16);
  TKVIndexObject* Grown = A;
  Save(*Db, Grown, std::string(200, 'g'));  // into a size with no free block known
  EXPECT_EQ(Grown->CurrentOffset(), End + 2 * 116 + 16);
  EXPECT_TRUE(Db->FreeSpaceObj()->Reading());

  Held.Release();
  Db->FreeSpaceObj()->WaitForReader();
  EXPECT_GT(Held.HeadersElsewhere(), 0);
  EXPECT_TRUE(Db->FreeSpaceObj()->PassDone());
  EXPECT_GE(Db->FreeSpaceObj()->Scanned(), End);
  TKVIndexObject* C = NewIndex(*Db);
  TKVIndexObject* D = NewIndex(*Db);
  Save(*Db, C, std::string(50, 'c'));
  Save(*Db, D, std::string(200, 'd'));
  EXPECT_EQ(D->CurrentOffset(), Free300);
  EXPECT_EQ(Load(*Db, D).substr(0, 200), std::string(200, 'd'));
  EXPECT_EQ(Load(*Db, Grown).substr(0, 200), std::string(200, 'g'));
  TKVIndexObject* E = NewIndex(*Db);
  Save(*Db, E, std::string(50, 'e'));
  // The free block the pass found and the one A left when it grew, in either order.
  EXPECT_EQ(std::minmax(C->CurrentOffset(), E->CurrentOffset()), std::minmax(End + 16, Free100));
  // A new object once the pass is done, to compare with the one made while it was held.
  const Platform::TSystemCallCounts BeforeWarm = Platform::SystemCallCounts();
  TKVIndexObject* F = NewIndex(*Db);
  Save(*Db, F, std::string(50, 'f'));
  const Platform::TSystemCallCounts Warm = Platform::SystemCallCounts() - BeforeWarm;
  for (std::size_t Kind = 0; Kind < Platform::SystemCallKinds; ++Kind) {
    SCOPED_TRACE(Platform::SystemCallName(static_cast<Platform::TSystemCall>(Kind)));
    EXPECT_EQ(WhileHeld.Calls[Kind], Warm.Calls[Kind]);
  }
}

// Over a small file the step reads the pass itself, in one window: the first new object
// after the open finds the free blocks.
TEST_F(DataBlockTest, APassOverASmallFileIsReadByTheFirstStep) {
  auto Db = OpenDb(DbCreate);
  const auto [Free100, Free300] = FillThenFreeTwo(*Db, 20);
  Db.reset();
  THeldReader Held;  // would hold any thread but this one
  Db = OpenDb(DbOpenReadWrite);
  TKVIndexObject* A = NewIndex(*Db);
  Save(*Db, A, std::string(200, 'a'));
  EXPECT_EQ(A->CurrentOffset(), Free300);
  EXPECT_FALSE(Db->FreeSpaceObj()->Reading());
  EXPECT_TRUE(Db->FreeSpaceObj()->PassDone());
  TKVIndexObject* B = NewIndex(*Db);
  Save(*Db, B, std::string(50, 'b'));
  EXPECT_EQ(B->CurrentOffset(), Free100);
  EXPECT_EQ(Held.HeadersElsewhere(), 0);
}

// A process forked while its parent's pass is with the reader thread has no such thread: a
// step there gives the parent's reader up untouched and reads the pass on a thread of its own.
TEST_F(DataBlockTest, AForkedProcessReadsThePassOnItsOwnThread) {
  auto Db = OpenDb(DbCreate);
  FillThenFreeTwo(*Db, 3000);
  Db.reset();
  THeldReader Held;
  Db = OpenDb(DbOpenReadWrite);
  Save(*Db, NewIndex(*Db), std::string(50, 'a'));
  ASSERT_TRUE(Db->FreeSpaceObj()->Reading());
  // Forked while the thread is held, so that the pass is not done when the child looks.
  Held.WaitUntilHeld();
  TChildProcess Child([&Db](TChildProcess&) {
    TDbFreeSpaceObject::SetScanHook(nullptr);
    TDbFreeSpaceObject* Space = Db->FreeSpaceObj();
    Space->Prepare();
    Space->WaitForReader();
    if (!Space->PassDone()) return 1;
    TCacheOfFreeData* Cache = Space->CacheOf(100);
    return Cache != nullptr && Cache->Count() == 1 ? 0 : 2;
  });
  EXPECT_EQ(Child.Wait(), 0);
  Held.Release();
  Db->FreeSpaceObj()->WaitForReader();
  EXPECT_TRUE(Db->FreeSpaceObj()->PassDone());
}

// A fork may come at any moment of the reader thread's life: as it starts, as it reads the
// first headers of the process (the fork waits for the thread's start, so it often comes just
// then), as it hands over the free blocks it found, or idle. The child's allocator is never left
// held by the thread it does not have (the sanitizers' allocators are not made ready for a fork
// as glibc's is): each child allocates, in sizes that take in that of a block of the exit list
// (which a static's first use on the thread would take), and ends.
TEST_F(DataBlockTest, AProcessForkedAtAnyMomentOfThePassAllocatesAndEnds) {
  auto Db = OpenDb(DbCreate);
  FillThenFreeTwo(*Db, 3000);
  Db.reset();
  for (int Round = 0; Round < 40; ++Round) {
    Db = OpenDb(DbOpenReadWrite);
    Save(*Db, NewIndex(*Db), std::string(50, 'a'));
    TChildProcess Child([](TChildProcess&) {
      std::vector<std::string> Texts;
      for (int I = 0; I < 1000; ++I) Texts.emplace_back(static_cast<std::size_t>(100 + I), 'c');
      return Texts.back().size() == 1099 ? 0 : 1;
    });
    EXPECT_EQ(Child.Wait(), 0) << Round;
    Db.reset();
  }
}

// Holds the reader thread at its Point until Release. A hold gives up after a while only so that
// an owner waiting for the thread fails the test instead of hanging it.
class TReaderHeldAt {
 public:
  explicit TReaderHeldAt(TReaderPoint Point) {
    TDbFreeSpaceObject::SetReaderHook([this, Point](TReaderPoint At) {
      if (At != Point) return;
      std::unique_lock<std::mutex> Lock(FMutex);
      FHeld = true;
      FChanged.notify_all();
      if (!FChanged.wait_for(Lock, std::chrono::seconds(30), [this] { return FReleased; }))
        FGaveUp = true;
    });
  }
  ~TReaderHeldAt() {
    Release();
    TDbFreeSpaceObject::SetReaderHook(nullptr);
  }
  void Release() {
    {
      const std::lock_guard<std::mutex> Lock(FMutex);
      FReleased = true;
    }
    FChanged.notify_all();
  }
  void WaitUntilHeld() {
    std::unique_lock<std::mutex> Lock(FMutex);
    FChanged.wait(Lock, [this] { return FHeld; });
  }
  bool GaveUp() {
    const std::lock_guard<std::mutex> Lock(FMutex);
    return FGaveUp;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FHeld = false;
  bool FReleased = false;
  bool FGaveUp = false;
};

// No new object waits for the reader thread: neither for its first run, which the scheduler of
// a busy machine may put off by milliseconds, nor for its hand-over of what it found, during
// which it may be put off the processor holding its lock. Held there, the thread lets new
// objects go on, appended, and hands over their free blocks once let go.
TEST_F(DataBlockTest, NewObjectsNeverWaitForTheReaderThreadToRunOrToHandOver) {
  for (const TReaderPoint Point : {TReaderPoint::Starting, TReaderPoint::Holding}) {
    const std::string Name = Point == TReaderPoint::Starting ? "starting" : "holding";
    SCOPED_TRACE(Name);
    auto Db = OpenDb(DbCreate, Name);
    const auto [Free100, Free300] = FillThenFreeTwo(*Db, 3000);
    Db.reset();
    const auto End = static_cast<std::int64_t>(ReadFileBytes(Base(Name) + ".VDB").size());
    TReaderHeldAt Held(Point);
    Db = OpenDb(DbOpenReadWrite, Name);
    TKVIndexObject* A = NewIndex(*Db);
    Save(*Db, A, std::string(50, 'a'));  // starts the thread
    Held.WaitUntilHeld();
    TKVIndexObject* B = NewIndex(*Db);
    Save(*Db, B, std::string(50, 'b'));
    Held.Release();
    EXPECT_EQ(A->CurrentOffset(), End + 16);
    EXPECT_EQ(B->CurrentOffset(), End + 116 + 16);
    Db->FreeSpaceObj()->WaitForReader();
    EXPECT_FALSE(Held.GaveUp());
    TKVIndexObject* C = NewIndex(*Db);
    Save(*Db, C, std::string(200, 'c'));
    EXPECT_EQ(C->CurrentOffset(), Free300);
    TKVIndexObject* D = NewIndex(*Db);
    Save(*Db, D, std::string(50, 'd'));
    EXPECT_EQ(D->CurrentOffset(), Free100);
    Db.reset();  // the thread is joined before the hold's hook goes
  }
}

// Once its pass has reached the end, a process reads what other processes appended since, as
// it comes to a batch: a block another process appended and freed meanwhile is found there.
TEST_F(DataBlockTest, APassFollowsWhatOthersAppendedAndFindsTheBlocksTheyFreedThere) {
  auto Db = OpenDb(DbCreate);
  TKVIndexObject* Mine = NewIndex(*Db);
  Save(*Db, Mine, "mine");
  ASSERT_TRUE(Db->FreeSpaceObj()->PassDone());
  std::int32_t Freed = 0;
  {
    TChildProcess Other([this](TChildProcess&) {
      auto Own = OpenDb(DbOpenReadWrite);
      TKVIndexObject* Last = nullptr;
      for (int I = 0; I < 600; ++I) {
        Last = NewIndex(*Own);
        Save(*Own, Last, std::string(50, 'o'));
      }
      if (!Own->LockUnlockIndex(Last, true, 0)) return 1;
      Own->ReleaseFileSpace(Last);
      Last->SetCurrentOffset(0);
      return Last->ReleaseLock() ? 0 : 2;
    });
    ASSERT_EQ(Other.Wait(), 0);
    Freed = static_cast<std::int32_t>(DataFile().size()) - 116 + 16;
  }
  TKVIndexObject* First = NewIndex(*Db);
  Save(*Db, First, std::string(50, '1'));  // its append shows what the others appended
  EXPECT_EQ(First->CurrentOffset(), Freed + 100 + 16);
  TKVIndexObject* Second = NewIndex(*Db);
  Save(*Db, Second, std::string(50, '2'));
  EXPECT_EQ(Second->CurrentOffset(), Freed);
  EXPECT_EQ(Load(*Db, Second).substr(0, 50), std::string(50, '2'));
}

// Read by the step itself (a small file) or by the reader thread (a large one), a header with
// a length no block can have stops the pass, read again under its lock and logged by a step.
TEST_F(DataBlockTest, ABlockLengthNoBlockCanHaveStopsTheScanAndAllocationAppends) {
  for (const int Used : {1, 6000}) {
    SCOPED_TRACE(Used);
    const std::filesystem::path Named(Base());
    for (const auto& Entry : std::filesystem::directory_iterator(Named.parent_path())) {
      if (Entry.path().stem() == Named.filename()) std::filesystem::remove(Entry.path());
    }
    auto Db = OpenDb(DbCreate);
    ASSERT_TRUE(Db->StartBulkUpDate());
    for (int I = 0; I < Used; ++I) Save(*Db, NewIndex(*Db), "x");
    ASSERT_TRUE(Db->EndBulkUpDate());
    Db.reset();
    // A header with length 0, then a free block the scan can no longer reach.
    std::string Image =
        DataFile() + B({0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) +
        B({0xAA, 0xAA, 0xAA, 0xAA, 0, 0, 0, 0, 46, 0, 0, 0, 0, 0, 0, 0}) + std::string(30, 'f');
    PlatformTesting::WriteFileBytes(Base() + ".VDB", Image);
    Db = OpenDb(DbOpenReadWrite);
    TKVIndexObject* Index = NewIndex(*Db);
    Save(*Db, Index, "y");
    EXPECT_EQ(Index->CurrentOffset(), static_cast<std::int64_t>(Image.size()) + 16);
    Db->FreeSpaceObj()->WaitForReader();
    TKVIndexObject* Next = NewIndex(*Db);
    Save(*Db, Next, "z");
    EXPECT_EQ(Next->CurrentOffset(), static_cast<std::int64_t>(Image.size()) + 46 + 16);
    EXPECT_TRUE(Db->FreeSpaceObj()->PassDone());
    EXPECT_EQ(Db->FreeSpaceObj()->Scanned(), static_cast<std::int64_t>(Image.size()) - 62);
    EXPECT_NE(ReadFileBytes(Base() + ".log")
                  .find("::Zero Allocation in TDbFreeSpaceObject.BuildList >> Use Stowbench Pack"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace Sharevault
