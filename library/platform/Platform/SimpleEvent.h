#pragma once
// TSimpleEvent: an event one thread waits on until another signals it. Manual reset: once
// signalled it stays signalled, and every wait after that returns at once.
//
// Threads: SetEvent and WaitFor may be called from any threads at once. The event must outlive
// every call on it; an object that a late signaller may still reach keeps its event alive by
// being shared (see the transaction in flight of the remote protocol).
// Throws nothing: a wait that fails inside the system reports wrError.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Platform {

enum class TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

class TSimpleEvent {
 public:
  TSimpleEvent() = default;  // not signalled
  TSimpleEvent(const TSimpleEvent&) = delete;
  TSimpleEvent& operator=(const TSimpleEvent&) = delete;

  void SetEvent() noexcept;
  // Back to not signalled: waits after this wait for the next SetEvent.
  void ResetEvent() noexcept;
  // Waits until the event is signalled or Milliseconds have passed (0: only looks).
  TWaitResult WaitFor(std::uint32_t Milliseconds) noexcept;

 private:
  std::mutex FMutex;
  std::condition_variable FSignalled;
  bool FSet = false;
};

}  // namespace Platform
