#include "Platform/SimpleEvent.h"

#include <chrono>
#include <system_error>

namespace Platform {

void TSimpleEvent::SetEvent() noexcept {
  try {
    std::lock_guard<std::mutex> Lock(FMutex);
    FSet = true;
  } catch (const std::system_error&) {
    // A mutex that cannot be locked is a broken process; the waiter then times out.
    return;
  }
  FSignalled.notify_all();
}

void TSimpleEvent::ResetEvent() noexcept {
  try {
    std::lock_guard<std::mutex> Lock(FMutex);
    FSet = false;
  } catch (const std::system_error&) {
    // As in SetEvent: a broken process; the event stays as it was.
    return;
  }
}

TWaitResult TSimpleEvent::WaitFor(std::uint32_t Milliseconds) noexcept {
  try {
    std::unique_lock<std::mutex> Lock(FMutex);
    if (FSignalled.wait_for(Lock, std::chrono::milliseconds(Milliseconds), [this] { return FSet; }))
      return TWaitResult::wrSignaled;
    return TWaitResult::wrTimeout;
  } catch (const std::system_error&) {
    return TWaitResult::wrError;
  }
}

}  // namespace Platform
