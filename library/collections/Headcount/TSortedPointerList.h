#pragma once
// TSortedPointerList: the registry of live objects. A set of object addresses kept in
// ascending order, searched by binary search, with a re-entrant lock.
//
// The list holds addresses only: it never owns, frees or reads the objects it lists, except
// where a caller reads them inside ForEach. Addresses are ordered as signed integers of
// pointer width, so an address with the top bit set sorts below one without.
//
// Threads: every operation takes the list's lock for its whole search and change, so the list
// may be shared between threads. The lock is re-entrant: Add and DropObject search while
// holding it, and a ForEach visitor may call back into the list. A caller that walks the
// items by index from several calls can see the list change between them; use ForEach to
// walk a consistent list.
//
// Throws: GetItem of an index outside 0..Count-1 raises EListError.

#include <cstdint>
#include <mutex>
#include <vector>

#include "Platform/CriticalSection.h"
#include "Platform/TObject.h"

namespace Headcount {

class TSortedPointerList : public Platform::TObject {
  KV_CLASS(TSortedPointerList, Platform::TObject)

 public:
  using TItem = const Platform::TObject*;

  TSortedPointerList() = default;
  TSortedPointerList(const TSortedPointerList&) = delete;
  TSortedPointerList& operator=(const TSortedPointerList&) = delete;

  // Inserts P where it keeps the order; returns its position, also when it was present
  // already (then nothing changes).
  int Add(TItem P);
  // Removes P; True when it was listed. An absent P is not an error.
  bool DropObject(TItem P);
  // The position of P, or -1.
  int IndexOf(TItem P) const;
  // True when P is listed; Index is then its position, else the position at which P would
  // have to be inserted.
  bool FindObject(TItem P, int& Index) const;

  int Count() const;
  TItem GetItem(int Index) const;
  // The list decides positions itself: this adds P and ignores Index.
  void PutItem(int Index, TItem P);

  // Calls Visit(Item) for every item in ascending order, holding the lock throughout, so no
  // item can be dropped (and its object freed by a thread that drops before freeing) while
  // Visit reads it.
  template <typename TVisit>
  void ForEach(TVisit&& Visit) const {
    std::lock_guard<Platform::TCriticalSection> Guard(FLock);
    for (TItem Item : FList) Visit(Item);
  }

 private:
  std::vector<TItem> FList;
  mutable Platform::TCriticalSection FLock;
};

}  // namespace Headcount
