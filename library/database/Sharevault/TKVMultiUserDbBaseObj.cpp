/*
 * Connects a stored object to its database by passing its operations on to the index object in
 * FIndexObj. That pointer decides nearly everything: when it is null the object counts as outside
 * a database, and the methods fall back to the inherited behaviour or to a neutral answer such as
 * false, nullptr or 0. The index object in turn refers back to this object, so that link has to be
 * removed before either side lets go.
 */
#include "Sharevault/TKVMultiUserDbBaseObj.h"

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

TKVMultiUserDbBaseObj::TKVMultiUserDbBaseObj(Platform::TObject* IntOwnerList,
                                             Platform::TObject* IntOwner)
    : TDbPersistentChildObj(IntOwnerList, IntOwner) {}

TKVMultiUserDbBaseObj::~TKVMultiUserDbBaseObj() {
  // The index object must not keep a pointer to an object that is going away, the blank one
  // this object owns included: it goes with this object's members next.
  if (FIndexObj != nullptr) FIndexObj->RemoveReference(this);
}

void TKVMultiUserDbBaseObj::GetRegFunction() {
  TKVMultiUserDBObjectFile* Db = FIndexObj != nullptr ? FIndexObj->DbFileRef() : nullptr;
  if (Db == nullptr) {
    TDbPersistentChildObj::GetRegFunction();
    return;
  }
  // Always the database of the index object now: the object may have moved to another
  // database since a resolver was last set.
  FRegObjFunct = Db->RegisterResolver();
}

// Follows the same rule as GetRegFunction, so both resolvers come from the same database.
void TKVMultiUserDbBaseObj::GetRegClassFunction() {
  TKVMultiUserDBObjectFile* Db = FIndexObj != nullptr ? FIndexObj->DbFileRef() : nullptr;
  if (Db == nullptr) {
    TDbPersistentChildObj::GetRegClassFunction();
    return;
  }
  FGetRegClassFunct = Db->ClassResolver();
}

void TKVMultiUserDbBaseObj::Load(Platform::TStream& S) {
  // The inherited Load has to run first, because the version check below uses the FVersion it
  // reads.
  TDbPersistentChildObj::Load(S);
  if (FIndexObj != nullptr) FIndexObj->ConfirmVersionValid(FVersion, AnsiString(ClassName()));
}

void TKVMultiUserDbBaseObj::ChangeDbClassReferenceSuplementaryFunction(Platform::TStream&,
                                                                       TKVMultiUserDbBaseObj*) {
  throw EInvalidPersistentFileAction("Must override Sup Function");
}

bool TKVMultiUserDbBaseObj::SaveToDb() {
  if (FIndexObj == nullptr) return false;
  return FIndexObj->WriteObject();
}

Keepsake::TKVPersistFileObject* TKVMultiUserDbBaseObj::RefreshFromDb(bool AWithLock) {
  if (FIndexObj == nullptr) return nullptr;
  // Required by both calls below but not passed on; a caller sees only the old copy or the
  // exception.
  std::uint16_t Status = 0;
  if (!AWithLock) {
    FIndexObj->RefreshDbObject(Status, true, AnsiString());
  } else if (!FIndexObj->ConfirmDbObject(Status, true)) {
    throw Platform::Exception("Unable to Lock Object");
  }
  return FIndexObj->OldDbObjectData();
}

TKVMultiUserDBObjectFile* TKVMultiUserDbBaseObj::DbFileRef() {
  try {
    TKVMultiUserDBObjectFile* Db = FIndexObj != nullptr ? FIndexObj->DbFileRef() : nullptr;
    if (Db == nullptr) Db = GetPreAssignedDbRef();
    // Stored even when null, so a former database is not remembered. An answer obtained from the
    // owner is not stored and is looked up again on each call.
    FPreAssignedDbRef = Db;
    if (Db == nullptr) {
      // Climbs from owner to owner; the cast gives nullptr for no owner or one of another class,
      // which ends the search.
      if (auto* Owner = dynamic_cast<TKVMultiUserDbBaseObj*>(FOwner)) return Owner->DbFileRef();
    }
    return Db;
  } catch (...) {
    return nullptr;
  }
}

std::int32_t TKVMultiUserDbBaseObj::index() const {
  return FIndexObj != nullptr ? FIndexObj->index() : 0;
}

void TKVMultiUserDbBaseObj::DisconnectFromDb() {
  // The index object is told while the pointer is still there; with it cleared, the destructor has
  // nothing left to detach.
  if (FIndexObj != nullptr) FIndexObj->RemoveReference(this);
  FIndexObj = nullptr;
}

void TKVMultiUserDbBaseObj::PreGetIndexNo() {
  if (FIndexObj != nullptr) FIndexObj->PreGetIndexNoNow();
}

}  // namespace Sharevault
