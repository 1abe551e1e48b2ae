// Putting another object in a stored object's place under the same number: a swap with an
// object of the application, and a change of the stored class.

#include "Platform/Exception.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {

void TKVMultiUserDbBaseObj::SwapObjects(TKVMultiUserDbBaseObj* AObjectToSwap) {
  if (AObjectToSwap == nullptr || FIndexObj == nullptr) return;
  if (FIndexObj->OldDbObjectData() != nullptr) {
    throw Platform::Exception("SwapObjects Object already Old Data");
  }
  SetLock(true);
  // The lock's refresh found the stored object changed since this one was read: the caller
  // built its replacement from a stale state.
  if (FIndexObj->OldDbObjectData() != nullptr) {
    throw Platform::Exception("SwapObjects Object Contains Old Data");
  }
  TKVIndexObject* Index = FIndexObj;
  AObjectToSwap->DisconnectFromDb();
  DisconnectFromDb();
  Index->SetObject(std::unique_ptr<Keepsake::TKVPersistFileObject>(AObjectToSwap));
  AObjectToSwap->SaveToDb();
  // Detached above, this object belongs to no one else now.
  delete this;
}

TKVMultiUserDbBaseObj* TKVMultiUserDbBaseObj::ChangeDbClassReference(TMUBObjClass ANewClass) {
  if (ANewClass == nullptr || FIndexObj == nullptr) return nullptr;
  std::unique_ptr<Keepsake::TKVPersistFileObject> Made =
      Keepsake::TKVPersistFileObject::NewPersistentObject(ANewClass, FOwnerList, FOwner);
  auto* Replacement = dynamic_cast<TKVMultiUserDbBaseObj*>(Made.get());
  if (Replacement == nullptr) throw Platform::EInvalidCast("Invalid class typecast");
  // Stored while this object still has its database's resolvers, for its nested objects.
  Platform::TMemoryStream Stored;
  bool HaveStored = true;
  try {
    Store(Stored);
  } catch (...) {
    HaveStored = false;
  }
  TKVIndexObject* Index = FIndexObj;
  DisconnectFromDb();
  Index->SetObject(std::move(Made));
  if (HaveStored) {
    Stored.SetPosition(0);
    try {
      Replacement->ChangeDbClassReferenceSuplementaryFunction(Stored, this);
    } catch (...) {
      // A class that takes nothing over still replaces the object.
    }
  }
  Replacement->SaveToDb();
  return Replacement;
}

}  // namespace Sharevault
