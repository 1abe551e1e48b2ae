/*
 * Hands holds on the register lock from one step of a save to a later one. A kept lock or record
 * range is tagged with its index object, and only a call naming that same object takes it out.
 * Clearing the tag marks the slot empty, so stale handle and offset values are never read.
 */
#include "Sharevault/TDbRegisterLock.h"

#include "Platform/RangeLock.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

std::vector<TDbRegisterLock::TBulkLeftBlock> TDbRegisterLock::TakeBulkLeftBlocks() {
  std::vector<TBulkLeftBlock> Left;
  // The swap leaves the member empty, so a second call returns no blocks.
  Left.swap(FBulkLeftBlocks);
  return Left;
}

void TDbRegisterLock::KeepNewObjectLock(std::unique_ptr<Platform::TStream> Lock,
                                        const TKVIndexObject* For) {
  FNewObjectLock = std::move(Lock);
  FNewObjectLockFor = For;
}

std::unique_ptr<Platform::TStream> TDbRegisterLock::TakeNewObjectLock(const TKVIndexObject* Index) {
  // With nothing kept, a null Index would equal the null tag, hence the separate test.
  if (FNewObjectLockFor == nullptr || FNewObjectLockFor != Index) return nullptr;
  FNewObjectLockFor = nullptr;
  return std::move(FNewObjectLock);
}

void TDbRegisterLock::KeepNewRecordHold(const TKVIndexObject* For, std::intptr_t Handle,
                                        std::uint64_t Offset) {
  // An earlier hold is unlocked first, as overwriting its handle and offset would leave that range
  // locked.
  ReleaseNewRecordHold();
  FNewRecordFor = For;
  FNewRecordHandle = Handle;
  FNewRecordOffset = Offset;
}

bool TDbRegisterLock::TakeNewRecordHold(const TKVIndexObject* Index, std::intptr_t& Handle,
                                        std::uint64_t& Offset) {
  if (!HoldsNewRecord(Index)) return false;
  Handle = FNewRecordHandle;
  Offset = FNewRecordOffset;
  // Only the tag is cleared: the range stays locked, and unlocking it passes to the caller.
  FNewRecordFor = nullptr;
  return true;
}

void TDbRegisterLock::ReleaseNewRecordHold() {
  if (FNewRecordFor == nullptr) return;
  FNewRecordFor = nullptr;
  Platform::UnlockRange(FNewRecordHandle, FNewRecordOffset, RObjRefSize);
}

void TDbRegisterLock::LetGo(std::unique_ptr<Platform::TStream> Lock) {
  auto* File = dynamic_cast<Platform::TFileStream*>(Lock.get());
  if (File == nullptr) return;  // freed with Lock
  File->LetGoShareLock();
  FIdleLockFile.reset(File);
  // FIdleLockFile owns the stream by now; without this release Lock would delete it too.
  static_cast<void>(Lock.release());
}

std::int32_t TDbRegisterLock::CurrentLockIndex() const {
  const auto* Holder = dynamic_cast<const TKVMultiUserDbBaseObj*>(FLockIdObject);
  // The cast also gives null when no lock-id object is set.
  if (Holder == nullptr) return NoLockIdObjectIndex;
  return Holder->IndexObj() != nullptr ? Holder->IndexObj()->index() : 0;
}

}  // namespace Sharevault
