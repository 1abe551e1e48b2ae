#pragma once
// TKVObjList: a pointer list whose items are objects, owned by the list unless it is made
// with OwnsObjects false. An owning list deletes an object when its item is deleted (Delete,
// Remove, Put over it, Clear, destruction); Extract hands the object back alive. A list may
// name one object more than once: the object is deleted once, when its last item goes.
//
// Items must be objects: use the typed Add, Insert, Items, Remove and Extract here. Items put
// in through the TList interface must have been TObject pointers before they became void*.
// Nil items are allowed and never deleted.
// Not thread-safe. Raises EListError for bad indexes, as TList does.

#include <memory>
#include <unordered_map>

#include "Platform/TList.h"

namespace Tallyrack {

class TKVObjList : public Platform::TList {
  KV_CLASS(TKVObjList, Platform::TList)

 public:
  TKVObjList() : TKVObjList(true) {}
  explicit TKVObjList(bool AOwnsObjects);
  ~TKVObjList() override;

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  int Add(Platform::TObject* AObject) { return TList::Add(AObject); }
  void Insert(int Index, Platform::TObject* AObject) { TList::Insert(Index, AObject); }
  Platform::TObject* Items(int Index) const { return static_cast<Platform::TObject*>(Get(Index)); }
  void SetItems(int Index, Platform::TObject* AObject) { Put(Index, AObject); }
  int IndexOf(Platform::TObject* AObject) const { return TList::IndexOf(AObject); }
  int Remove(Platform::TObject* AObject) { return TList::Remove(AObject); }
  // Takes AObject out of the list without deleting it; nullptr when it is not listed.
  Platform::TObject* Extract(Platform::TObject* AObject) {
    return static_cast<Platform::TObject*>(TList::Extract(AObject));
  }
  void Clear() override;

 protected:
  void Notify(void* Ptr, Platform::TListNotification Action) override;

 private:
  // True when Ptr, just taken out of the list, is still named by another item.
  bool StillListed(void* Ptr);

  bool FOwnsObjects;
  // While Clear runs: how many items still name each object, so that clearing a long list
  // does not search the rest of it for every item.
  std::unordered_map<void*, int>* FClearing = nullptr;
};

// Takes the list out of List (List is empty afterwards) and deletes it together with every
// object in it, whether the list owns its objects or not. Nothing for an empty List.
void FreeListFO(std::unique_ptr<TKVObjList>& List);

}  // namespace Tallyrack
