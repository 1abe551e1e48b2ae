/*
 * Each call holds the set's mutex while one hash set operation runs; that mutex is not re-entrant,
 * so calling these from a ForEach visitor would deadlock.
 */
#include "Headcount/TLiveObjectSet.h"

namespace Headcount {

void TLiveObjectSet::Add(TItem P) {
  std::lock_guard<std::mutex> Guard(FLock);
  FItems.insert(P);
}

bool TLiveObjectSet::Drop(TItem P) {
  std::lock_guard<std::mutex> Guard(FLock);
  return FItems.erase(P) != 0;
}

bool TLiveObjectSet::Contains(TItem P) const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FItems.count(P) != 0;
}

int TLiveObjectSet::Count() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return static_cast<int>(FItems.size());
}

}  // namespace Headcount
