// The database object's side of the control object and the whole-database lock: the lock
// index that names this caller as holder, and the control object's pointer.

#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

// The lock index of this caller: the object number of the lock-id object when that is a
// stored business object, else 2147483647 (every caller without one shares it).
std::int32_t TKVMultiUserDBObjectFile::CurrentLockIndex() {
  return FRegisterLock.CurrentLockIndex();
}

// The control object goes away: the database stops pointing at it.
void TKVMultiUserDBObjectFile::ForgetControlObject(TRemDbControlObj* Obj) {
  // Held by its index object, the control object dies with the index list (a reset, the
  // close) or when the application frees it.
  if (Obj != nullptr && FDBRemControlObj == Obj) FDBRemControlObj = nullptr;
}

}  // namespace Sharevault
