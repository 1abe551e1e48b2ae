/*
 * Keeps strings, each with a TKVItemValue, in two layers: FSlots holds the items and FList holds
 * their slot numbers in list order. Reordering therefore moves only numbers while the strings stay
 * put, and a slot freed by Delete is reused by a later insert. Adding and inserting both end in
 * InsertMovedItem, with AddObject first asking Find for the place when the list is sorted. While
 * FSorted is set, Put, Insert and Move raise an error, because Find relies on the order.
 */
#include "Tallyrack/TKVStringPtrList.h"

#include <set>
#include <utility>

#include "Headcount/Disposal.h"
#include "Headcount/ObjectCounter.h"
#include "Platform/ListSorting.h"

namespace Tallyrack {

using Platform::TObject;
using Platform::TStrings;
using Platform::UnicodeString;

TKVStringPtrList::TKVStringPtrList() { Headcount::IncObjectCount(this); }

TKVStringPtrList::~TKVStringPtrList() {
  Headcount::DecObjectCount(this);
  // The copy handed out by AsTStringsOfObjects belongs to this list and dies with it.
  Headcount::DisposeOfAndNil(FStringsAsList);
}

void TKVStringPtrList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= GetCount()) Error(Platform::SListIndexError, Index);
}

UnicodeString TKVStringPtrList::Get(int Index) const {
  CheckIndex(Index);
  return ItemAt(Index).FString;
}

// FCapacity is the list's own limit, kept apart from what the vector has reserved. A value below
// the item count is an error, so shrinking never drops items. Slots are released only once no item
// is left, since the numbers in FList must stay valid.
void TKVStringPtrList::SetCapacity(int NewCapacity) {
  if (NewCapacity < GetCount()) Error(Platform::SListCapacityError, NewCapacity);
  if (NewCapacity == FCapacity) return;
  if (NewCapacity < FCapacity) {
    // Room for exactly NewCapacity: an insert below the capacity never needs memory, so it
    // cannot fail after its slot is taken.
    std::vector<std::uint32_t> Resized;
    Resized.reserve(static_cast<std::size_t>(NewCapacity));
    Resized.assign(FList.begin(), FList.end());
    FList.swap(Resized);
    if (FList.empty()) {
      FSlots = std::vector<TStringItemWPtr>();
      FFreeSlots = std::vector<std::uint32_t>();
    }
  } else {
    FList.reserve(static_cast<std::size_t>(NewCapacity));
  }
  FCapacity = NewCapacity;
}

// Starting from 0 the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: steps of 4 up to 12, then 16,
// then a quarter once it is above 64.
void TKVStringPtrList::Grow() {
  const int Delta = FCapacity > 64 ? FCapacity / 4 : (FCapacity > 8 ? 16 : 4);
  SetCapacity(FCapacity + Delta);
}

void TKVStringPtrList::Put(int Index, const UnicodeString& S) {
  // A new string could break the sort order, so it is refused; values play no part in the order
  // and can be changed at any time.
  if (FSorted) Error(Platform::SSortedListError, 0);
  CheckIndex(Index);
  ItemAt(Index).FString = S;
}

void TKVStringPtrList::PutObject(int Index, TObject* AObject) { PutItemPointer(Index, AObject); }

TKVItemValue TKVStringPtrList::GetItemPointer(int Index) const {
  CheckIndex(Index);
  return ItemAt(Index).FObject;
}

void TKVStringPtrList::PutItemPointer(int Index, TKVItemValue AItem) {
  CheckIndex(Index);
  ItemAt(Index).FObject = AItem;
}

int TKVStringPtrList::CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const {
  return FCaseSensitive ? Platform::CompareStr(S1, S2) : Platform::CompareText(S1, S2);
}

int TKVStringPtrList::Add(const UnicodeString& S) { return AddObject(S, TKVItemValue()); }

// Returns the index of the new item, or of the item already there when dupIgnore drops the
// addition. With dupAccept, an equal string is inserted at the index Find gave. Duplicates are
// looked for only in a sorted list.
int TKVStringPtrList::AddObject(const UnicodeString& S, TKVItemValue AObject) {
  int Index = GetCount();
  if (FSorted && Find(S, Index)) {
    if (FDuplicates == Platform::dupIgnore) return Index;
    if (FDuplicates == Platform::dupError) Error(Platform::SDuplicateString, 0);
  }
  InsertItem(Index, S, AObject);
  return Index;
}

int TKVStringPtrList::AddObject(const UnicodeString& S, TObject* AObject) {
  return AddObject(S, TKVItemValue(AObject));
}

void TKVStringPtrList::AddStrings(const TStrings& Strings) {
  const auto* Source = dynamic_cast<const TKVStringPtrList*>(&Strings);
  if (Source == nullptr) {
    TStrings::AddStrings(Strings);
    return;
  }
  // Read the count once: adding a list to itself doubles it instead of running forever.
  const int N = Source->GetCount();
  BeginUpdate();
  try {
    for (int I = 0; I < N; ++I) {
      // Copies, not references: adding may move the source's items when it is this list.
      const TStringItemWPtr Item = Source->ItemAt(I);
      // Goes through this list's own order and duplicate rules. The value is passed on as it is,
      // so integers and class references keep their kind.
      AddObject(Item.FString, Item.FObject);
    }
  } catch (...) {
    // With dupError a repeated string raises here; the update must still be closed, and the items
    // added before it stay.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TKVStringPtrList::Assign(const TStrings& Source) {
  if (&Source == this) return;
  if (const auto* List = dynamic_cast<const TKVStringPtrList*>(&Source)) {
    // The rules are copied as they stand, without sorting: the items that follow arrive in
    // the source's order, which already obeys them.
    FCaseSensitive = List->FCaseSensitive;
    FDuplicates = List->FDuplicates;
    FSorted = List->FSorted;
  }
  TStrings::Assign(Source);
}

void TKVStringPtrList::Clear() {
  if (FList.empty()) return;
  FList.clear();
  // Also gives back the slots and the free list, because FList is already empty at this point.
  SetCapacity(0);
}

void TKVStringPtrList::Delete(int Index) {
  CheckIndex(Index);
  const std::uint32_t Slot = FList[Index];
  FFreeSlots.push_back(Slot);  // first: when it fails, nothing has changed
  // Drops the string and the value at once. An object named by the value is not deleted, as the
  // list owns none.
  FSlots[Slot] = TStringItemWPtr();
  FList.erase(FList.begin() + Index);
}

void TKVStringPtrList::Exchange(int Index1, int Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  ExchangeItems(Index1, Index2);
}

// Swaps slot numbers only and checks nothing, so callers must pass valid indexes.
void TKVStringPtrList::ExchangeItems(int Index1, int Index2) {
  std::swap(FList[Index1], FList[Index2]);
}

void TKVStringPtrList::Move(int CurIndex, int NewIndex) {
  if (FSorted) Error(Platform::SSortedListError, 0);
  if (CurIndex == NewIndex) return;
  CheckIndex(CurIndex);
  CheckIndex(NewIndex);
  const std::uint32_t Slot = FList[CurIndex];
  FList.erase(FList.begin() + CurIndex);
  // NewIndex is the final position, counted after the removal: moving 0 to 2 in a, b, c, d gives
  // b, c, a, d.
  FList.insert(FList.begin() + NewIndex, Slot);
}

int TKVStringPtrList::IndexOf(const UnicodeString& S) const {
  if (!FSorted) return TStrings::IndexOf(S);
  int Index = 0;
  return Find(S, Index) ? Index : -1;
}

void TKVStringPtrList::Insert(int Index, const UnicodeString& S) {
  InsertObject(Index, S, TKVItemValue());
}

void TKVStringPtrList::InsertObject(int Index, const UnicodeString& S, TKVItemValue AObject) {
  if (FSorted) Error(Platform::SSortedListError, 0);
  // An Index equal to the count is allowed and appends.
  if (Index < 0 || Index > GetCount()) Error(Platform::SListIndexError, Index);
  InsertItem(Index, S, AObject);
}

void TKVStringPtrList::InsertObject(int Index, const UnicodeString& S, TObject* AObject) {
  InsertObject(Index, S, TKVItemValue(AObject));
}

void TKVStringPtrList::InsertItem(int Index, const UnicodeString& S, TKVItemValue AObject) {
  // A copy first: S may be a string of this list, which the insert may move.
  InsertMovedItem(Index, UnicodeString(S), AObject);
}

// Index must already be checked. The item is stored in its slot before FList names it, so a failed
// allocation leaves the visible list as it was.
void TKVStringPtrList::InsertMovedItem(int Index, UnicodeString&& S, TKVItemValue AObject) {
  if (GetCount() == FCapacity) Grow();
  std::uint32_t Slot;
  if (FFreeSlots.empty()) {
    Slot = static_cast<std::uint32_t>(FSlots.size());
    FSlots.push_back(TStringItemWPtr{std::move(S), AObject});
  } else {
    // The slot freed last is used first. It leaves the free list only after it has been filled.
    Slot = FFreeSlots.back();
    FSlots[Slot] = TStringItemWPtr{std::move(S), AObject};
    FFreeSlots.pop_back();
  }
  FList.insert(FList.begin() + Index, Slot);  // within the capacity: cannot fail
}

// Returns whether S is present and sets Index to its place, or to where it should be inserted. The
// list must be ordered by CompareStrings under the current case setting.
bool TKVStringPtrList::Find(const UnicodeString& S, int& Index) const {
  return Platform::FindInSorted(
      GetCount(), FDuplicates == Platform::dupAccept,
      [&](int I) { return CompareStrings(ItemAt(I).FString, S); }, Index);
}

int TKVStringPtrList::IndexOfObject(TObject* AObject) const {
  return IndexOfPointer(TKVItemValue(AObject));
}

// Returns the first match by kind and payload, or -1. Searching for nil finds the first item
// without a value, which includes one given the integer 0.
int TKVStringPtrList::IndexOfPointer(TKVItemValue AObject) const {
  for (int I = 0; I < GetCount(); ++I) {
    if (ItemAt(I).FObject == AObject) return I;
  }
  return -1;
}

int TKVStringPtrList::IndexOfInteger(std::int32_t AObjectRef) const {
  return IndexOfPointer(TKVItemValue::FromInteger(AObjectRef));
}

void TKVStringPtrList::Sort() { CustomSort(StringPtrListCompareStrings); }

// Does nothing on a list marked sorted, so a foreign order cannot mislead Find. Compare receives
// positions, which it must read from the list afresh, as items change places during the sort.
void TKVStringPtrList::CustomSort(const TStringPtrListSortCompare& Compare) {
  if (!FSorted && GetCount() > 1) {
    Platform::QuickSortItems(
        0, GetCount() - 1, [&](int Index1, int Index2) { return Compare(*this, Index1, Index2); },
        [this](int Index1, int Index2) { ExchangeItems(Index1, Index2); });
  }
}

void TKVStringPtrList::SetSorted(bool Value) {
  if (FSorted == Value) return;
  // Must run before FSorted is set, since CustomSort skips a sorted list. Turning the flag off
  // leaves the order alone.
  if (Value) Sort();
  FSorted = Value;
}

void TKVStringPtrList::SetCaseSensitive(bool Value) {
  if (FCaseSensitive == Value) return;
  FCaseSensitive = Value;
  if (FSorted) {
    // The new case rule may order the strings differently. Clearing the flag first is what makes
    // the next call sort again.
    SetSorted(false);
    SetSorted(true);
  }
}

// Builds a separate copy that does not follow later changes to this list. The list keeps
// ownership, and the next call frees the previous copy, so earlier pointers must not be used after
// it.
TKvIntPtrStrings* TKVStringPtrList::AsTStringsOfObjects() {
  Headcount::DisposeOfAndNil(FStringsAsList);
  auto Copy = std::make_unique<TKvIntPtrStrings>();
  Copy->SetDuplicates(FDuplicates);
  Copy->SetSorted(FSorted);
  Copy->SetCaseSensitive(FCaseSensitive);
  for (const std::uint32_t Slot : FList) {
    const TStringItemWPtr& Item = FSlots[Slot];
    // FActiveType decides how every value is read. An item of another kind loses its value: an
    // object read under SplIntegers becomes 0, an integer under SplObjects becomes nullptr.
    switch (FActiveType) {
      case SplIntegers:
        Copy->AddInteger(Item.FString, Item.FObject.AsInteger());
        break;
      case SplPointers:
        Copy->AddPointer(Item.FString, Item.FObject);
        break;
      case SplObjects:
        Copy->AddObject(Item.FString, Item.FObject.AsObject());
        break;
    }
  }
  FStringsAsList = std::move(Copy);
  return FStringsAsList.get();
}

// The order used by Sort. It goes through CompareStrings, so it agrees with Find on letter case.
int StringPtrListCompareStrings(TKVStringPtrList& List, int Index1, int Index2) {
  return List.CompareStrings(List.Get(Index1), List.Get(Index2));
}

void FreeSListFO(std::unique_ptr<TKVStringPtrList>& List) {
  // The caller's pointer is emptied first, so destructors run below cannot reach the list through
  // it.
  std::unique_ptr<TKVStringPtrList> Taken = std::move(List);
  if (!Taken) return;
  // Only values that are objects are freed: integers and class references point at nothing
  // that could be. An object listed twice is freed once.
  std::set<TObject*> Objects;
  for (int I = 0; I < Taken->GetCount(); ++I) {
    TObject* const Object = Taken->GetItemPointer(I).AsObject();
    if (Object == nullptr) continue;
    // Cleared before anything is deleted, so the list never names a dead object.
    Taken->PutItemPointer(I, TKVItemValue());
    Objects.insert(Object);
  }
  // Runs in the order of the set, not in list order.
  for (TObject* Object : Objects) delete Object;
  Taken.reset();
}

}  // namespace Tallyrack
