#pragma once
// Time that passes only in the pauses (Platform::Delay and DelayMicroseconds): the monotonic
// clock shows the milliseconds paused so far, so a wait ends after exactly its pauses however
// slowly the machine runs. AtPause runs at each pause with the pause asked for (whole
// milliseconds) and the total so far. The system's pause and clock come back however the test
// ends.

#include <cstdint>
#include <functional>

#include "Platform/Delay.h"
#include "Platform/MonotonicClock.h"

namespace PlatformTesting {

class TPausedClock {
 public:
  explicit TPausedClock(std::function<void(std::int64_t, std::int64_t)> AtPause = {}) {
    Platform::SetMonotonicClock([this] { return FPaused; });
    Platform::SetDelay([this, AtPause](std::int64_t Ms) {
      FPaused += Ms;
      ++FPauses;
      if (AtPause) AtPause(Ms, FPaused);
    });
  }
  ~TPausedClock() {
    Platform::SetDelay(nullptr);
    Platform::SetMonotonicClock(nullptr);
  }
  TPausedClock(const TPausedClock&) = delete;
  TPausedClock& operator=(const TPausedClock&) = delete;
  std::int64_t Paused() const { return FPaused; }
  int Pauses() const { return FPauses; }
  void Reset() { FPaused = FPauses = 0; }

 private:
  std::int64_t FPaused = 0;
  int FPauses = 0;
};

}  // namespace PlatformTesting
