// Several processes saving one object at once: a save based on a copy read before another
// process's save is refused, however close together the two saves come.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Delay.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::TChildProcess;
using SharevaultTesting::TTestRecord;

class ConcurrentSaves : public SharevaultTesting::StoredObjectTest {};

// Writers each add one to a shared counter many times: read it fresh, add one, save, and on a
// refused save read it again and retry. Every refused stale save keeps the count exact. The
// writers run once on the system clock (saves of different processes within one millisecond)
// and once on a clock that stands still, as a machine whose clock is coarse shows it.
TEST_F(ConcurrentSaves, WritersAddingToOneCounterLoseNoIncrement) {
  constexpr int Writers = 4;
  constexpr int Increments = 1500;
  struct TCase {
    const char* Name;
    bool SystemClock;
  } Cases[] = {{"system clock", true}, {"clock standing still", false}};
  Platform::SetDelay(nullptr);  // lock polls wait for real
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Platform::SetClock(Case.SystemClock ? Platform::TClockFunction()
                                        : Platform::TClockFunction([this] { return FNow; }));
    std::int32_t N = 0;
    {
      auto Db = OpenDb(DbOpenReadWrite);
      N = AddRecord(*Db, "counter", 0);
    }
    std::vector<std::unique_ptr<TChildProcess>> Children;
    for (int W = 0; W < Writers; ++W) {
      Children.push_back(std::make_unique<TChildProcess>([this, N](TChildProcess& Self) {
        auto Db = OpenDb(DbOpenReadWrite);
        TTestRecord* Counter = ReadRecord(*Db, N);
        if (Counter == nullptr) return 2;
        Self.Signal();
        Self.WaitForParent();
        int Tries = 0;
        for (int Done = 0; Done < Increments;) {
          if (++Tries > 200 * Increments) return 3;
          bool Saved = false;
          try {
            Counter->RefreshFromDb(false);
            ++Counter->Value;
            Saved = Counter->SaveToDb();
          } catch (const Platform::Exception&) {
            // The record was held by another writer past the lock poll: read again and retry.
          }
          if (Saved) ++Done;
        }
        return 0;
      }));
    }
    for (auto& Child : Children) Child->WaitForSignal();
    for (auto& Child : Children) Child->Release();
    for (auto& Child : Children) EXPECT_EQ(Child->Wait(), 0);
    auto Db = OpenDb(DbOpenReadWrite);
    TTestRecord* Counter = ReadRecord(*Db, N);
    ASSERT_NE(Counter, nullptr);
    EXPECT_EQ(Counter->Value, Writers * Increments);
  }
}

}  // namespace
}  // namespace Sharevault
