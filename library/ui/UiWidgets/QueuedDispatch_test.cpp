/*
 * Checks that work sent from a second thread stays queued until events are processed, then runs
 * once on the main thread.
 */
#include "UiWidgets/QueuedDispatch.h"

#include <QCoreApplication>
#include <thread>

#include <gtest/gtest.h>

namespace UiWidgets {
namespace {

TEST(QueuedDispatch, WorkFromAnotherThreadRunsOnTheMainThreadWhenItsLoopRuns) {
  const std::thread::id Main = std::this_thread::get_id();
  std::thread::id RanOn;
  int Runs = 0;
  std::thread Sender([&] {
    QueuedMainThreadDispatcher()([&] {
      RanOn = std::this_thread::get_id();
      ++Runs;
    });
  });
  // The sender returns without waiting for the main thread.
  Sender.join();
  // The join has ended the sender, so Runs can be read without a race.
  EXPECT_EQ(Runs, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(RanOn, Main);
}

}  // namespace
}  // namespace UiWidgets
