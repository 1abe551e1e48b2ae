#pragma once
// TDbPersistentChildObj: the base of persistent objects that live inside a stored object (its
// child objects) and may be told in advance which database they belong to. Such an object
// commits itself by saving the stored object that holds it.
//
// Ownership: the pre-assigned database is not owned. Threads: as the database.
// Commit never raises (a failure answers False).

#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TPFClass.h"

namespace Sharevault {

class TKVMultiUserDBObjectFile;

class TDbPersistentChildObj : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TDbPersistentChildObj, Keepsake::TKVPersistFileObject)

 public:
  TDbPersistentChildObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  // Saves this object when it is a stored object with a number, else the stored object that
  // holds it (its owner list, then its owner); False when there is none or on any error.
  bool Commit();
  // The pre-assigned database, else the one found through the owners; nullptr when none.
  TKVMultiUserDBObjectFile* GetPreAssignedDbRef();
  // Takes ADb only when it is not nullptr and no database was pre-assigned before.
  void SetPreAssignedDbRef(TKVMultiUserDBObjectFile* ADb);

 protected:
  TKVMultiUserDBObjectFile* FPreAssignedDbRef = nullptr;
};

}  // namespace Sharevault
