#include "Tallyrack/TKVObjList.h"

#include "Headcount/ObjectCounter.h"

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

namespace {

// Deletes every object of a list that does not own them, then the list. Each item is taken
// out of its slot before its object is deleted, so the list never holds a freed object.
void FreeUnownedListFO(std::unique_ptr<TKVObjList> List) {
  const int Count = List->Count();
  for (int I = 0; I < Count; ++I) {
    TObject* const Object = List->Items(I);
    if (Object == nullptr) continue;
    List->SetItems(I, nullptr);
    delete Object;
  }
}

}  // namespace

void FreeListFO(std::unique_ptr<TKVObjList>& List) {
  std::unique_ptr<TKVObjList> Taken = std::move(List);
  if (!Taken) return;
  if (Taken->OwnsObjects()) return;  // deleting the list deletes its objects
  FreeUnownedListFO(std::move(Taken));
}

}  // namespace Tallyrack
