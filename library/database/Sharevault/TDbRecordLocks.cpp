/*
 * Locks, unlocks and force-clears single prime index records by rewriting the whole record with
 * its LockID set or zeroed. LockUnlockHeld and UnlockOwnHeld take no range lock themselves: the
 * caller first gets one from TakeRange or HoldRange and keeps it until they return. ForceClear
 * takes its own for the length of the call. After a successful write the index object's disk
 * record is set to what went to the file.
 */
#include "Sharevault/TDbRecordLocks.h"

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/TDbPrimeIndex.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

void TDbRecordLocks::TakeRange(const TKVIndexObject& ThisIndex,
                               std::optional<Platform::TPolledRangeLock>& Range) const {
  Platform::TFileStream* IndexFile = FPrimeIndex.File();
  const std::int64_t P = static_cast<std::int64_t>(ThisIndex.index()) * RObjRefSize;
  if (IndexFile == nullptr)
    throw EInvalidPersistentFileAction("Unable to lock in LockUnlockIndex>::");
  // The hold is built in the caller's optional, so it outlasts this call. Record 3 covers bytes 72
  // to 95.
  Range.emplace(IndexFile->Handle(), static_cast<std::uint64_t>(P), RObjRefSize,
                Platform::TRangeLockKind::Exclusive, EngineConfig().LockPoll);
  if (!Range->Locked()) {
    throw EInvalidPersistentFileAction("Unable to lock in LockUnlockIndex>::" +
                                       WindowsErrorString(0).ToStdString());
  }
}

void TDbRecordLocks::HoldRange(const TKVIndexObject& ThisIndex,
                               std::optional<Platform::TPolledRangeLock>& Range) const {
  try {
    TakeRange(ThisIndex, Range);
  } catch (const Platform::Exception& E) {
    // The rethrow keeps the text but not the type: callers of HoldRange get a plain
    // Platform::Exception, not EInvalidPersistentFileAction.
    throw Platform::Exception("LockUnlockIndex::" + E.Message());
  }
}

bool TDbRecordLocks::LockUnlockHeld(TKVIndexObject& ThisIndex, bool Lock, std::uint32_t Id) const {
  const std::int32_t N = ThisIndex.index();
  const std::int64_t P = static_cast<std::int64_t>(N) * RObjRefSize;
  // EndOfFile is a remembered offset of the last byte, 71 for three records. Record 3 starts at
  // 72, so the end is read again in case another process has appended.
  if (P >= FPrimeIndex.EndOfFile()) FPrimeIndex.RefreshEndOfFile();
  const bool Exists = P < FPrimeIndex.EndOfFile();
  RObjRef OnDisk;
  if (Exists) {
    OnDisk = FPrimeIndex.ReadRecordAt(N);
    // An own id passes, so locking a record twice succeeds, but the second lock loads the record
    // from disk again and drops changes held only in memory.
    if (OnDisk.LockID != 0 && OnDisk.LockID != Id) return false;
  }
  if (!Lock && (!Exists || OnDisk.LockID == 0)) return true;  // nothing of ours to write
  if (Lock && !Exists) {
    // Records past the end belong to numbers not handed out yet: only the holder of the
    // register lock, which hands them out, may extend the file.
    if (!FHoldsRegisterLock()) return false;
    // With 72 bytes on file and N = 5, Fill starts at 72 / 24 = 3: records 3 and 4 are written as
    // zeros, then record 5 below.
    for (std::int32_t Fill = static_cast<std::int32_t>((FPrimeIndex.EndOfFile() + 1) / RObjRefSize);
         Fill < N; ++Fill) {
      if (!FPrimeIndex.WriteRecordAt(Fill, RObjRef{})) {
        throw Platform::Exception("Why oh Why Lock Failed to Write index::" +
                                  WindowsErrorString(0).ToStdString());
      }
    }
  }
  // A lock continues from the disk; an unlock writes back what the holder changed.
  if (Lock) ThisIndex.SetCurrentIndexRecord(OnDisk);
  RObjRef Record = ThisIndex.CurrentIndexRecord();
  Record.LockID = Lock ? Id : 0;
  ThisIndex.SetLockId(Record.LockID);
  if (!FPrimeIndex.WriteRecordAt(N, Record)) {
    throw Platform::Exception("Why oh Why Lock Failed to Write index::" +
                              WindowsErrorString(0).ToStdString());
  }
  ThisIndex.SetDiskRecord(Record);
  // Only a lock past the end has made the file longer.
  if (!Exists) FPrimeIndex.RefreshEndOfFile();
  return true;
}

bool TDbRecordLocks::UnlockOwnHeld(TKVIndexObject& ThisIndex, bool CheckId) const {
  const std::int32_t N = ThisIndex.index();
  if (CheckId && FPrimeIndex.ReadRecordAt(N).LockID != FOwnId) return false;
  // The record comes from memory, not from the file, so what the holder changed under the lock
  // reaches the file together with the unlock.
  RObjRef Record = ThisIndex.CurrentIndexRecord();
  Record.LockID = 0;
  ThisIndex.SetLockId(0);
  if (!FPrimeIndex.WriteRecordAt(N, Record)) {
    throw Platform::Exception("Why oh Why Lock Failed to Write index::" +
                              WindowsErrorString(0).ToStdString());
  }
  ThisIndex.SetDiskRecord(Record);
  return true;
}

void TDbRecordLocks::ForceClear(TKVIndexObject& ThisIndex,
                                const std::function<bool(const RObjRef&)>& BeforeClear) const {
  const std::int32_t N = ThisIndex.index();
  const std::int64_t P = static_cast<std::int64_t>(N) * RObjRefSize;
  // Read anew on each call, since writing a record past the real end would lengthen the file.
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
  // The decision rests on this read under the range, not on ThisIndex, whose copy may be older
  // than the file.
  RObjRef Record = FPrimeIndex.ReadRecordAt(N);
  if (Record.LockID == 0) {
    ThisIndex.SetCurrentIndexRecord(Record);
    return;  // released meanwhile: nothing to force
  }
  if (BeforeClear && !BeforeClear(Record)) {
    ThisIndex.SetCurrentIndexRecord(Record);
    return;
  }
  // The offset is kept: a record with offset 200, status 3 and lock id 777 ends with offset 200, a
  // new stamp, status 0 and no lock.
  Record.LastWrite = NewWriteStamp(Record.LastWrite);
  Record.Status = 0;
  Record.LockID = 0;
  if (!FPrimeIndex.WriteRecordAt(N, Record))
    throw Platform::Exception("Failed to Read Index " + std::to_string(N));
  ThisIndex.SetCurrentIndexRecord(Record);
  ThisIndex.SetDiskRecord(Record);
}

}  // namespace Sharevault
