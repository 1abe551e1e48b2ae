#pragma once
// TStringList: the ordinary string list, storing each string with an object reference.
// Optionally kept sorted (binary search on insert and lookup) under its own comparison rule:
// case-free by default (ASCII letters folded), ordinal code units when CaseSensitive.
// Duplicates decides what a sorted list does with an equal string: dupIgnore (the default)
// keeps the existing item, dupAccept adds another, dupError raises.
//
// Ownership: with OwnsObjects (false unless asked for in the constructor) the list deletes the
// objects of items it deletes and, at the end, of the items still in it; otherwise it never
// deletes them. Not thread-safe. Raises EStringListError with the texts of TStrings; a
// failing operation leaves the list unchanged.

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/TStrings.h"

namespace Platform {

enum TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList;

// Compares two items of List by index: negative, 0 or positive.
using TStringListSortCompare = std::function<int(TStringList& List, int Index1, int Index2)>;

class TStringList : public TStrings {
  KV_CLASS(TStringList, TStrings)

 public:
  TStringList() = default;
  explicit TStringList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
  ~TStringList() override;

  UnicodeString Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(FList.size()); }
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  // On a sorted list: "Operation not allowed on sorted list".
  void Put(int Index, const UnicodeString& S) override;
  int GetCapacity() const override { return FCapacity; }
  // Below Count: "List capacity out of bounds (%d)".
  void SetCapacity(int NewCapacity) override;
  int CompareStrings(const UnicodeString& S1, const UnicodeString& S2) const override;

  int Add(const UnicodeString& S) override;
  // Unsorted: appends. Sorted: inserts at the place Find gives; an equal string is handled as
  // Duplicates says (dupIgnore returns the existing index and adds nothing).
  int AddObject(const UnicodeString& S, TObject* AObject) override;
  void Insert(int Index, const UnicodeString& S) override;
  // On a sorted list: "Operation not allowed on sorted list"; Index must be 0..Count.
  void InsertObject(int Index, const UnicodeString& S, TObject* AObject) override;
  // Copies CaseSensitive, Duplicates and Sorted from a TStringList source first, so the copy
  // holds the same items in the same order.
  void Assign(const TStrings& Source) override;
  void Clear() override;
  void Delete(int Index) override;
  void Exchange(int Index1, int Index2) override;
  // On a sorted list: "Operation not allowed on sorted list", before anything changes.
  void Move(int CurIndex, int NewIndex) override;
  // Sorted: binary search; unsorted: linear search. -1 when absent.
  int IndexOf(const UnicodeString& S) const override;

  // Binary search of a sorted list. True when found; Index is then the found item (the first
  // of equal items when duplicates are accepted), else the place S would be inserted.
  virtual bool Find(const UnicodeString& S, int& Index) const;
  // Sorts by CompareStrings. Sort and CustomSort do nothing on a list kept sorted.
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& Compare);

  bool Sorted() const { return FSorted; }
  // Turning Sorted on sorts the list first.
  void SetSorted(bool Value);
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool CaseSensitive() const { return FCaseSensitive; }
  // A sorted list is sorted again under the new rule.
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return FOwnsObjects; }

 protected:
  // Inserts without checks; grows the storage by the stepped rule when it is full.
  virtual void InsertItem(int Index, const UnicodeString& S, TObject* AObject);
  // Grows by a quarter above 64 slots, by 16 above 8, else by 4.
  virtual void Grow();

 private:
  struct TStringItem {
    UnicodeString FString;
    TObject* FObject = nullptr;
  };

  void CheckIndex(int Index) const;
  void ExchangeItems(int Index1, int Index2);
  TStringItem& ItemAt(int Index) { return FSlots[FList[Index]]; }
  const TStringItem& ItemAt(int Index) const { return FSlots[FList[Index]]; }

  // The items stay in their slots while the list changes; FList holds the slot numbers in
  // list order. An insert in the middle moves one block of 4-byte numbers instead of every
  // string behind it: a sorted list filled in descending order (a record read from a file or
  // a network body) would otherwise move each string once per later item.
  std::vector<std::uint32_t> FList;
  std::vector<TStringItem> FSlots;
  // Slots of deleted items, reused by the next inserts.
  std::vector<std::uint32_t> FFreeSlots;
  int FCapacity = 0;
  bool FSorted = false;
  TDuplicates FDuplicates = dupIgnore;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
};

}  // namespace Platform
