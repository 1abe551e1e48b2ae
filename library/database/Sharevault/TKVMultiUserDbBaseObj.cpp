#include "Sharevault/TKVMultiUserDbBaseObj.h"

#include "Sharevault/TKVIndexObject.h"

namespace Sharevault {

TKVMultiUserDbBaseObj::TKVMultiUserDbBaseObj(Platform::TObject* IntOwnerList,
                                             Platform::TObject* IntOwner)
    : TKVPersistFileObject(IntOwnerList, IntOwner) {}

TKVMultiUserDbBaseObj::~TKVMultiUserDbBaseObj() {
  // The index object must not keep a pointer to an object that is going away.
  if (FIndexObj != nullptr && FIndexObj != FSaveAutoRefWhenNew.get()) {
    FIndexObj->RemoveReference(this);
  }
}

}  // namespace Sharevault
