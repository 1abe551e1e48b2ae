#include "Keepsake/ListFreeing.h"

#include <set>

#include "Headcount/Disposal.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Tallyrack/TKVObjList.h"
#include "Tallyrack/TKvIntPtrStrings.h"

namespace Keepsake {

using Platform::TList;
using Platform::TObject;
using Platform::TStringList;

void FreeListFO(std::unique_ptr<TList>& List) {
  std::unique_ptr<TList> Taken = std::move(List);
  if (!Taken) return;
  // An owning object list would delete each object again as its slot is cleared.
  if (auto* Owning = dynamic_cast<Tallyrack::TKVObjList*>(Taken.get())) {
    Owning->SetOwnsObjects(false);
  }
  std::set<TObject*> Freed;
  const int Count = Taken->Count();
  for (int I = 0; I < Count; ++I) {
    auto* Object = static_cast<TObject*>(Taken->Get(I));
    if (Object == nullptr) continue;
    Taken->Put(I, nullptr);
    if (Freed.insert(Object).second) delete Object;
  }
}

void FreeSListFO(std::unique_ptr<TStringList>& List) {
  std::unique_ptr<TStringList> Taken = std::move(List);
  if (!Taken) return;
  // Its object slots hold wrappers the list owns; the objects to free are behind them.
  if (auto* Tagged = dynamic_cast<Tallyrack::TKvIntPtrStrings*>(Taken.get())) {
    std::unique_ptr<Tallyrack::TKvIntPtrStrings> TaggedList(Tagged);
    Taken.release();
    Tallyrack::FreeSListFO(TaggedList);
    return;
  }
  std::set<TObject*> Freed;
  const int Count = Taken->Count();
  for (int I = 0; I < Count; ++I) {
    TObject* Object = Taken->GetObject(I);
    if (Object == nullptr) continue;
    // A plain slot write: even a list that owns its objects does not delete here.
    Taken->PutObject(I, nullptr);
    if (Freed.insert(Object).second) Headcount::DisposeOfAndNil(Object);
  }
}

void ResetListOwnership(TObject* AList, TObject* AOwner) {
  const auto Reset = [AList, AOwner](TObject* Item) {
    auto* Persistent = dynamic_cast<TKVPersistFileObject*>(Item);
    if (Persistent == nullptr) return;
    Persistent->FOwnerList = AList;
    if (AOwner != nullptr) Persistent->FOwner = AOwner;
  };
  if (auto* Pointers = dynamic_cast<TList*>(AList)) {
    for (int I = 0; I < Pointers->Count(); ++I) Reset(static_cast<TObject*>(Pointers->Get(I)));
  } else if (auto* Strings = dynamic_cast<TStringList*>(AList)) {
    for (int I = 0; I < Strings->Count(); ++I) Reset(Strings->GetObject(I));
  }
}

}  // namespace Keepsake
