#include "Headcount/TSortedPointerList.h"

#include <string>

#include "Platform/Exception.h"

namespace Headcount {

namespace {

using TGuard = std::lock_guard<Platform::TCriticalSection>;

// Addresses are ordered as signed integers of pointer width. The value is only compared,
// never turned back into a pointer.
std::intptr_t Key(TSortedPointerList::TItem P) { return reinterpret_cast<std::intptr_t>(P); }

}  // namespace

int TSortedPointerList::Add(TItem P) {
  TGuard Guard(FLock);
  int Index = 0;
  if (!FindObject(P, Index)) FList.insert(FList.begin() + Index, P);
  return Index;
}

bool TSortedPointerList::DropObject(TItem P) {
  TGuard Guard(FLock);
  int Index = 0;
  if (!FindObject(P, Index)) return false;
  FList.erase(FList.begin() + Index);
  return true;
}

int TSortedPointerList::IndexOf(TItem P) const {
  int Index = 0;
  return FindObject(P, Index) ? Index : -1;
}

bool TSortedPointerList::FindObject(TItem P, int& Index) const {
  TGuard Guard(FLock);
  Index = 0;
  const int Count = static_cast<int>(FList.size());
  if (Count == 0) return false;

  const std::intptr_t Wanted = Key(P);
  const std::intptr_t First = Key(FList.front());
  // The extremes first: the registry mostly sees ever higher addresses appended, and those
  // are settled here with one or two comparisons.
  if (Count == 1 || First == Wanted) {
    if (First == Wanted) return true;
    if (First < Wanted) Index = 1;
    return false;
  }
  const std::intptr_t Last = Key(FList.back());
  if (Last == Wanted) {
    Index = Count - 1;
    return true;
  }
  if (Last < Wanted) {
    Index = Count;
    return false;
  }
  if (Wanted < First) return false;

  // Now First < Wanted < Last: the answer lies strictly between L and H.
  int L = 0;
  int H = Count - 1;
  while (H > L + 1) {
    const int M = L + (H - L) / 2;
    const std::intptr_t Middle = Key(FList[M]);
    if (Middle == Wanted) {
      Index = M;
      return true;
    }
    if (Middle > Wanted) {
      H = M;
    } else {
      L = M;
    }
  }
  Index = L + 1;
  return false;
}

int TSortedPointerList::Count() const {
  TGuard Guard(FLock);
  return static_cast<int>(FList.size());
}

TSortedPointerList::TItem TSortedPointerList::GetItem(int Index) const {
  TGuard Guard(FLock);
  if (Index < 0 || Index >= static_cast<int>(FList.size())) {
    throw Platform::EListError("List index out of bounds (" + std::to_string(Index) + ")");
  }
  return FList[Index];
}

void TSortedPointerList::PutItem(int /*Index*/, TItem P) { Add(P); }

}  // namespace Headcount
