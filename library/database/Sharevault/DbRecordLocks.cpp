// Record locks: the face's side. The read-check-write steps of a record's lock are the part
// TDbRecordLocks's, taken over this database's prime index; here is when each runs.

#include <algorithm>
#include <optional>
#include <vector>

#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/RangeLockPoll.h"
#include "Sharevault/TDbRecordLocks.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

namespace {

constexpr std::int64_t ForcePollMs = 1000;

}  // namespace

TDbRecordLocks TKVMultiUserDBObjectFile::RecordLocks() {
  return TDbRecordLocks(FPrimeIndex, FRegisterLock.ProcessLockId(),
                        [this] { return HoldsRegisterLock(); });
}

// Locks (Lock) or unlocks the record of ThisIndex for AProcessLockId (0: this database's
// id). False when another holder has it, or when a lock past the end of the prime index
// would extend the file without the register lock.
bool TKVMultiUserDBObjectFile::LockUnlockIndex(TKVIndexObject* ThisIndex, bool Lock,
                                               std::uint32_t AProcessLockId) {
  if (ThisIndex == nullptr) return true;
  CheckUsedWhereOpened();
  if (BulkUpdateInProgress()) {
    if (ThisIndex->LockID() != 0) ThisIndex->KillLock();
    return true;
  }
  const std::uint32_t Id = AProcessLockId != 0 ? AProcessLockId : FRegisterLock.ProcessLockId();
  if (FRemoteFile) return RemoteRecords().LockUnlock(*ThisIndex, Lock, Id);
  try {
    const TDbRecordLocks Locks = RecordLocks();
    std::optional<Platform::TPolledRangeLock> Range;
    Locks.TakeRange(*ThisIndex, Range);
    return Locks.LockUnlockHeld(*ThisIndex, Lock, Id);
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("LockUnlockIndex::" + E.Message());
  }
}

// Waits up to ASeconds (re-reading once a second) for another holder's lock to go, then
// clears whatever lock the record still carries.
void TKVMultiUserDBObjectFile::ForceLockReleaseIn(TKVIndexObject* ThisIndex,
                                                  std::int32_t ASeconds) {
  if (ThisIndex == nullptr) return;
  CheckUsedWhereOpened();
  if (FRemoteFile) {
    RemoteRecords().ForceRelease(*ThisIndex, ASeconds);
    return;
  }
  UpdateIndexRecord(ThisIndex);
  std::int32_t Left = ASeconds;
  while (Left > 0 && ThisIndex->IsLockedByOther()) {
    UpdateIndexRecord(ThisIndex);
    --Left;
    if (Left > 0) Platform::Delay(ForcePollMs);
  }
  if (Left > 0 || ThisIndex->LockID() == 0) return;
  // A holder that died in a move (between the record's switch to the new block and the
  // release of the block it left) leaves two blocks carrying the object's number, and its
  // lock is all that keeps a later save from going beside them: a rebuild from the blocks
  // alone could then file the left one over that save. So before the lock goes, every block
  // of the number but the one the record names is freed: found by a walk over the block heads
  // beforehand (no one else may save the object while the lock stands), and freed under the
  // record's hold, only while each still carries the number.
  const std::int32_t N = ThisIndex->index();
  std::vector<std::int64_t> Blocks;
  if (FTheFile) {
    for (const TNumberedBlock& Block : BlocksCarrying({N})) Blocks.push_back(Block.Payload);
  }
  RecordLocks().ForceClear(*ThisIndex, [&](const RObjRef& Locked) {
    // Only a sound record tells which block is the object's: one that names a block of the
    // number, or one a delete emptied. A record that names another object's block is damage,
    // which a read's recovery mends by the blocks; nothing is freed on its word.
    const bool Sound = Locked.FileOffset > 0 ? std::find(Blocks.begin(), Blocks.end(),
                                                         Locked.FileOffset) != Blocks.end()
                                             : Locked.Status == EmptyRecordStatus;
    if (!Sound) return true;
    for (const std::int64_t Payload : Blocks) {
      if (Payload == Locked.FileOffset) continue;
      // A block that cannot be freed leaves the lock in place, to be forced again.
      if (ReleaseBlockAt(Payload, 0, N)) {
        LogAMessage("ForceLockReleaseIn::Block " + AnsiString(std::to_string(Payload)) +
                    " left by object " + AnsiString(std::to_string(N)) + " freed");
      }
    }
    return true;
  });
}

// Writes ThisIndex's record back unlocked, only while the file still carries this
// database's id in it; False (nothing written) when the lock was taken away meanwhile.
bool TKVMultiUserDBObjectFile::UnlockOwnRecord(TKVIndexObject* ThisIndex) {
  CheckUsedWhereOpened();
  if (BulkUpdateInProgress()) {
    ThisIndex->KillLock();
    return true;
  }
  try {
    const TDbRecordLocks Locks = RecordLocks();
    std::optional<Platform::TPolledRangeLock> Range;
    Locks.TakeRange(*ThisIndex, Range);
    return Locks.UnlockOwnHeld(*ThisIndex, true);
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("LockUnlockIndex::" + E.Message());
  }
}

// Unlocks every prime-index record this database holds.
void TKVMultiUserDBObjectFile::ReleaseAllLocks() {
  CheckUsedWhereOpened();
  const std::uint32_t Own = FRegisterLock.ProcessLockId();
  if (Own == 0) return;
  // A record takes this database's lock id only through an index object, so the index
  // objects made hold every lock of it, but for those of a list dropped since (their numbers
  // kept by the drop), whose records are read again here.
  std::vector<std::int32_t> Numbers = FPrimeIndex.NumbersLockedBefore();
  TIndexObjectList* List = FPrimeIndex.ListIfMade();
  if (!Numbers.empty() && List == nullptr) {
    BuildIndexRefList();
    List = FPrimeIndex.ListIfMade();
  }
  if (List == nullptr) return;
  for (const TKVIndexObject* Index : List->MadeObjects()) {
    if (Index->index() != 0 && Index->LockID() == Own) Numbers.push_back(Index->index());
  }
  std::sort(Numbers.begin(), Numbers.end());
  Numbers.erase(std::unique(Numbers.begin(), Numbers.end()), Numbers.end());
  for (const std::int32_t N : Numbers) {
    TKVIndexObject* Index = List->At(N);
    if (Index != nullptr && N != 0 && Index->LockID() == Own) LockUnlockIndex(Index, false, Own);
  }
  FPrimeIndex.ForgetNumbersLockedBefore();
}

}  // namespace Sharevault
