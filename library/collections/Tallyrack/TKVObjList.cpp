#include "Tallyrack/TKVObjList.h"

#include "Headcount/ObjectCounter.h"
#include "Keepsake/ListFreeing.h"

namespace Tallyrack {

using Platform::TObject;

TKVObjList::TKVObjList(bool AOwnsObjects) : FOwnsObjects(AOwnsObjects) {
  Headcount::IncObjectCount(this);
}

TKVObjList::~TKVObjList() {
  Headcount::DecObjectCount(this);
  // The base destructor's Clear reaches only the base Notify: delete the items here, while
  // this class's Notify still answers.
  Clear();
}

void TKVObjList::Clear() {
  if (!FOwnsObjects || FClearing != nullptr) {
    TList::Clear();
    return;
  }
  std::unordered_map<void*, int> Remaining;
  for (int I = 0; I < Count(); ++I) {
    if (void* Item = Get(I)) ++Remaining[Item];
  }
  FClearing = &Remaining;
  try {
    TList::Clear();
  } catch (...) {
    FClearing = nullptr;
    throw;
  }
  FClearing = nullptr;
}

bool TKVObjList::StillListed(void* Ptr) {
  if (FClearing != nullptr) {
    const auto Found = FClearing->find(Ptr);
    // An item added by a destructor while the list is cleared was not counted.
    if (Found == FClearing->end()) return IndexOf(static_cast<TObject*>(Ptr)) >= 0;
    return --Found->second > 0;
  }
  // The base list takes an item out before it notifies, so any match is another item.
  return IndexOf(static_cast<TObject*>(Ptr)) >= 0;
}

void TKVObjList::Notify(void* Ptr, Platform::TListNotification Action) {
  if (Ptr != nullptr && Action == Platform::lnDeleted && FOwnsObjects && !StillListed(Ptr)) {
    delete static_cast<TObject*>(Ptr);
  }
  TList::Notify(Ptr, Action);
}

void FreeListFO(std::unique_ptr<TKVObjList>& List) {
  std::unique_ptr<TKVObjList> Taken = std::move(List);
  if (!Taken) return;
  if (Taken->OwnsObjects()) return;  // deleting the list deletes its objects, each once
  Keepsake::FreeListFO(Taken);
}

}  // namespace Tallyrack
