#pragma once
// TList: an ordered list of untyped pointers. The list never owns what its items point to;
// descendants that do (an owning object list) act in Notify, which the list calls for every
// item it adds, extracts or deletes.
// Not thread-safe. Bad indexes raise EListError "List index out of bounds (%d)"; a capacity
// below the count raises EListError "List capacity out of bounds (%d)".

#include <vector>

#include "Platform/TObject.h"

namespace Platform {

enum TListNotification { lnAdded, lnExtracted, lnDeleted };

class TList : public TObject {
  KV_CLASS(TList, TObject)

 public:
  TList() = default;
  // Deletes every item through Clear. A virtual call from a destructor reaches only this
  // class's Notify, so a descendant that frees items in Notify calls Clear in its own
  // destructor.
  ~TList() override;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;

  int Count() const { return static_cast<int>(FList.size()); }
  int Capacity() const { return FCapacity; }
  void SetCapacity(int NewCapacity);

  void* Get(int Index) const;
  // Replaces item Index; notifies the old item as deleted and the new one as added.
  void Put(int Index, void* Item);

  // Appends Item and returns its index.
  int Add(void* Item);
  // Inserts Item before Index (0..Count).
  void Insert(int Index, void* Item);
  // Removes item Index (notified as deleted).
  void Delete(int Index);
  // Removes the first item equal to Item (notified as deleted); its former index, or -1.
  int Remove(void* Item);
  // Removes the first item equal to Item without deleting it (notified as extracted) and
  // returns it; nullptr when it is not in the list.
  void* Extract(void* Item);
  // Deletes every item, last first, and releases the storage.
  virtual void Clear();

  int IndexOf(void* Item) const;
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);

 protected:
  // Makes room for more items: by a quarter above 64 slots, by 16 above 8, else by 4.
  virtual void Grow();
  virtual void Notify(void* Ptr, TListNotification Action);

 private:
  void CheckIndex(int Index) const;

  std::vector<void*> FList;
  int FCapacity = 0;
};

}  // namespace Platform
