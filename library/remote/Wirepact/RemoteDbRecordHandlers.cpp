// The executor's handlers of records: "Lut", "Pot", "Put" and "Dot", and the record as it lies
// in the prime index file for the "Lut" query. The work itself is the engine's server side
// (DbRemoteServerRecords.cpp); here a session's lock id is bound to it, the force is capped
// and logged, and numbers past the list wait for the session's register lock.

#include <exception>
#include <string>

#include "Platform/Exception.h"
#include "Sharevault/TKVIndexObject.h"
#include "Wirepact/RemoteDb.h"

namespace Wirepact {

namespace {

// The longest wait a client's forced release may ask of the server.
constexpr std::int32_t MostForceSeconds = 60;

// The put and delete handlers prefix this with "O::" and the lock handler with its state letter,
// so a client reads "O::Lock Id held by another session" from all three.
const char* const LockIdTaken = "Lock Id held by another session";

// Keeps an error reply from going out without a reason when the exception carries no text.
std::string What(const std::exception& E) {
  const std::string Text = E.what();
  return Text.empty() ? std::string("Unknown failure") : Text;
}

}  // namespace

// Reads the record from the prime index file itself, not from the fields of AIndex, which supplies
// only the number. A null AIndex yields a default record; a closed file, a failed seek or a short
// read all raise the same text naming the object number.
Sharevault::RObjRef TRemoteDb::LatestIndexRecord(Sharevault::TKVIndexObject* AIndex) {
  Sharevault::RObjRef Result;
  if (AIndex == nullptr) return Result;
  const std::int32_t Number = AIndex->index();
  const std::string Failure = "Failed to Read LatestIndex " + std::to_string(Number);
  if (!FPrimeIndex.IsOpen()) throw Platform::Exception(Failure);
  std::uint8_t Bytes[Sharevault::RObjRefSize] = {};
  // Records lie end to end, so number 3 starts at three record sizes. The number is widened first
  // because a 32-bit product could overflow in a large index.
  const std::int64_t At = std::int64_t{Number} * Sharevault::RObjRefSize;
  try {
    if (FPrimeIndex.File()->Seek(At, Platform::soBeginning) != At)
      throw Platform::Exception(Failure);
    if (FPrimeIndex.File()->Read(Bytes, Sharevault::RObjRefSize) != Sharevault::RObjRefSize)
      throw Platform::Exception(Failure);
  } catch (const Platform::Exception&) {
    // Replaces whatever the file layer reported, so callers see one text for each object number.
    throw Platform::Exception(Failure);
  }
  return Sharevault::DecodeRObjRef(Bytes);
}

// Applies only while a bulk update runs and the caller is not its holder. The write is then
// refused if the file shows the object locked under an id other than the one in the body; an
// unlocked object or the caller's own lock passes.
void TRemoteDb::RefuseLockedDuringOthersBulk(const AnsiString& ABody, Platform::TObject* ACaller) {
  if (!BulkUpdateInProgress() || (ACaller != nullptr && LockHolder() == ACaller)) return;
  const std::int32_t Number = Sharevault::TKVIndexObject::IndexFromSerial(ABody);
  // Only numbers already in the list have a record to check: with a count of 5, 1 to 4 are looked
  // up, while 0 and 5 return without a refusal.
  if (Number <= 0 || Number >= GetListofIndexObjects().Count()) return;
  const std::uint32_t Holder = LatestIndexRecord(RecoverIndexObject(Number)).LockID;
  if (Holder != 0 && Holder != SerialLockId(ABody))
    throw Platform::Exception("Attempt to Write Object Locked by other User");
}

void TRemoteDb::ProcessLockUnlockIndexTxn(TTransactionData& ATxnObj) {
  // This letter opens the error reply, so a failure before anything changes it is answered as
  // "Z::" and the reason.
  char State = 'Z';
  try {
    const AnsiString& Body = ATxnObj.TrnData;
    if (Body.Length() >= Sharevault::SerialFormSize &&
        !BindSessionLockId(ATxnObj.Caller(), SerialLockId(Body))) {
      // Must be set before the throw, since the catch block builds the reply from it.
      State = 'O';
      throw Platform::Exception(LockIdTaken);
    }
    // A forced release takes another client's lock away: the log names both.
    if (Body.Length() > Sharevault::SerialFormSize &&
        Sharevault::TKVIndexObject::IndexLockTimeOutFromSerial(Body) > 0) {
      const std::int32_t Number = Sharevault::TKVIndexObject::IndexFromSerial(Body);
      if (Sharevault::TKVIndexObject* Index = RecoverIndexObject(Number)) {
        UpdateIndexRecord(Index);
        const std::uint32_t Holder = Index->LockID();
        const std::uint32_t Asking = SerialLockId(Body);
        // A free object, or one already held under the asking id, takes nothing from another
        // client and is not logged.
        if (Holder != 0 && Holder != Asking)
          LogAMessage(AnsiString("Forced lock release of object " + std::to_string(Number) +
                                 ": held by " + std::to_string(Holder) + ", asked by " +
                                 std::to_string(Asking)));
      }
    }
    Platform::TObject* Caller = ATxnObj.Caller();
    // The engine gets two callbacks: one reads the record afresh from the file, the other asks
    // what status this session was last shown for a number.
    ATxnObj.ResponseData = ServeLockUnlockIndex(
        Body, State, [this](Sharevault::TKVIndexObject* I) { return LatestIndexRecord(I); },
        MostForceSeconds,
        [this, Caller](std::int32_t Number) { return FSessions->StatusShown(Caller, Number); });
    // The offset is 0 because the record opens this answer, unlike a class walk's, where a 4-byte
    // position comes first.
    FSessions->NoteShown(Caller, ATxnObj.ResponseData.View(), 0);
    // Comes last in the try block, so a failure in any earlier step is answered by the error reply
    // alone.
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    ReplyError(ATxnObj, std::string(1, State) + "::" + What(E));
  }
}

void TRemoteDb::ProcessPopStmTxn(TTransactionData& ATxnObj) {
  // The object number must read: a request without one is the host's to answer.
  Sharevault::TKVIndexObject::IndexFromSerial(ATxnObj.TrnData);
  try {
    ATxnObj.ResponseData = ServePopStream(ATxnObj.TrnData);
    FSessions->NoteShown(ATxnObj.Caller(), ATxnObj.ResponseData.View(), 0);
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    ReplyError(ATxnObj, What(E));
  }
}

// Both reads of the body stand outside the try block, so an exception from either goes to the host
// instead of becoming an error reply here.
void TRemoteDb::ProcessPutStmTxn(TTransactionData& ATxnObj) {
  Sharevault::TKVIndexObject::IndexFromSerial(ATxnObj.TrnData);
  const std::uint32_t ClientId = SerialLockId(ATxnObj.TrnData);
  try {
    Platform::TObject* Caller = ATxnObj.Caller();
    if (!BindSessionLockId(Caller, ClientId))
      throw Platform::Exception(std::string("O::") + LockIdTaken);
    // Has to precede ServePutStream, so that a refused write never reaches the engine.
    RefuseLockedDuringOthersBulk(ATxnObj.TrnData, Caller);
    // The null test matters: without it a request with no caller would match a lock holder that is
    // null too.
    const bool HoldsLock = Caller != nullptr && LockHolder() == Caller;
    ATxnObj.ResponseData = ServePutStream(ATxnObj.TrnData, HoldsLock);
    FSessions->NoteShown(Caller, ATxnObj.ResponseData.View(), 0);
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    ReplyError(ATxnObj, What(E));
  }
}

void TRemoteDb::ProcessDelObjTransaction(TTransactionData& ATxnObj) {
  try {
    if (ATxnObj.TrnData.Length() >= Sharevault::SerialFormSize &&
        !BindSessionLockId(ATxnObj.Caller(), SerialLockId(ATxnObj.TrnData)))
      throw Platform::Exception(std::string("O::") + LockIdTaken);
    if (ATxnObj.TrnData.Length() >= Sharevault::SerialFormSize)
      RefuseLockedDuringOthersBulk(ATxnObj.TrnData, ATxnObj.Caller());
    ServeDeleteObject(ATxnObj.TrnData);
    // Reached only once the engine has deleted the object; if that raises, the session's notes
    // stay as they were.
    FSessions->NoteUnlocked(ATxnObj.Caller(),
                            Sharevault::TKVIndexObject::IndexFromSerial(ATxnObj.TrnData));
    ATxnObj.ResponseData = AnsiString();
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    ReplyError(ATxnObj, What(E));
  }
}

}  // namespace Wirepact
