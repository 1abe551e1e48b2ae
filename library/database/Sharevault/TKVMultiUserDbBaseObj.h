#pragma once
// TKVMultiUserDbBaseObj: the base class of every object stored in a multi-user database. It
// refers to its index object (its handle on its prime-index record), which it does not own:
// the database's index list owns index objects. A new object of a remote database owns its
// blank index object until the server gives it a number (FSaveAutoRefWhenNew).
// Threads: as its database.

#include <memory>

#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TPFClass.h"

namespace Sharevault {

class TKVIndexObject;

class TKVMultiUserDbBaseObj : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TKVMultiUserDbBaseObj, Keepsake::TKVPersistFileObject)

 public:
  TKVMultiUserDbBaseObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  ~TKVMultiUserDbBaseObj() override;

  TKVIndexObject* IndexObj() const { return FIndexObj; }
  void SetIndexObj(TKVIndexObject* Index) { FIndexObj = Index; }
  // The owning reference to a blank index object (remote databases only).
  std::unique_ptr<TKVIndexObject> FSaveAutoRefWhenNew;

 private:
  TKVIndexObject* FIndexObj = nullptr;
};

}  // namespace Sharevault
