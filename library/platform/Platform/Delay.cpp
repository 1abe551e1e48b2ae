/*
 * Sends each wait to the function stored by SetDelay, or to the system sleep while that function
 * is empty.
 */
#include "Platform/Delay.h"

#include <mutex>

#include "Platform/Process.h"

namespace Platform {
namespace {

std::mutex DelayLock;

TDelayFunction& DelayInForce() {
  static TDelayFunction Pause;
  return Pause;
}

// A copy of the pause in force, taken under the lock: it runs outside it.
TDelayFunction PauseInForce() {
  // The copy lets a running pause call SetDelay itself without deadlocking on DelayLock.
  std::lock_guard<std::mutex> Guard(DelayLock);
  return DelayInForce();
}

}  // namespace

void Delay(std::int64_t Milliseconds) {
  if (Milliseconds <= 0) return;
  if (const TDelayFunction Pause = PauseInForce()) {
    Pause(Milliseconds);
  } else {
    Sleep(Milliseconds);
  }
}

void DelayMicroseconds(std::int64_t Microseconds) {
  if (Microseconds <= 0) return;
  if (const TDelayFunction Pause = PauseInForce()) {
    // Rounding up keeps a short wait from becoming 0: 1 gives 1 millisecond, 1500 gives 2, 2000
    // stays 2.
    Pause((Microseconds + 999) / 1000);
  } else {
    SleepMicroseconds(Microseconds);
  }
}

bool DelayReplaced() { return static_cast<bool>(PauseInForce()); }

void SetDelay(TDelayFunction Pause) {
  std::lock_guard<std::mutex> Guard(DelayLock);
  DelayInForce() = std::move(Pause);
}

}  // namespace Platform
