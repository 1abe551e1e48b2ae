/*
 * Finds, for an object held inside a stored one, the stored object to save and the database it
 * belongs to, by trying its owners in a fixed order.
 */
#include "Sharevault/TDbPersistentChildObj.h"

#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {

bool TDbPersistentChildObj::Commit() {
  try {
    // The first match decides: a failed save is answered as it is, without trying the next holder.
    if (auto* Self = dynamic_cast<TKVMultiUserDbBaseObj*>(this);
        Self != nullptr && Self->IndexObj() != nullptr) {
      return Self->SaveToDb();
    }
    if (auto* List = dynamic_cast<TKVMultiUserDbBaseObj*>(FOwnerList)) return List->SaveToDb();
    if (auto* Owner = dynamic_cast<TKVMultiUserDbBaseObj*>(FOwner)) return Owner->SaveToDb();
  } catch (...) {
    // A commit answers, it does not raise: the save's own failure is in the database log.
  }
  return false;
}

TKVMultiUserDBObjectFile* TDbPersistentChildObj::GetPreAssignedDbRef() {
  TKVMultiUserDBObjectFile* Db = FPreAssignedDbRef;
  if (Db == nullptr) {
    if (auto* Owner = dynamic_cast<TKVMultiUserDbBaseObj*>(FOwner)) Db = Owner->DbFileRef();
  }
  if (Db == nullptr) {
    if (auto* List = dynamic_cast<TKVMultiUserDbBaseObj*>(FOwnerList)) {
      Db = List->GetPreAssignedDbRef();
    }
  }
  // Reached when the owner gave no database as a stored object; asking it as a child object climbs
  // one level per call.
  if (Db == nullptr) {
    if (auto* Owner = dynamic_cast<TDbPersistentChildObj*>(FOwner)) {
      Db = Owner->GetPreAssignedDbRef();
    }
  }
  return Db;
}

void TDbPersistentChildObj::SetPreAssignedDbRef(TKVMultiUserDBObjectFile* ADb) {
  if (ADb != nullptr && FPreAssignedDbRef == nullptr) FPreAssignedDbRef = ADb;
}

}  // namespace Sharevault
