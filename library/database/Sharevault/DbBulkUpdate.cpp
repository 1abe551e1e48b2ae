// The bulk update: one holding of the register lock for a whole run of changes.
//
// Between StartBulkUpDate and EndBulkUpDate this database object keeps the lock file open
// exclusively (FRegisterLock.BulkLockStream()), and the control object records it as holder for
// 1800 seconds. Meanwhile:
//  - new object numbers are handed out from the index list alone; their records reach the
//    prime index only at the end;
//  - every block is appended (free blocks are not reused) and new classes are added to the
//    register list without taking the lock again;
//  - record locks are not taken: LockUnlockIndex answers True without touching the file and
//    drops any lock id from the record in memory, and prime-index records are not read again;
//  - supplementary indexes are not rewritten at each save; they are written once at the end;
//  - a block an object moves out of (or a deleted object's) is freed only at the end, once its
//    record is written: a process killed before then leaves the old record pointing at a
//    block still its own (WriteBulkChanges).
// Other processes are expected to stay away, but they may still save in place and lock records
// they had read before. The end therefore writes back only the records this object appended or
// changed, each under its range lock and only while the file still holds what this object last
// read of it, so another process's later lock or save stays (WriteIndexFile).
//
// The end also resets the database (ResetDb): the index list, and with it every cached object,
// is freed and built again. Pointers to objects read before EndBulkUpDate dangle afterwards.

#include "Platform/Exception.h"
#include "Platform/RangeLockPoll.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/DbNames.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

namespace {

// A bulk update holds the whole database for up to half an hour.
constexpr std::int32_t BulkLockSeconds = 1800;

}  // namespace

// Keeps the register lock for a run of changes: appends and new classes need not take it,
// free blocks are not reused and prime-index records are not re-read until the end.
// A start while one is in progress changes nothing; both answer True (a start False when
// the lock could not be had). EndBulkUpDate resets the database (ResetDb): every cached
// object read before it is freed, and pointers to them dangle.
bool TKVMultiUserDBObjectFile::StartBulkUpDate() {
  CheckUsedWhereOpened();
  if (FPrimeIndex.ListIfMade()) {
    try {
      PreResetDb();
    } catch (...) {
      // A descendant's preparation must not stop the bulk update.
    }
  }
  if (BulkUpdateInProgress()) return true;
  // Set before the lock is asked for: a remote database's request says it starts a bulk.
  FRegisterLock.SetBulkAsked(true);
  // A lock file that went while the database was open is put back by the take, which then
  // holds it: no bulk update runs without the register lock.
  LoadRegisterList(FRegisterLock.BulkLockStream(), true, BulkLockSeconds);
  if (!BulkUpdateInProgress() && !FRemoteFile && !DbFileExists(FFileObjectLockName)) {
    if (!FPrimeIndex.Rebuilding()) {
      LogAMessage("Database LockFile " + FFileObjectLockName + " is missing");
      return false;
    }
    // The rebuild of a prime index whose lock file is gone too: the rebuild puts the lock
    // file back from the control object it finds among the blocks and holds it from then on
    // (RecoverRegisterListFromMainFile); until then a memory stream stands for it, so that
    // holding a stream keeps meaning holding the lock.
    FRegisterLock.BulkLockStream() = std::make_unique<Platform::TMemoryStream>();
    FRegisterLock.SetHeld(true);
  }
  if (!BulkUpdateInProgress()) return false;
  // Numbers are handed out from the list without looking at the file during the bulk
  // update: it must hold every record other processes appended before the lock was taken
  // (a remote database asks its server for them).
  if (FRemoteFile) {
    BuildIndexRefList();
  } else {
    ReadInAnIndexFile();
  }
  FRegisterLock.SetBulkFirstNewIndex(GetListofIndexObjects().Count());
  // Every index reads its file once now; until the end its list changes in memory only.
  UpdateIndexFiles(nullptr);
  return true;
}

void TKVMultiUserDBObjectFile::ReleaseBulkLeftBlocks() {
  const std::vector<TDbRegisterLock::TBulkLeftBlock> Left = FRegisterLock.TakeBulkLeftBlocks();
  if (!FPrimeIndex.IsOpen()) return;
  for (const TDbRegisterLock::TBulkLeftBlock& Block : Left) {
    try {
      Platform::TPolledRangeLock Read(
          FPrimeIndex.File()->Handle(), static_cast<std::uint64_t>(Block.ObjectNo) * RObjRefSize,
          RObjRefSize, Platform::TRangeLockKind::Shared, EngineConfig().LockPoll);
      // A record the end could not write (another process changed it meanwhile) may still
      // name the old block: it stays, and at worst the new one is left to a rebuild.
      if (!Read.Locked() || FPrimeIndex.ReadRecordAt(Block.ObjectNo).FileOffset == Block.Offset)
        continue;
      ReleaseBlockAt(Block.Offset, Block.Size, Block.ObjectNo);
    } catch (const Platform::Exception& E) {
      LogAMessage("EndBulkUpDate::" + AnsiString(E.Message()));
    }
  }
}

bool TKVMultiUserDBObjectFile::EndBulkUpDate() {
  CheckUsedWhereOpened();
  if (!BulkUpdateInProgress()) return true;
  // Supplementary indexes held back during the bulk update are written here, before the
  // prime index, while the lock is still held.
  const AnsiString Refused = WriteSupplementaryIndexs();
  bool Written = true;
  const bool HeldIndex = FPrimeIndex.IsOpen();
  try {
    WriteIndexFile();
  } catch (const Platform::Exception& E) {
    // The records of the objects saved here did not all reach the prime index (a full
    // disk). Their blocks did: the prime index is set aside, still under the lock, and the
    // next opening rebuilds it from the blocks. Only the prime index this object wrote into
    // is set aside, never one another process made meanwhile. This object is closed for
    // that rebuild.
    Written = false;
    LogAMessage("EndBulkUpDate::" + AnsiString(E.Message()));
    if (!FRemoteFile) {
      FPrimeIndex.CloseFile();
      if (HeldIndex) {
        const AnsiString Aside = SetPrimeIndexAside();
        LogAMessage("Index File " + FPrimeIndex.FileName() +
                    (Aside.IsEmpty() ? AnsiString(" Set Aside Failed") : " Set Aside as " + Aside));
      }
      FPrimeIndex.SetClosedForRebuild(true);
    }
  }
  // Only blocks no record names any more are freed.
  ReleaseBulkLeftBlocks();
  BuildNewLockFile(FRegisterLock.BulkLockStream());
  BulkUpdateInProgress();
  if (Written) ResetDb();
  // Keys an index file could not take, and objects whose records could not be written, reach
  // the caller once the bulk update has ended.
  AnsiString NotStored;
  std::swap(NotStored, FBulkNotStored);
  if (!NotStored.IsEmpty())
    LogDbError(NotStored + Refused);
  else if (!Refused.IsEmpty())
    LogDbError(Refused);
  return Written;
}

}  // namespace Sharevault
