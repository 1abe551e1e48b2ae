/*
 * Keeps one dispatcher for the whole process behind a mutex, and sends work through it or, when
 * none is set, runs it on the calling thread.
 */
#include "KVDBOflineThreaded/MainThreadDispatch.h"

#include <mutex>

namespace KVDBOflineThreaded {

namespace {

std::mutex& DispatcherMutex() {
  static std::mutex Mutex;
  return Mutex;
}

TMainThreadDispatcher& Dispatcher() {
  static TMainThreadDispatcher InForce;
  return InForce;
}

}  // namespace

void SetMainThreadDispatcher(TMainThreadDispatcher ADispatcher) {
  const std::lock_guard<std::mutex> Hold(DispatcherMutex());
  Dispatcher() = std::move(ADispatcher);
}

void DispatchToMainThread(TMainThreadWork AWork) {
  // Copied under the lock but called outside it, so work that runs at once can dispatch again
  // without deadlocking.
  TMainThreadDispatcher InForce;
  {
    const std::lock_guard<std::mutex> Hold(DispatcherMutex());
    InForce = Dispatcher();
  }
  // A message that cannot be shown must not end the thread's work.
  TMainThreadWork Guarded = [Work = std::move(AWork)] {
    try {
      Work();
    } catch (...) {
    }
  };
  try {
    if (InForce)
      InForce(std::move(Guarded));
    else
      Guarded();
  } catch (...) {
  }
}

}  // namespace KVDBOflineThreaded
