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

}  // namespace

void Delay(std::int64_t Milliseconds) {
  if (Milliseconds <= 0) return;
  TDelayFunction Pause;
  {
    std::lock_guard<std::mutex> Guard(DelayLock);
    Pause = DelayInForce();
  }
  if (Pause) {
    Pause(Milliseconds);
  } else {
    Sleep(Milliseconds);
  }
}

void SetDelay(TDelayFunction Pause) {
  std::lock_guard<std::mutex> Guard(DelayLock);
  DelayInForce() = std::move(Pause);
}

}  // namespace Platform
