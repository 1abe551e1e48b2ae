#pragma once
// TDbRecordLocks: the record locks of a local database. A record is locked by writing the
// holder's process lock id into its LockID field. Each read-check-write of a record runs under
// the byte-range lock of its 24 bytes, so for every process it is one step. Between a lock and
// its unlock the id alone keeps others out; it lives in the file and outlasts a holder that
// dies, until someone forces it away.
//
// The part takes the steps on the prime index it is handed; the database decides when (a save
// holds the range across its write, a bulk update takes none) and what a refusal means. It
// holds nothing but what it is handed, and the database builds it for each call.
//
// Threads: as its database. Raises Platform::Exception and EInvalidPersistentFileAction with
// the texts given below.

#include <cstdint>
#include <functional>
#include <optional>

#include "Platform/RangeLockPoll.h"
#include "Sharevault/TKVIndexObject.h"

namespace Sharevault {

class TDbPrimeIndex;

class TDbRecordLocks {
 public:
  // PrimeIndex: the open prime index whose records are locked; OwnId: this database's process
  // lock id; HoldsRegisterLock: whether this database holds the register lock now.
  TDbRecordLocks(TDbPrimeIndex& PrimeIndex, std::uint32_t OwnId,
                 std::function<bool()> HoldsRegisterLock)
      : FPrimeIndex(PrimeIndex), FOwnId(OwnId), FHoldsRegisterLock(std::move(HoldsRegisterLock)) {}

  // Takes the 24 bytes of ThisIndex's record for one read-check-write step; raises "Unable to
  // lock in LockUnlockIndex>::" when the index is not open or another open holds them past the
  // poll.
  void TakeRange(const TKVIndexObject& ThisIndex,
                 std::optional<Platform::TPolledRangeLock>& Range) const;
  // The same for a caller that holds the range across more steps, as a save holds it across
  // its write; raises with "LockUnlockIndex::" in front.
  void HoldRange(const TKVIndexObject& ThisIndex,
                 std::optional<Platform::TPolledRangeLock>& Range) const;
  // The steps of a lock (Lock) or unlock of the record for Id, the range held: False when
  // another holder has it, or when a lock past the end of the prime index would extend the file
  // without the register lock.
  bool LockUnlockHeld(TKVIndexObject& ThisIndex, bool Lock, std::uint32_t Id) const;
  // Writes ThisIndex's record back unlocked, the range held; with CheckId only while the file
  // still carries this database's id (False, nothing written, otherwise). CheckId False writes
  // without reading the record again: only for a range held since the lock.
  bool UnlockOwnHeld(TKVIndexObject& ThisIndex, bool CheckId) const;
  // Clears whatever lock the record still carries, under its range lock (the end of a forced
  // release); nothing past the end of the prime index. BeforeClear (when given) runs first,
  // under the same hold, with the record as found locked; the lock stays when it answers False.
  void ForceClear(TKVIndexObject& ThisIndex,
                  const std::function<bool(const RObjRef&)>& BeforeClear = {}) const;

 private:
  TDbPrimeIndex& FPrimeIndex;
  std::uint32_t FOwnId;
  std::function<bool()> FHoldsRegisterLock;
};

}  // namespace Sharevault
