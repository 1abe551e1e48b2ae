#pragma once
// TKVStringPtrList: an ordered list of (string, value) items with the sorting, duplicate and
// case rules of the ordinary string list, whose value per item is a TKVItemValue: an object,
// a class reference or an integer, never owned by the list. The persistent object file keeps
// its class register and each file's register list in one; the database engine keeps the key
// lists of its supplementary indexes in one (sorted, duplicates accepted, integer values).
//
// Sorted lists stay in ascending CompareStrings order. Find is a binary search that gives the
// first of several equal items when duplicates are accepted, else the found item, or the
// insertion point; AddObject on a sorted list inserts exactly there, so a new item goes in
// front of the items equal to it.
//
// The value is read with GetItemPointer or Objects and written with PutItemPointer. Through a
// plain TStrings reference the list shows no objects: TStrings::GetObject and Objects give
// nullptr for every item, while PutObject, AddObject and IndexOfObject do reach the values.
//
// Ownership: the list never deletes what its values refer to, except FreeSListFO. It owns
// the copy AsTStringsOfObjects makes.
// Not thread-safe. Raises EStringListError: "List index out of bounds (%d)", "Operation not
// allowed on sorted list", "String list does not allow duplicates", "List capacity out of
// bounds (%d)"; the list is unchanged when one is raised.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/TStringList.h"
#include "Tallyrack/TKVItemValue.h"
#include "Tallyrack/TKvIntPtrStrings.h"

namespace Tallyrack {

// What the values of a list are, for AsTStringsOfObjects: integers, class references or
// other plain values, or objects.
enum TKVStringPtrListType { SplIntegers, SplPointers, SplObjects };

class TKVStringPtrList;

// Compares two items of List by index: negative, 0 or positive.
using TStringPtrListSortCompare =
    std::function<int(TKVStringPtrList& List, int Index1, int Index2)>;

class TKVStringPtrList : public Platform::TStrings {
  KV_CLASS(TKVStringPtrList, Platform::TStrings)

 public:
  // Empty, unsorted, case-free, duplicates ignored, ActiveType SplPointers.
  TKVStringPtrList();
  ~TKVStringPtrList() override;

  Platform::UnicodeString Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(FList.size()); }
  int GetCapacity() const override { return FCapacity; }
  // Below Count: "List capacity out of bounds (%d)".
  void SetCapacity(int NewCapacity) override;
  // On a sorted list: "Operation not allowed on sorted list".
  void Put(int Index, const Platform::UnicodeString& S) override;
  // Stores AObject as the item's value.
  void PutObject(int Index, Platform::TObject* AObject) override;
  // Ordinal code units when CaseSensitive, else with the ASCII letters folded.
  int CompareStrings(const Platform::UnicodeString& S1,
                     const Platform::UnicodeString& S2) const override;

  int Add(const Platform::UnicodeString& S) override;
  // Unsorted: appends. Sorted: inserts where Find says; an equal string is handled as
  // Duplicates says (dupIgnore returns the existing index and changes nothing, dupError
  // raises). Returns the item's index.
  int AddObject(const Platform::UnicodeString& S, TKVItemValue AObject);
  int AddObject(const Platform::UnicodeString& S, Platform::TObject* AObject) override;
  // From another TKVStringPtrList each string is added with its value; from any other list
  // as TStrings does.
  void AddStrings(const Platform::TStrings& Strings) override;
  // Copies CaseSensitive, Duplicates and Sorted from a TKVStringPtrList source (as they
  // stand, without sorting), then the items with their values.
  void Assign(const Platform::TStrings& Source) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  // Keeps the item's value. On a sorted list: "Operation not allowed on sorted list".
  void Move(int CurIndex, int NewIndex) override;
  // Sorted: Find; unsorted: the first item equal to S. -1 when absent.
  int IndexOf(const Platform::UnicodeString& S) const override;
  void Insert(int Index, const Platform::UnicodeString& S) override;
  // On a sorted list: "Operation not allowed on sorted list"; Index must be 0..Count.
  void InsertObject(int Index, const Platform::UnicodeString& S, TKVItemValue AObject);
  void InsertObject(int Index, const Platform::UnicodeString& S,
                    Platform::TObject* AObject) override;

  // Binary search of a sorted list: True when found, Index then being the first equal item
  // when duplicates are accepted, else the found one; when not found, the insertion point.
  virtual bool Find(const Platform::UnicodeString& S, int& Index) const;
  // First item whose value equals AObject; -1 when none.
  int IndexOfObject(TKVItemValue AObject) const { return IndexOfPointer(AObject); }
  int IndexOfObject(Platform::TObject* AObject) const override;
  int IndexOfPointer(TKVItemValue AObject) const;
  // First item whose value reads as the integer AObjectRef (nil reads as 0); -1 when none.
  int IndexOfInteger(std::int32_t AObjectRef) const;
  // Sorting does nothing on a list kept sorted, or with fewer than 2 items.
  virtual void Sort();
  virtual void CustomSort(const TStringPtrListSortCompare& Compare);

  // The value of item Index, read and written.
  TKVItemValue GetItemPointer(int Index) const;
  void PutItemPointer(int Index, TKVItemValue AItem);
  // The value, as the list's own Objects property (TStrings::Objects shows nullptr).
  TKVItemValue Objects(int Index) const { return GetItemPointer(Index); }

  bool Sorted() const { return FSorted; }
  // Turning Sorted on sorts the list first.
  void SetSorted(bool Value);
  Platform::TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(Platform::TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  // A sorted list is sorted again under the new rule.
  void SetCaseSensitive(bool Value);
  TKVStringPtrListType ActiveType() const { return FActiveType; }
  void SetActiveType(TKVStringPtrListType Value) { FActiveType = Value; }

  // Swaps two items without checks.
  void ExchangeItems(int Index1, int Index2);

  // A TKvIntPtrStrings copy of this list (same rules, same strings), each value wrapped as
  // ActiveType says: SplIntegers as the value's integer, SplPointers as the value itself,
  // SplObjects as the value's object. The copy stays this list's: it lives until the next
  // call or until this list is destroyed.
  TKvIntPtrStrings* AsTStringsOfObjects();

 protected:
  // Inserts without checks, growing the storage when it is full.
  virtual void InsertItem(int Index, const Platform::UnicodeString& S, TKVItemValue AObject);
  // InsertItem of a string moved into the list instead of copied.
  void InsertMovedItem(int Index, Platform::UnicodeString&& S, TKVItemValue AObject);
  // Grows by a quarter above 64 slots, by 16 above 8, else by 4.
  virtual void Grow();
  // The slot that holds item Index (which must be in the list): an item keeps its slot from
  // its insertion until its deletion, whatever is inserted or deleted around it; a deleted
  // item's slot goes to a later one.
  std::uint32_t SlotOf(int Index) const { return FList[static_cast<std::size_t>(Index)]; }
  // The string in Slot (empty for a slot no item holds); nullptr past the last slot.
  const Platform::UnicodeString* StringInSlot(std::uint32_t Slot) const {
    return Slot < FSlots.size() ? &FSlots[Slot].FString : nullptr;
  }

 private:
  struct TStringItemWPtr {
    Platform::UnicodeString FString;
    TKVItemValue FObject;
  };

  void CheckIndex(int Index) const;
  TStringItemWPtr& ItemAt(int Index) { return FSlots[FList[Index]]; }
  const TStringItemWPtr& ItemAt(int Index) const { return FSlots[FList[Index]]; }

  // The items stay in their slots while the list changes; FList holds the slot numbers in
  // list order. An insert or delete in the middle so moves one block of 4-byte numbers
  // instead of every string behind it: a sorted list filled in random key order (an index's
  // key list) costs about a tenth of what moving the items themselves did.
  std::vector<std::uint32_t> FList;
  std::vector<TStringItemWPtr> FSlots;
  // Slots of deleted items, reused by the next inserts.
  std::vector<std::uint32_t> FFreeSlots;
  int FCapacity = 0;
  bool FSorted = false;
  Platform::TDuplicates FDuplicates = Platform::dupIgnore;
  bool FCaseSensitive = false;
  std::unique_ptr<TKvIntPtrStrings> FStringsAsList;
  TKVStringPtrListType FActiveType = SplPointers;
};

// CompareStrings of List applied to the strings of items Index1 and Index2.
int StringPtrListCompareStrings(TKVStringPtrList& List, int Index1, int Index2);

// Takes the list out of List (List is empty afterwards), deletes every object that a value
// refers to (clearing the value first; each object once, however often it is listed), then
// deletes the list. Integers and class references are left alone. Nothing for an empty List.
void FreeSListFO(std::unique_ptr<TKVStringPtrList>& List);

}  // namespace Tallyrack
