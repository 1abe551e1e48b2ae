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

void TKVObjList::Notify(void* Ptr, Platform::TListNotification Action) {
  if (Ptr != nullptr && Action == Platform::lnDeleted && FOwnsObjects) {
    delete static_cast<TObject*>(Ptr);
  }
  TList::Notify(Ptr, Action);
}

void FreeListFO(std::unique_ptr<TKVObjList>& List) {
  std::unique_ptr<TKVObjList> Taken = std::move(List);
  if (!Taken) return;
  if (Taken->OwnsObjects()) return;  // deleting the list deletes its objects
  Keepsake::FreeListFO(Taken);
}

}  // namespace Tallyrack
