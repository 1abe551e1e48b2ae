/*
 * Keeps strings and their objects in slots and the list order as a separate vector of slot
 * numbers, so sorting and moving never touch a string. Added and inserted items end up in
 * InsertItem, which takes a freed slot before making a new one. Find works only while the items
 * stand in CompareStrings order, which is why Put, InsertObject and Move refuse a sorted list.
 * FSorted both marks that order and turns Sort and CustomSort off, so the setters sort while it is
 * false.
 */
#include "Platform/TStringList.h"

#include <utility>

#include "Platform/ListSorting.h"

namespace Platform {

TStringList::~TStringList() {
  if (FOwnsObjects) {
    // The slot is set to null before its object is deleted, so a destructor that looks at the list
    // finds no dangling pointer there.
    for (const std::uint32_t Slot : FList) delete std::exchange(FSlots[Slot].FObject, nullptr);
  }
}

void TStringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
}

UnicodeString TStringList::Get(int Index) const {
  CheckIndex(Index);
  return ItemAt(Index).FString;
}

TObject* TStringList::GetObject(int Index) const {
  CheckIndex(Index);
  return ItemAt(Index).FObject;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  CheckIndex(Index);
  ItemAt(Index).FObject = AObject;
}

void TStringList::Put(int Index, const UnicodeString& S) {
  if (FSorted) Error(SSortedListError, 0);
  CheckIndex(Index);
  ItemAt(Index).FString = S;
}

void TStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < GetCount()) Error(SListCapacityError, NewCapacity);
  // Reserving comes first: if it throws, FCapacity still holds the old value.
  FList.reserve(static_cast<std::size_t>(NewCapacity));
  FCapacity = NewCapacity;
}

void TStringList::Grow() {
  // The quarter is at least 16 from 65 slots on, so the step never shrinks as the list grows; 100
  // slots become 125.
  const int Delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
  SetCapacity(FCapacity + Delta);
}

int TStringList::CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const {
  return FCaseSensitive ? CompareStr(S1, S2) : CompareText(S1, S2);
}

int TStringList::Add(const UnicodeString& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const UnicodeString& S, TObject* AObject) {
  // The append position, which stands for an unsorted list; on a sorted one Find replaces it.
  int Index = GetCount();
  if (FSorted && Find(S, Index)) {
    // With dupAccept neither line applies, and the new item goes in at the index found, ahead of
    // its equals.
    if (FDuplicates == dupIgnore) return Index;
    if (FDuplicates == dupError) Error(SDuplicateString, 0);
  }
  InsertItem(Index, S, AObject);
  return Index;
}

void TStringList::Insert(int Index, const UnicodeString& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const UnicodeString& S, TObject* AObject) {
  if (FSorted) Error(SSortedListError, 0);
  if (Index < 0 || Index > GetCount()) Error(SListIndexError, Index);
  InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(int Index, const UnicodeString& S, TObject* AObject) {
  if (GetCount() == FCapacity) Grow();
  std::uint32_t Slot;
  if (FFreeSlots.empty()) {
    // The size before the push is the number of the slot about to be made.
    Slot = static_cast<std::uint32_t>(FSlots.size());
    FSlots.push_back(TStringItem{S, AObject});
  } else {
    Slot = FFreeSlots.back();
    FSlots[Slot] = TStringItem{S, AObject};
    // Popped only after the assignment: if copying the string throws, the slot is still listed as
    // free.
    FFreeSlots.pop_back();
  }
  FList.insert(FList.begin() + Index, Slot);  // within the capacity: cannot fail
}

void TStringList::Assign(const TStrings& Source) {
  if (&Source == this) return;
  if (const auto* List = dynamic_cast<const TStringList*>(&Source)) {
    // The rules are copied as they stand, without sorting: the items that follow arrive
    // in the source's order, which already obeys them.
    FCaseSensitive = List->FCaseSensitive;
    FDuplicates = List->FDuplicates;
    FSorted = List->FSorted;
  }
  TStrings::Assign(Source);
}

void TStringList::Clear() {
  if (FOwnsObjects) {
    for (const std::uint32_t Slot : FList) delete std::exchange(FSlots[Slot].FObject, nullptr);
  }
  // The three vectors are emptied together because FList and FFreeSlots hold indexes into FSlots;
  // a free slot left over would point past its end.
  FList = std::vector<std::uint32_t>();
  FSlots = std::vector<TStringItem>();
  FFreeSlots = std::vector<std::uint32_t>();
  FCapacity = 0;
}

void TStringList::Delete(int Index) {
  CheckIndex(Index);
  const std::uint32_t Slot = FList[Index];
  TObject* const Object = FSlots[Slot].FObject;
  FFreeSlots.push_back(Slot);  // first: when it fails, nothing has changed
  // Releases the string now instead of at the slot's next use. With slots 0, 1, 2 in order,
  // Delete(1) leaves 0, 2 in FList, and the next insert takes slot 1.
  FSlots[Slot] = TStringItem();
  FList.erase(FList.begin() + Index);
  // Deleted last, when the list no longer refers to the object and is consistent for a destructor
  // that uses it.
  if (FOwnsObjects) delete Object;
}

void TStringList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  ExchangeItems(Index1, Index2);
}

void TStringList::ExchangeItems(int Index1, int Index2) { std::swap(FList[Index1], FList[Index2]); }

void TStringList::Move(int CurIndex, int NewIndex) {
  // Tested before the equal-index return, so a sorted list raises even for a move that would
  // change nothing.
  if (FSorted) Error(SSortedListError, 0);
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  const std::uint32_t Slot = FList[CurIndex];
  FList.erase(FList.begin() + CurIndex);
  // Needs no new memory, because the erase left the vector's capacity as it was.
  FList.insert(FList.begin() + NewIndex, Slot);
}

int TStringList::IndexOf(const UnicodeString& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int Index;
  return Find(S, Index) ? Index : -1;
}

bool TStringList::Find(const UnicodeString& S, int& Index) const {
  return FindInSorted(
      GetCount(), FDuplicates == dupAccept,
      [&](int I) { return CompareStrings(ItemAt(I).FString, S); }, Index);
}

void TStringList::Sort() {
  CustomSort([](TStringList& List, int Index1, int Index2) {
    return List.CompareStrings(List.ItemAt(Index1).FString, List.ItemAt(Index2).FString);
  });
}

void TStringList::CustomSort(const TStringListSortCompare& Compare) {
  // Another order would break the one Find relies on, so a list kept sorted is left alone.
  if (!FSorted && GetCount() > 1) {
    // Compare receives positions in the list as it stands after the swaps made so far, not the
    // positions from before the sort.
    QuickSortItems(
        0, GetCount() - 1, [&](int Index1, int Index2) { return Compare(*this, Index1, Index2); },
        [this](int Index1, int Index2) { ExchangeItems(Index1, Index2); });
  }
}

void TStringList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Has to run before the flag is set, since CustomSort does nothing once FSorted is true.
  if (Value) Sort();
  FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  if (FSorted) {
    // Lowered for the same reason, or Sort would return at once and leave the old order. The order
    // can differ: by code units B (66) precedes a (97), while case-free a precedes B.
    FSorted = false;
    Sort();
    FSorted = true;
  }
}

}  // namespace Platform
