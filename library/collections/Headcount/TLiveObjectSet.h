#pragma once
// TLiveObjectSet: the registry of live objects (the persistent objects of Keepsake, the
// counted containers of this unit). A set of object addresses with O(1) add and drop, so that
// making and freeing an object costs the same whatever number are alive; it is put in order
// only when it is walked (the leftover reports), in the order TSortedPointerList keeps:
// ascending addresses taken as signed integers of pointer width.
//
// The set holds addresses only: it never owns, frees or reads the objects, except where a
// caller reads them inside ForEach.
//
// Threads: every operation takes the set's lock, so the set may be shared between threads;
// ForEach holds it throughout, so no object can be dropped (and freed by a thread that drops
// before freeing) while the visitor reads it. The visitor must not call back into the set.
//
// Throws: std::bad_alloc only.

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "Platform/TObject.h"

namespace Headcount {

class TLiveObjectSet {
 public:
  using TItem = const Platform::TObject*;

  TLiveObjectSet() = default;
  TLiveObjectSet(const TLiveObjectSet&) = delete;
  TLiveObjectSet& operator=(const TLiveObjectSet&) = delete;

  // Adds P; nothing happens when it is listed already.
  void Add(TItem P);
  // Removes P; True when it was listed. An absent P is not an error.
  bool Drop(TItem P);
  bool Contains(TItem P) const;
  int Count() const;

  // Calls Visit(Item) for every item in ascending order (see above).
  template <typename TVisit>
  void ForEach(TVisit&& Visit) const {
    std::lock_guard<std::mutex> Guard(FLock);
    std::vector<TItem> Items(FItems.begin(), FItems.end());
    std::sort(Items.begin(), Items.end(), [](TItem A, TItem B) {
      return reinterpret_cast<std::intptr_t>(A) < reinterpret_cast<std::intptr_t>(B);
    });
    for (TItem Item : Items) Visit(Item);
  }

 private:
  std::unordered_set<TItem> FItems;
  mutable std::mutex FLock;
};

}  // namespace Headcount
