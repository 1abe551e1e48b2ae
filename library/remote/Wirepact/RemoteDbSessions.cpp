// The server database object's life around its clients' sessions: the handler table, the start
// and end of a session, the register lock a session holds between requests and its watch.

#include <exception>
#include <string>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Exception.h"
#include "Sharevault/EngineClasses.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TKVSupIndexRef.h"
#include "Sharevault/TRemDbControlObj.h"
#include "Wirepact/RemoteDb.h"

namespace Wirepact {

namespace {

// How long the lock watch lets a session keep the register lock: 10 seconds, or 20 minutes
// for a bulk update, counted from the request that took it.
constexpr double LockHoldDays = 10.0 / 86400.0;
constexpr double BulkLockHoldDays = 20.0 / 1440.0;

}  // namespace

TRemoteDb::TRemoteDb() : FHandlers(ExecutorHandlers()) {}

TRemoteDb::~TRemoteDb() {
  // The lock file goes before the database closes: the base's closing steps must not find the
  // register lock held for a session that no longer exists.
  FRemoteLockRegStream.reset();
  FRemoteLockOwner = nullptr;
}

const TRemoteDb::THandler& TRemoteDb::HandlerFor(TTransactionTypes AKind) const {
  return FHandlers[static_cast<std::size_t>(AKind)];
}

void TRemoteDb::SetHandler(TTransactionTypes AKind, THandler AHandler) {
  FHandlers[static_cast<std::size_t>(AKind)] = std::move(AHandler);
}

void TRemoteDb::NewSessionNoLocks(Platform::TObject* AControlObj) {
  ReleaseControlObjectHoldings(AControlObj);
  SetLockIdObject(AControlObj);
  FSessions->Start(AControlObj);
}

void TRemoteDb::ReleaseControlObjectHoldings(Platform::TObject* ASession) {
  FindDroppedControlObject();
  // The control object records the whole-database lock by the session's object number: a
  // holding of that number is cleared and stored for every process to see.
  auto* Session = dynamic_cast<Sharevault::TKVMultiUserDbBaseObj*>(ASession);
  if (Session != nullptr && DBRemControlObj() != nullptr) DBRemControlObj()->NewSession(Session);
}

std::vector<std::int32_t> TRemoteDb::ClearStaleSessions() {
  // A bound on the walk: a damaged class index must not keep the host from starting.
  constexpr std::size_t MostSessionObjects = 100000;
  std::vector<std::int32_t> Found;
  for (bool First = true; Found.size() < MostSessionObjects; First = false) {
    Sharevault::TKVMultiUserDbBaseObj* Session =
        NextPrevObjectByClass(Sharevault::TKVSessionObj::ClassRef(), false, false, First);
    if (Session == nullptr) break;
    NewSessionNoLocks(Session);
    Found.push_back(Session->index());
  }
  FRegisterLock.SetLockIdObject(nullptr);
  // An earlier run's sessions are over: none of them counts as open.
  FSessions->Clear();
  return Found;
}

bool TRemoteDb::BindSessionLockId(Platform::TObject* ASession, std::uint32_t ALockId) {
  return FSessions->BindLockId(ASession, ALockId);
}

bool TRemoteDb::HoldsFor(Platform::TObject* ASession) {
  if (ASession == nullptr) return false;
  if (LockHolder() == ASession) return true;
  for (int Ref = 0; Ref < Sharevault::IndexRefCount; ++Ref) {
    const Sharevault::TKVSupIndexRef* Index = SupIndex(static_cast<Sharevault::TIndexRef>(Ref));
    if (Index != nullptr && Index->RemoteHolder() == ASession) return true;
  }
  return false;
}

bool TRemoteDb::HoldsIndexFiles() const {
  for (int Ref = 0; Ref < Sharevault::IndexRefCount; ++Ref) {
    const Sharevault::TKVSupIndexRef* Index = SupIndex(static_cast<Sharevault::TIndexRef>(Ref));
    if (Index != nullptr && Index->RemoteHolder() != nullptr) return true;
  }
  return false;
}

void TRemoteDb::TakeRemoteLock(std::unique_ptr<Platform::TStream> ALockStream,
                               Platform::TObject* ASession) {
  FRemoteLockRegStream = std::move(ALockStream);
  FRemoteLockOwner = FRemoteLockRegStream ? ASession : nullptr;
}

void TRemoteDb::EndSession(Platform::TObject* ASession) {
  if (ASession == nullptr) return;
  try {
    if (LockHolder() == ASession) ReleaseHeldLocks();
    ReleaseSupIndexHolds(ASession);
    ReleaseControlObjectHoldings(ASession);
  } catch (const Platform::Exception& E) {
    LogAMessage(AnsiString("EndSession::") + AnsiString(E.Message()));
  }

  // A client that went away leaves its records locked with its id: nobody else could unlock
  // them but a forced release, so they are given up here. Only the records the replies showed
  // locked by the session are read, each on its own: a whole walk of the prime index would
  // keep every other session waiting, and stop at the first record another process holds.
  const TRemoteSessions::TLeftOver Left = FSessions->End(ASession);
  for (const std::int32_t Number : Left.LockedRecords) {
    try {
      Sharevault::TKVIndexObject* Index = RecoverIndexObject(Number);
      if (Index == nullptr) continue;
      UpdateIndexRecord(Index);
      for (const std::uint32_t Id : Left.LockIds)
        if (Index->LockID() == Id) LockUnlockIndex(Index, false, Id);
    } catch (const Platform::Exception& E) {
      LogAMessage(AnsiString("EndSession::" + std::to_string(Number) + "::") +
                  AnsiString(E.Message()));
    }
  }
  if (FRegisterLock.LockIdObject() == ASession) FRegisterLock.SetLockIdObject(nullptr);
}

void TRemoteDb::StartWatchTimerEvent(bool ABulk) {
  FLockTimeOut = Platform::Now() + (ABulk ? BulkLockHoldDays : LockHoldDays);
}

Platform::TObject* TRemoteDb::LockHolder() {
  if (!FRemoteLockRegStream && !BulkUpdateInProgress()) FRemoteLockOwner = nullptr;
  return FRemoteLockOwner;
}

void TRemoteDb::GiveUpRemoteLock() {
  if (!FRemoteLockRegStream) return;
  // The control object clears the holding of the lock-id object's number: the holder's.
  Platform::TObject* Saved = FRegisterLock.LockIdObject();
  if (FRemoteLockOwner != nullptr) FRegisterLock.SetLockIdObject(FRemoteLockOwner);
  try {
    BuildNewLockFile(FRemoteLockRegStream);
  } catch (const Platform::Exception& E) {
    LogAMessage(AnsiString("GiveUpRemoteLock::") + AnsiString(E.Message()));
  }
  // Closed whatever happened: the register lock must not outlive its session's request.
  FRemoteLockRegStream.reset();
  FRegisterLock.SetHeld(BulkUpdateInProgress());
  FRegisterLock.SetLockIdObject(Saved);
  FRemoteLockOwner = nullptr;
}

void TRemoteDb::ReleaseHeldLocks() {
  FindDroppedControlObject();
  LogAMessage("TimerEventCheckReleaseLocks Locks Released");
  if (FRemoteLockOwner != nullptr) FRegisterLock.SetLockIdObject(FRemoteLockOwner);
  if (DBRemControlObj() != nullptr) {
    try {
      DBRemControlObj()->ReleaseRegisterLock();
    } catch (const Platform::Exception& E) {
      LogAMessage(AnsiString("TimerEventCheckReleaseLocks Exception:") + AnsiString(E.Message()));
      // Its copy may hold a holding it could not store: it is dropped, and read afresh from
      // the data file at the next operation on the register lock.
      Sharevault::TRemDbControlObj* Dropped = FDBRemControlObj;
      FDBRemControlObj = nullptr;
      FControlObjectDropped = true;
      try {
        Sharevault::TKVIndexObject* Holder = Dropped->IndexObj();
        if (Holder != nullptr && Holder->GetObject() == Dropped) Holder->SetObject(nullptr);
      } catch (const std::exception& Failure) {
        LogAMessage(AnsiString("FDBRemControlObj.Free Exception:") + AnsiString(Failure.what()));
      }
    }
  }
  FRemoteLockRegStream.reset();
  FRegisterLock.BulkLockStream().reset();
  FRegisterLock.SetHeld(false);
  FRegisterLock.SetSessionBased(false);
  FRemoteLockOwner = nullptr;
  FRegisterLock.SetLockIdObject(nullptr);
  FLockTimeOut = 0;
}

void TRemoteDb::FindDroppedControlObject() {
  if (!FControlObjectDropped) return;
  try {
    FDBRemControlObj = dynamic_cast<Sharevault::TRemDbControlObj*>(
        FirstStoredOnFile(Sharevault::TRemDbControlObj::ClassRef(), true));
  } catch (const std::exception& E) {
    FDBRemControlObj = nullptr;
    LogAMessage(AnsiString("FindDroppedControlObject::") + AnsiString(E.what()));
  }
  if (FDBRemControlObj != nullptr) FControlObjectDropped = false;
}

void TRemoteDb::TimerEventCheckReleaseLocks(bool AForceRelease) {
  if (!AForceRelease && Platform::Now() < FLockTimeOut) return;
  if (!FRemoteLockRegStream && FRegisterLock.LockIdObject() == nullptr && !BulkUpdateInProgress())
    return;
  ReleaseHeldLocks();
}

void TRemoteDb::RecoverSessionBasedLocks(Platform::TObject* AControlObj) {
  FindDroppedControlObject();
  try {
    if (DBRemControlObj() == nullptr) {
      LogAMessage("No FDBRemControlObj");
      return;
    }
    if (dynamic_cast<Sharevault::TKVMultiUserDbBaseObj*>(AControlObj) == nullptr) {
      LogAMessage("No AControlObj");
      return;
    }
    SetLockIdObject(AControlObj);
    DBRemControlObj()->RecoverRegisterLocks(FRemoteLockRegStream);
    if (FRemoteLockRegStream) FRemoteLockOwner = AControlObj;
  } catch (const Platform::Exception& E) {
    LogAMessage(AnsiString("RecoverSessionBasedLocks::") + AnsiString(E.Message()));
  }
}

}  // namespace Wirepact
