#pragma once
// The clock of the programs a test starts with KV_TEST_CLOCK (Platform/TestTime.h): a file
// in the test's own scratch folder whose count of milliseconds those programs add to their
// monotonic clock and to Now. The test moves it on to make a time-out come at once, then
// waits for what the time-out does.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>

#include "PlatformTesting/TempDir.h"

namespace PlatformTesting {

class TChildClock {
 public:
  TChildClock();
  ~TChildClock();
  TChildClock(const TChildClock&) = delete;
  TChildClock& operator=(const TChildClock&) = delete;

  // The setting to start a program with, beside the rest of its environment.
  std::pair<std::string, std::string> Setting() const { return {"KV_TEST_CLOCK", FFile}; }
  // Moves the programs' clocks on by Milliseconds.
  void Advance(std::int64_t Milliseconds) { FAhead->fetch_add(Milliseconds); }
  std::int64_t Ahead() const { return FAhead->load(); }

 private:
  TTempDir FDir;
  std::string FFile;
  std::atomic<std::int64_t>* FAhead = nullptr;
};

// While it lives, the programs' clocks run fast: StepMs more on them at every pause of about a
// millisecond here. For a wait of theirs that can only end by its time-out (a lock another
// holds meanwhile), so that it ends at once on a busy machine as on an idle one.
class TFastChildClock {
 public:
  explicit TFastChildClock(TChildClock& Clock, std::int64_t StepMs = 100);
  ~TFastChildClock();
  TFastChildClock(const TFastChildClock&) = delete;
  TFastChildClock& operator=(const TFastChildClock&) = delete;

 private:
  std::atomic<bool> FStop{false};
  std::thread FRunner;
};

// The setting that makes a started program's pauses pass at once (KV_TEST_PAUSES=pass).
inline std::pair<std::string, std::string> PassingPauses() { return {"KV_TEST_PAUSES", "pass"}; }

}  // namespace PlatformTesting
