#pragma once
// The clock of the programs a test starts with KV_TEST_CLOCK (Platform/TestTime.h): a file
// in the test's own scratch folder whose count of milliseconds those programs add to their
// monotonic clock and to Now. The test moves it on to make a time-out come at once, then
// waits for what the time-out does.

#include <atomic>
#include <cstdint>
#include <string>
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

// The setting that makes a started program's pauses pass at once (KV_TEST_PAUSES=pass).
inline std::pair<std::string, std::string> PassingPauses() { return {"KV_TEST_PAUSES", "pass"}; }

}  // namespace PlatformTesting
