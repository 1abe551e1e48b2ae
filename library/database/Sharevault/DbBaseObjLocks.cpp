// A stored object's record lock, forced lock, status word and still-current test, as the
// application sees them (TKVMultiUserDbBaseObj).

#include <climits>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

// The forced release waits this long when the caller gives no time.
constexpr std::int32_t DefaultReleaseSeconds = 60;

}  // namespace

bool TKVMultiUserDbBaseObj::GetLock() {
  return FIndexObj != nullptr && FIndexObj->IsLockedBySelf();
}

void TKVMultiUserDbBaseObj::SetLock(bool Value) {
  if (FIndexObj == nullptr) {
    throw EInvalidPersistentFileAction("Attempt to unlock/lock before file assignment");
  }
  // A lock refreshes first, comparing: a stored state that changed since this object was read
  // is loaded, and the state it replaced stays as the index object's old copy.
  const bool Done = Value ? FIndexObj->ConfirmDbObject(FStatus, true) : FIndexObj->ReleaseLock();
  if (!Done) throw EInvalidPersistentFileAction("Unable to unlock/lock Object");
}

void TKVMultiUserDbBaseObj::ForceLock(std::int32_t AMaxWaitSeconds, std::int32_t AReleaseSeconds) {
  if (FIndexObj == nullptr) {
    throw EInvalidPersistentFileAction("Attempt to unlock/lock before file assignment");
  }
  const std::int32_t Release = AReleaseSeconds == 0  ? DefaultReleaseSeconds
                               : AReleaseSeconds > 0 ? AReleaseSeconds
                                                     : AMaxWaitSeconds;
  std::int64_t Remaining = AMaxWaitSeconds < 2 ? INT_MAX : AMaxWaitSeconds;
  while (!GetLock() && Remaining > 0) {
    try {
      SetLock(true);
    } catch (const Platform::Exception&) {
      // The holder is given Release seconds to let go, then its lock is cleared. When that
      // used up the last of the wait, no further attempt is made: the record stays unlocked.
      Remaining -= Release;
      ForceLockReleaseIn(Release);
    }
  }
  if (!GetLock()) throw EInvalidPersistentFileAction("Unable to unlock/lock Object");
}

void TKVMultiUserDbBaseObj::ForceLockReleaseIn(std::int32_t ASeconds) {
  if (FIndexObj == nullptr || FIndexObj->DbFileRef() == nullptr) return;
  FIndexObj->DbFileRef()->ForceLockReleaseIn(FIndexObj, ASeconds);
}

bool TKVMultiUserDbBaseObj::IsObjectStillCurrent() {
  if (FIndexObj == nullptr || FIndexObj->DbFileRef() == nullptr) return true;
  TKVMultiUserDBObjectFile& Db = *FIndexObj->DbFileRef();
  // The server answers from its own record; a record locked by anyone is not current there.
  if (Db.RemoteFile()) return Db.RemoteObjectStillCurrent(FIndexObj);
  const RObjRef Remembered = FIndexObj->CurrentIndexRecord();
  Db.UpdateIndexRecord(FIndexObj);
  const bool Current = FIndexObj->CurrentIndexRecord().LastWrite == Remembered.LastWrite;
  // Both reads are set back to the remembered record: a save that follows compares the file
  // against it, and so is refused too when the answer was False.
  FIndexObj->SetCurrentIndexRecord(Remembered);
  FIndexObj->SetCurrentIndexRecord(Remembered);
  return Current;
}

std::uint16_t TKVMultiUserDbBaseObj::GetStatus() const {
  return FIndexObj != nullptr ? FIndexObj->CurrentIndexRecord().Status : NewObjectStatus;
}

void TKVMultiUserDbBaseObj::SetStatus(std::uint16_t Value) {
  if (FIndexObj == nullptr) return;
  if (Value == NewObjectStatus || Value == EmptyRecordStatus) {
    throw EInvalidPersistentFileAction("Illegal value for DB Object Status");
  }
  if (!FIndexObj->SetObjStatus(Value)) {
    throw EInvalidPersistentFileAction("Failed to Set DB Object Status");
  }
}

}  // namespace Sharevault
