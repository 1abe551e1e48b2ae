#pragma once
// TCriticalSection: a re-entrant lock between the threads of one process (the thread holding it
// may enter again; it is free once every Enter has its Leave). Not a lock between processes:
// those are file locks (TFileStream share modes, RangeLock.h).
// lock / unlock / try_lock make it usable with std::lock_guard and std::unique_lock.

#include <mutex>

#include "Platform/TObject.h"

namespace Platform {

class TCriticalSection : public TObject {
  KV_CLASS(TCriticalSection, TObject)

 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter() { FMutex.lock(); }
  void Leave() { FMutex.unlock(); }
  bool TryEnter() { return FMutex.try_lock(); }

  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex FMutex;
};

}  // namespace Platform
