// The database object's side of the control object and the whole-database lock: the lock
// index that names this caller as holder, and the control object's pointer.

#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

std::int32_t TKVMultiUserDBObjectFile::CurrentLockIndex() {
  return FRegisterLock.CurrentLockIndex();
}

void TKVMultiUserDBObjectFile::ForgetControlObject(TRemDbControlObj* Obj) {
  // Held by its index object, the control object dies with the index list (a reset, the
  // close) or when the application frees it.
  if (Obj != nullptr && FDBRemControlObj == Obj) FDBRemControlObj = nullptr;
}

}  // namespace Sharevault
