/*
 * Holds the pointers in a vector and reports changes through the virtual Notify, in each case
 * after the vector has been altered. Add goes through Insert, and Remove and Clear go through
 * Delete, so a descendant sees the same notifications by either route. Growth is decided here from
 * FCapacity rather than left to the vector, and an index out of range raises before anything
 * changes.
 */
#include "Platform/TList.h"

#include <string>
#include <utility>

#include "Platform/Exception.h"

namespace Platform {
namespace {

[[noreturn]] void ListError(const char* Text, int Data) {
  throw EListError(std::string(Text) + " (" + std::to_string(Data) + ")");
}

}  // namespace

TList::~TList() { Clear(); }

void TList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) ListError("List index out of bounds", Index);
}

void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count()) ListError("List capacity out of bounds", NewCapacity);
  FList.reserve(static_cast<std::size_t>(NewCapacity));
  FCapacity = NewCapacity;
}

void TList::Grow() {
  // From an empty list the capacity runs 4, 8, 12, 28, 44, 60, 76, 95.
  const int Delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
  SetCapacity(FCapacity + Delta);
}

void* TList::Get(int Index) const {
  CheckIndex(Index);
  return FList[Index];
}

void TList::Put(int Index, void* Item) {
  CheckIndex(Index);
  void* Old = FList[Index];
  // Without this return, a descendant that frees items on lnDeleted would free one that is still
  // in the list.
  if (Old == Item) return;
  FList[Index] = Item;
  if (Old != nullptr) Notify(Old, lnDeleted);
  if (Item != nullptr) Notify(Item, lnAdded);
}

int TList::Add(void* Item) {
  const int Index = Count();
  Insert(Index, Item);
  return Index;
}

void TList::Insert(int Index, void* Item) {
  if (Index < 0 || Index > Count()) ListError("List index out of bounds", Index);
  if (Count() == FCapacity) Grow();
  FList.insert(FList.begin() + Index, Item);
  if (Item != nullptr) Notify(Item, lnAdded);
}

void TList::Delete(int Index) {
  CheckIndex(Index);
  void* Item = FList[Index];
  FList.erase(FList.begin() + Index);
  if (Item != nullptr) Notify(Item, lnDeleted);
}

int TList::Remove(void* Item) {
  const int Index = IndexOf(Item);
  if (Index >= 0) Delete(Index);
  return Index;
}

void* TList::Extract(void* Item) {
  const int Index = IndexOf(Item);
  if (Index < 0) return nullptr;
  FList.erase(FList.begin() + Index);
  Notify(Item, lnExtracted);
  return Item;
}

void TList::Clear() {
  while (!FList.empty()) Delete(Count() - 1);
  // A fresh vector gives the memory back, which clear() need not do. FCapacity drops to 0 with it,
  // so the next Insert calls Grow.
  FList = std::vector<void*>();
  FCapacity = 0;
}

int TList::IndexOf(void* Item) const {
  for (int I = 0; I < Count(); ++I) {
    if (FList[I] == Item) return I;
  }
  return -1;
}

void TList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FList[Index1], FList[Index2]);
}

void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  void* Item = FList[CurIndex];
  // NewIndex is the final position, counted after the removal: in a b c d, Move(0, 2) leaves b c
  // d, then gives b c a d.
  FList.erase(FList.begin() + CurIndex);
  FList.insert(FList.begin() + NewIndex, Item);
}

void TList::Notify(void*, TListNotification) {}

}  // namespace Platform
