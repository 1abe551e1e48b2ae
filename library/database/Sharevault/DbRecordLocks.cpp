// Record locks: a record is locked by writing the holder's process lock id into its LockID
// field. Each read-check-write of a record runs under the byte-range lock of its 24 bytes, so
// for every process it is one step. Between a lock and its unlock the id alone keeps others
// out; it lives in the file and outlasts a holder that dies, until someone forces it away.

#include <optional>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Platform/RangeLockPoll.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

constexpr std::int64_t ForcePollMs = 1000;

// Takes the 24 bytes of the record at P for one read-check-write step; raises when the index
// is not open or another open holds them past the poll.
void TakeRecordRange(Platform::TFileStream* IndexFile, std::int64_t P,
                     std::optional<Platform::TPolledRangeLock>& Range) {
  if (IndexFile == nullptr)
    throw EInvalidPersistentFileAction("Unable to lock in LockUnlockIndex>::");
  Range.emplace(IndexFile->Handle(), static_cast<std::uint64_t>(P), RObjRefSize,
                Platform::TRangeLockKind::Exclusive, EngineConfig().LockPoll);
  if (!Range->Locked()) {
    throw EInvalidPersistentFileAction("Unable to lock in LockUnlockIndex>::" +
                                       WindowsErrorString(0).ToStdString());
  }
}

}  // namespace

// Locks (Lock) or unlocks the record of ThisIndex for AProcessLockId (0: this database's
// id). False when another holder has it, or when a lock past the end of the prime index
// would extend the file without the register lock.
bool TKVMultiUserDBObjectFile::LockUnlockIndex(TKVIndexObject* ThisIndex, bool Lock,
                                               std::uint32_t AProcessLockId) {
  if (ThisIndex == nullptr) return true;
  if (BulkUpdateInProgress()) {
    if (ThisIndex->LockID() != 0) ThisIndex->KillLock();
    return true;
  }
  const std::uint32_t Id = AProcessLockId != 0 ? AProcessLockId : FRegisterLock.ProcessLockId();
  if (FRemoteFile) return RemoteRecords().LockUnlock(*ThisIndex, Lock, Id);
  try {
    std::optional<Platform::TPolledRangeLock> Range;
    TakeRecordRange(FPrimeIndex.File(), static_cast<std::int64_t>(ThisIndex->index()) * RObjRefSize,
                    Range);
    return LockUnlockHeld(ThisIndex, Lock, Id);
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("LockUnlockIndex::" + E.Message());
  }
}

// The steps of LockUnlockIndex and UnlockOwnRecord for a caller that holds the record's
// 24-byte range itself (HoldRecordRange), as a save holds it across its write. Raise
// without the "LockUnlockIndex::" prefix, which the caller adds. UnlockOwnHeld with CheckId
// False writes without reading the record again: only for a range held since the lock.
void TKVMultiUserDBObjectFile::HoldRecordRange(TKVIndexObject* ThisIndex,
                                               std::optional<Platform::TPolledRangeLock>& Range) {
  try {
    TakeRecordRange(FPrimeIndex.File(), static_cast<std::int64_t>(ThisIndex->index()) * RObjRefSize,
                    Range);
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("LockUnlockIndex::" + E.Message());
  }
}

bool TKVMultiUserDBObjectFile::LockUnlockHeld(TKVIndexObject* ThisIndex, bool Lock,
                                              std::uint32_t Id) {
  const std::int32_t N = ThisIndex->index();
  const std::int64_t P = static_cast<std::int64_t>(N) * RObjRefSize;
  if (P >= FPrimeIndex.EndOfFile()) FPrimeIndex.RefreshEndOfFile();
  const bool Exists = P < FPrimeIndex.EndOfFile();
  RObjRef OnDisk;
  if (Exists) {
    OnDisk = FPrimeIndex.ReadRecordAt(N);
    if (OnDisk.LockID != 0 && OnDisk.LockID != Id) return false;
  }
  if (!Lock && (!Exists || OnDisk.LockID == 0)) return true;  // nothing of ours to write
  if (Lock && !Exists) {
    // Records past the end belong to numbers not handed out yet: only the holder of the
    // register lock, which hands them out, may extend the file.
    if (!HoldsRegisterLock()) return false;
    for (std::int32_t Fill = static_cast<std::int32_t>((FPrimeIndex.EndOfFile() + 1) / RObjRefSize);
         Fill < N; ++Fill) {
      if (!FPrimeIndex.WriteRecordAt(Fill, RObjRef{})) {
        throw Platform::Exception("Why oh Why Lock Failed to Write index::" +
                                  WindowsErrorString(0).ToStdString());
      }
    }
  }
  // A lock continues from the disk; an unlock writes back what the holder changed.
  if (Lock) ThisIndex->SetCurrentIndexRecord(OnDisk);
  RObjRef Record = ThisIndex->CurrentIndexRecord();
  Record.LockID = Lock ? Id : 0;
  ThisIndex->SetLockId(Record.LockID);
  if (!FPrimeIndex.WriteRecordAt(N, Record)) {
    throw Platform::Exception("Why oh Why Lock Failed to Write index::" +
                              WindowsErrorString(0).ToStdString());
  }
  ThisIndex->SetDiskRecord(Record);
  // Only a lock past the end has made the file longer.
  if (!Exists) FPrimeIndex.RefreshEndOfFile();
  return true;
}

// Waits up to ASeconds (re-reading once a second) for another holder's lock to go, then
// clears whatever lock the record still carries.
void TKVMultiUserDBObjectFile::ForceLockReleaseIn(TKVIndexObject* ThisIndex,
                                                  std::int32_t ASeconds) {
  if (ThisIndex == nullptr) return;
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
  const std::int32_t N = ThisIndex->index();
  const std::int64_t P = static_cast<std::int64_t>(N) * RObjRefSize;
  FPrimeIndex.RefreshEndOfFile();
  if (!FPrimeIndex.IsOpen() || P >= FPrimeIndex.EndOfFile()) return;
  // Under the record's range lock, so the forced write cannot land in the middle of another
  // process's read-check-write of the same record.
  Platform::TPolledRangeLock Range(FPrimeIndex.File()->Handle(), static_cast<std::uint64_t>(P),
                                   RObjRefSize, Platform::TRangeLockKind::Exclusive,
                                   EngineConfig().LockPoll);
  if (!Range.Locked()) {
    throw EInvalidPersistentFileAction("Unable to lock in ForceLockReleaseIn>::" +
                                       WindowsErrorString(0).ToStdString());
  }
  RObjRef Record = FPrimeIndex.ReadRecordAt(N);
  if (Record.LockID == 0) {
    ThisIndex->SetCurrentIndexRecord(Record);
    return;  // released meanwhile: nothing to force
  }
  Record.LastWrite = NewWriteStamp(Record.LastWrite);
  Record.Status = 0;
  Record.LockID = 0;
  if (!FPrimeIndex.WriteRecordAt(N, Record))
    throw Platform::Exception("Failed to Read Index " + std::to_string(N));
  ThisIndex->SetCurrentIndexRecord(Record);
  ThisIndex->SetDiskRecord(Record);
}

// Writes ThisIndex's record back unlocked, only while the file still carries this
// database's id in it; False (nothing written) when the lock was taken away meanwhile.
bool TKVMultiUserDBObjectFile::UnlockOwnRecord(TKVIndexObject* ThisIndex) {
  if (BulkUpdateInProgress()) {
    ThisIndex->KillLock();
    return true;
  }
  try {
    std::optional<Platform::TPolledRangeLock> Range;
    TakeRecordRange(FPrimeIndex.File(), static_cast<std::int64_t>(ThisIndex->index()) * RObjRefSize,
                    Range);
    return UnlockOwnHeld(ThisIndex, true);
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("LockUnlockIndex::" + E.Message());
  }
}

bool TKVMultiUserDBObjectFile::UnlockOwnHeld(TKVIndexObject* ThisIndex, bool CheckId) {
  const std::int32_t N = ThisIndex->index();
  if (CheckId && FPrimeIndex.ReadRecordAt(N).LockID != FRegisterLock.ProcessLockId()) return false;
  RObjRef Record = ThisIndex->CurrentIndexRecord();
  Record.LockID = 0;
  ThisIndex->SetLockId(0);
  if (!FPrimeIndex.WriteRecordAt(N, Record)) {
    throw Platform::Exception("Why oh Why Lock Failed to Write index::" +
                              WindowsErrorString(0).ToStdString());
  }
  ThisIndex->SetDiskRecord(Record);
  return true;
}

// Unlocks every prime-index record this database holds.
void TKVMultiUserDBObjectFile::ReleaseAllLocks() {
  if (FRegisterLock.ProcessLockId() == 0 || !FPrimeIndex.ListIfMade()) return;
  for (const auto& Index : *FPrimeIndex.ListIfMade()) {
    if (Index && Index->index() != 0 && Index->LockID() == FRegisterLock.ProcessLockId()) {
      LockUnlockIndex(Index.get(), false, FRegisterLock.ProcessLockId());
    }
  }
}

}  // namespace Sharevault
