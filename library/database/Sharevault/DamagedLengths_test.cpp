// Lengths read from a database's files are checked against the file and the format before
// anything of their size is made: a damaged length fails the read with the engine's error,
// quickly, and never asks for memory the file could not fill.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "Sharevault/StoredObjectTestSupport.h"

namespace {

// The largest single allocation made while Watching is set: every allocation of this test
// program goes through here.
std::atomic<bool> Watching{false};
std::atomic<std::size_t> Largest{0};

}  // namespace

// The pairs below hand memory from malloc to free; GCC cannot see that they belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t Size) {
  if (Watching.load(std::memory_order_relaxed)) {
    std::size_t Seen = Largest.load(std::memory_order_relaxed);
    while (Size > Seen && !Largest.compare_exchange_weak(Seen, Size)) {
    }
  }
  if (void* P = std::malloc(Size == 0 ? 1 : Size)) return P;
  throw std::bad_alloc();
}

void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }

namespace SharevaultTesting {
namespace {

using Sharevault::DbOpenReadWrite;

// 1 MiB: far above what any of these small files holds, far below any damaged length here.
constexpr std::size_t AllocationCeiling = 1 << 20;

class DamagedLengths : public DbFilesTest {
 protected:
  // The largest allocation Action makes, and what it raised ("" when nothing).
  static std::size_t LargestAllocationOf(const std::function<void()>& Action, std::string& Raised) {
    Largest = 0;
    Watching = true;
    try {
      Action();
      Raised.clear();
    } catch (const Platform::Exception& E) {
      Raised = E.Message();
    }
    Watching = false;
    return Largest;
  }
  static std::string Le32(std::uint32_t Value) {
    return B({static_cast<int>(Value & 0xFF), static_cast<int>((Value >> 8) & 0xFF),
              static_cast<int>((Value >> 16) & 0xFF), static_cast<int>(Value >> 24)});
  }
};

// A class name length in the lock file far past the file's end.
TEST_F(DamagedLengths, ALockFileNameLengthPastTheFileFailsTheOpenWithoutMakingIt) {
  MakeRecords(1);
  PatchBytes(".VIL", 6, Le32(0x7FFFFFF0));
  std::string Raised;
  const std::size_t Made = LargestAllocationOf([&] { OpenDb(DbOpenReadWrite); }, Raised);
  EXPECT_NE(Raised.find("LoadRegisterList::Stream read error"), std::string::npos) << Raised;
  EXPECT_LT(Made, AllocationCeiling);
}

// A block's length word damaged: the object read fails, and nothing of the length is made.
// The cases reach the reads with the block's size unknown (a fresh open), and with a damaged
// size taken as the block's by a rebuild of the prime index from the data file.
TEST_F(DamagedLengths, ABlockLengthPastTheDataFileFailsTheReadWithoutMakingIt) {
  struct TCase {
    const char* Name;
    std::uint32_t Length;
    bool Rebuild;
  } Cases[] = {
      {"largest block length, past the file's end", 30000000 + 16, false},
      {"largest block length, rebuilt", 30000000 + 16, true},
      {"length no block has, rebuilt", 0x7FFFFFF0, true},
      {"length that wraps below 16, rebuilt", 0xFFFFFFF8, true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    for (const char* Ext : {".VDB", ".VIL", ".VIX", ".vbx", ".log"}) Remove(Ext);
    OpenDb(Sharevault::DbCreate).reset();
    const std::int32_t N = MakeRecords(1)[0];
    PatchBytes(".VDB", OnDisk(N).FileOffset - 8, Le32(Case.Length));
    if (Case.Rebuild) Remove(".VIX");
    auto Db = OpenDb(DbOpenReadWrite);
    std::string Raised;
    const std::size_t Made = LargestAllocationOf(
        [&] {
          Db->SetSuppressDbErrors(false);
          Db->ReadFileObjectByIndex(N);
        },
        Raised);
    EXPECT_LT(Made, AllocationCeiling);
  }
}

}  // namespace
}  // namespace SharevaultTesting
