/*
 * Checks the event's state on one thread, with waits of zero, and then its wake-up across two
 * threads.
 */
#include "Platform/SimpleEvent.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

using Platform::TSimpleEvent;
using Platform::TWaitResult;

TEST(SimpleEvent, StartsUnsignalledAndStaysSignalledOnceSet) {
  TSimpleEvent Event;
  EXPECT_EQ(Event.WaitFor(0), TWaitResult::wrTimeout);
  Event.SetEvent();
  EXPECT_EQ(Event.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(Event.WaitFor(0), TWaitResult::wrSignaled);
  Event.ResetEvent();
  EXPECT_EQ(Event.WaitFor(0), TWaitResult::wrTimeout);
  Event.SetEvent();
  EXPECT_EQ(Event.WaitFor(0), TWaitResult::wrSignaled);
}

TEST(SimpleEvent, WakesAWaiterOnAnotherThread) {
  TSimpleEvent Ready;
  TSimpleEvent Event;
  TWaitResult Seen = TWaitResult::wrError;
  std::thread Waiter([&] {
    Ready.SetEvent();
    // Far longer than any run takes: the wait ends by the signal, not by the clock.
    Seen = Event.WaitFor(600000);
  });
  // Ready shows that the waiter thread has started, not that it is already waiting. Either order
  // passes: an event set first stays set, so the later wait returns at once.
  ASSERT_EQ(Ready.WaitFor(600000), TWaitResult::wrSignaled);
  Event.SetEvent();
  Waiter.join();
  EXPECT_EQ(Seen, TWaitResult::wrSignaled);
}

}  // namespace
