#include "Sharevault/TDbRegisterLock.h"

#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

std::vector<TDbRegisterLock::TBulkLeftBlock> TDbRegisterLock::TakeBulkLeftBlocks() {
  std::vector<TBulkLeftBlock> Left;
  Left.swap(FBulkLeftBlocks);
  return Left;
}

void TDbRegisterLock::KeepNewObjectLock(std::unique_ptr<Platform::TStream> Lock,
                                        const TKVIndexObject* For) {
  FNewObjectLock = std::move(Lock);
  FNewObjectLockFor = For;
}

std::unique_ptr<Platform::TStream> TDbRegisterLock::TakeNewObjectLock(const TKVIndexObject* Index) {
  if (FNewObjectLockFor == nullptr || FNewObjectLockFor != Index) return nullptr;
  FNewObjectLockFor = nullptr;
  return std::move(FNewObjectLock);
}

std::int32_t TDbRegisterLock::CurrentLockIndex() const {
  const auto* Holder = dynamic_cast<const TKVMultiUserDbBaseObj*>(FLockIdObject);
  if (Holder == nullptr) return NoLockIdObjectIndex;
  return Holder->IndexObj() != nullptr ? Holder->IndexObj()->index() : 0;
}

}  // namespace Sharevault
