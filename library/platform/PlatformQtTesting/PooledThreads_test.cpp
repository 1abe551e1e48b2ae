#include "PlatformQtTesting/PooledThreads.h"

#include <QThreadPool>
#include <latch>

#include <gtest/gtest.h>

namespace {

using PlatformQtTesting::PooledThreadRuns;
using PlatformQtTesting::WaitForPooledThreadsToEnd;

// Holds the thread that ends it in its exit handlers until the test lets it go: a pooled thread
// that its pool has waited for and deleted, not yet ended, as a busy machine leaves one.
class THeldAtExit {
 public:
  explicit THeldAtExit(std::latch& release) : FRelease(release) {}
  ~THeldAtExit() { FRelease.wait(); }

 private:
  std::latch& FRelease;
};

TEST(PooledThreads, TheWaitReturnsOnceAThreadItsPoolDeletedHasEnded) {
  static std::latch Release(1);
  {
    QThreadPool Pool;
    Pool.start([] { thread_local THeldAtExit Held(Release); });
  }  // The pool waits for its thread's run and deletes it; the thread itself is held.
  EXPECT_TRUE(PooledThreadRuns());

  Release.count_down();
  WaitForPooledThreadsToEnd();
  EXPECT_FALSE(PooledThreadRuns());
}

}  // namespace
