// The executor's handlers of the register list and the prime index: "Bit", "Sit", "Blt",
// "Lrt", "Rot" and "Got".
//
// The register lock a remote session takes ("Lrt" with "L", or "LE" for a bulk update) is
// held for that session alone between its requests: the lock file stays open in
// FRemoteLockRegStream (or the bulk update's stream) with the session as FRemoteLockOwner.
// Another session's request that needs the lock is refused as contention; its "Lrt N" reads
// the list the holder keeps current; its "Sit" and "Blt" release nothing of the holder's.

#include <exception>
#include <memory>
#include <string>

#include "Platform/Exception.h"
#include "Platform/PlatformText.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TransactionTextParts.h"
#include "Wirepact/RemoteDb.h"

namespace Wirepact {

namespace {

AnsiString RegisterListText(const Tallyrack::TKVStringPtrList& List) {
  Platform::TMemoryStream S;
  Sharevault::TKVMultiUserDBObjectFile::NonObjStgListToStm(List, S);
  return Sharevault::StreamAsString(&S);
}

bool Listed(const Tallyrack::TKVStringPtrList& List, const Platform::UnicodeString& Name) {
  for (int I = 0; I < List.Count(); ++I)
    if (List.Get(I) == Name) return true;
  return false;
}

std::string FailureText(const std::exception& E) {
  const std::string Text = E.what();
  return Text.empty() ? std::string("Unknown failure") : Text;
}

}  // namespace

void TRemoteDb::ReplyError(TTransactionData& ATxnObj, const std::string& AText) {
  ATxnObj.SetError(AnsiString(" Txn=") + ATxnObj.Key() + "::" + AnsiString(AText));
}

void TRemoteDb::ProcessGetTotalObjects(TTransactionData& ATxnObj) {
  // Counted from the prime index as it is on file: objects other processes stored count too.
  if (!BulkUpdateInProgress()) BuildIndexRefList();
  ATxnObj.ResponseData = Sharevault::TxnDecimal(TotalObjectsInDb());
  ATxnObj.SetEvent();
}

void TRemoteDb::ProcessBuildIndexTxn(TTransactionData& ATxnObj) {
  try {
    const std::int32_t Highest = Sharevault::TxnDecimalOr(ATxnObj.TrnData, -1);
    const auto Count = [this] { return std::int64_t{GetListofIndexObjects().Count()}; };
    // The list is brought up to the prime index as it is on file, whatever the client knows:
    // objects other processes stored since this database object last looked are counted.
    if (!BulkUpdateInProgress()) BuildIndexRefList();
    // Below 0 (also a number that does not read) there is no entry to bring the list up to.
    if (Highest >= 0 && Count() != std::int64_t{Highest} + 1) RecoverIndexObject(Highest);
    ATxnObj.ResponseData = Sharevault::TxnDecimal(Count() - 1);
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    ReplyError(ATxnObj, FailureText(E));
  }
}

void TRemoteDb::ProcessPutIndexFileTxn(TTransactionData& ATxnObj) {
  FindDroppedControlObject();
  try {
    Platform::TObject* Holder = LockHolder();
    if (Holder != nullptr && Holder != ATxnObj.Caller())
      throw Platform::Exception("Register Lock held by another session");
    if (FRegisterLock.SessionBased()) {
      ReleaseHeldLocks();
    } else {
      // The bulk update's end gives up the holding recorded for its holder, whichever session
      // is the lock-id object now.
      if (Holder != nullptr) SetLockIdObject(Holder);
      RemoteWriteIndexFile();
      LockHolder();
    }
    ATxnObj.ResponseData = AnsiString();
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    ReplyError(ATxnObj, FailureText(E));
  }
}

void TRemoteDb::ProcessBuildNewLockFileTxn(TTransactionData& ATxnObj) {
  FindDroppedControlObject();
  Platform::TObject* Caller = ATxnObj.Caller();
  std::string Failure;
  try {
    Tallyrack::TKVStringPtrList Client;
    Platform::TMemoryStream S;
    Sharevault::StringAsStrm(ATxnObj.TrnData, &S);
    StmToNonObjStgList(Client, S);
    if (Client.Count() > RegisterList()->Count() && !FRemoteLockRegStream &&
        !BulkUpdateInProgress()) {
      // Another database object on the same files may have listed classes since this one
      // read the list: the client's is held against the lock file's as it is now.
      std::unique_ptr<Platform::TStream> Stream;
      LoadRegisterList(Stream, false);
    }
    Tallyrack::TKVStringPtrList& Own = *RegisterList();
    if (Client.Count() > Own.Count()) {
      // Only a list that extends the server's: any other would give the classes of stored
      // objects other register indexes.
      for (int I = 0; I < Own.Count(); ++I)
        if (Client.Get(I) != Own.Get(I)) throw Platform::Exception("Register Lists Differ");
      if (!FRemoteLockRegStream || FRemoteLockOwner != Caller)
        throw Platform::Exception("Register Lock not Held");
      for (int I = Own.Count(); I < Client.Count(); ++I) Own.Add(Client.Get(I));
      GiveUpRemoteLock();
    }
  } catch (const std::exception& E) {
    Failure = FailureText(E);
  }
  Platform::TObject* Holder = LockHolder();
  if (Holder == nullptr || Holder == Caller) TimerEventCheckReleaseLocks(true);
  if (!Failure.empty()) {
    ReplyError(ATxnObj, Failure);
    return;
  }
  ATxnObj.ResponseData = AnsiString();
  ATxnObj.SetEvent();
}

bool TRemoteDb::ProcessGetRegObjTxnCanLock(TTransactionData& ATxnObj) {
  FindDroppedControlObject();
  const std::string_view Request = ATxnObj.TrnData.View();
  const bool Lock = !Request.empty() && Request[0] == 'L';
  const bool Bulk = Lock && Request.size() > 1 && Request[1] == 'E';
  Platform::TObject* Caller = ATxnObj.Caller();
  Platform::TObject* Holder = LockHolder();
  const bool OthersHold = Holder != nullptr && Holder != Caller;
  try {
    // Another session's hold is contention for a lock; a read takes the list as it stands.
    if (OthersHold && Lock) return false;
    if (!OthersHold && !BulkUpdateInProgress()) {
      GiveUpRemoteLock();
      if (Lock) SetLockIdObject(Caller);
      if (Bulk) {
        // This object serves other sessions too, and the records it read for them may be
        // older than the file (an object numbered then and saved since). The bulk update
        // reads no record again: they are all read afresh before it starts.
        ResetDb();
        if (StartBulkUpDate()) FRemoteLockOwner = Caller;
      } else {
        std::unique_ptr<Platform::TStream> Stream;
        LoadRegisterList(Stream, Lock);
        if (Lock && Stream) TakeRemoteLock(std::move(Stream), Caller);
      }
    }
    // A lock asked for and not had is no answer at all: the host refuses at once, and the
    // client never takes a list it read without the lock for one it may write.
    if (Lock && LockHolder() != Caller) return false;
    if (Lock) StartWatchTimerEvent(Bulk);
  } catch (const std::exception& E) {
    LogAMessage(AnsiString("ProcessGetRegObjTxnCanLock::") + AnsiString(FailureText(E)));
    return false;
  }
  try {
    ATxnObj.ResponseData = RegisterListText(*RegisterList());
    if (!OthersHold)
      SetLockIdObject(Lock ? Caller : (LockHolder() ? FRegisterLock.LockIdObject() : nullptr));
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    ReplyError(ATxnObj, FailureText(E));
  }
  return LockHolder() == Caller && Caller != nullptr;
}

void TRemoteDb::ProcessRegisterNewObjectTxn(TTransactionData& ATxnObj) {
  FindDroppedControlObject();
  Platform::TObject* Caller = ATxnObj.Caller();
  // Class names are byte text: one code unit per byte, so that the lock file and the reply
  // hold exactly the bytes the client sent.
  const Platform::UnicodeString Name = ATxnObj.TrnData;
  std::string Failure;
  try {
    if (!Listed(*RegisterList(), Name)) {
      Platform::TObject* Holder = LockHolder();
      if (Holder != nullptr && Holder != Caller)
        throw Platform::Exception("Register Lock held by another session");
      if (BulkUpdateInProgress()) {
        // The session's bulk update writes the list at its end.
        RegisterList()->Add(Name);
      } else {
        if (!FRemoteLockRegStream) {
          SetLockIdObject(Caller);
          std::unique_ptr<Platform::TStream> Stream;
          LoadRegisterList(Stream, true);
          if (!Stream) throw Platform::Exception("Lock Failed");
          TakeRemoteLock(std::move(Stream), Caller);
        }
        if (!Listed(*RegisterList(), Name)) RegisterList()->Add(Name);
      }
    }
    ATxnObj.ResponseData = RegisterListText(*RegisterList());
  } catch (const std::exception& E) {
    Failure = FailureText(E);
  }
  // The list goes to the lock file and the lock is given up, also after a failure.
  if (FRemoteLockRegStream && FRemoteLockOwner == Caller) GiveUpRemoteLock();
  if (!Failure.empty()) {
    ReplyError(ATxnObj, Failure);
    return;
  }
  ATxnObj.SetEvent();
}

}  // namespace Wirepact
