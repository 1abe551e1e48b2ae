// The server's side of the record transactions: what an executor does on its own, local
// database for a client's "Lut", "Pot", "Put" and "Dot". The bodies are drawn in
// DbTxnIndex.cpp and DbTxnObjects.cpp; what a session may do (whose lock ids, which numbers
// past the list) is the executor's to decide before it calls these.

#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

// The record transactions of a client, performed here (DbRemoteServerRecords.cpp); each
// takes the request body (the code stripped) and answers the reply body, or raises.
//
// "Lut": State is set to the lock state the request met ("N" unlocked, "O" another's, "L"
// the client's own or this server's; the caller's value until the record is found), which an
// error reply carries. Latest reads the record as it lies in the file for a query (nullptr: the
// record as just re-read); a forced release waits at most MaxForceSeconds (negative: no cap).
// A status in the client's record other than the file's is set as a local process sets one
// (TKVIndexObject::SetObjStatus): against the status the client was last shown, which
// ShownStatus gives for an object number (none: never shown, so a status another set less
// than half a day ago stands). Without ShownStatus the client's status is set as seen. The
// engine's own values, 0xFFFE and 0xFFFF, are never set.
AnsiString TKVMultiUserDBObjectFile::ServeLockUnlockIndex(const AnsiString& Body, char& State,
                                                          const TLatestRecordReader& Latest,
                                                          std::int32_t MaxForceSeconds,
                                                          const TShownStatus& ShownStatus) {
  const std::int32_t Number = TKVIndexObject::IndexFromSerial(Body);
  char LockChar = '?';
  const std::uint32_t ClientId = TKVIndexObject::IndexLockIdFromSerial(Body, LockChar);
  std::int32_t Seconds = TKVIndexObject::IndexLockTimeOutFromSerial(Body);
  if (MaxForceSeconds >= 0 && Seconds > MaxForceSeconds) Seconds = MaxForceSeconds;
  const RObjRef Client = TKVIndexObject::IndexCurRecordFromSerial(Body);
  TKVIndexObject* Index = RecoverIndexObject(Number);
  if (Index == nullptr) throw Platform::Exception("ProcessUnlockIndexTxn::Index out of range");
  UpdateIndexRecord(Index);
  const std::uint32_t Holder = Index->LockID();
  char Action = LockChar;
  if (Holder == 0) {
    State = 'N';
  } else if (Holder != FRegisterLock.ProcessLockId()) {
    // Every client's lock is another id than the server's own.
    if (Seconds > 0) {
      State = LockChar;
      Action = Holder == ClientId ? 'L' : 'F';
    } else {
      State = 'O';
    }
  } else {
    State = 'L';
  }
  if (State == 'O' && Holder == ClientId) State = 'L';
  switch (Action) {
    case 'Q': {
      const RObjRef OnDisk = Latest ? Latest(Index) : Index->CurrentIndexRecord();
      if (State == 'N' && Client.LastWrite == OnDisk.LastWrite) return "V";
      return AnsiString(std::string_view(&State, 1));
    }
    case 'F':
      ForceLockReleaseIn(Index, Seconds);
      if (State == 'L' && ClientId != 0) LockUnlockIndex(Index, true, ClientId);
      break;
    case 'L':
      if (!LockUnlockIndex(Index, true, ClientId)) State = 'O';
      break;
    default:
      if (!LockUnlockIndex(Index, false, ClientId)) State = 'O';
      break;
  }
  // A new object's status and an emptied record's are the engine's own, which no client sets,
  // as no local process does: the record keeps the status it has, and the reply shows it.
  const bool Settable = Client.Status != NewObjectStatus && Client.Status != EmptyRecordStatus;
  if (Settable && Client.Status != Index->CurrentIndexRecord().Status) {
    if (ShownStatus) {
      // The change is judged against what the client saw, as a local process's against what
      // it read: a status it was never shown counts as one it has not seen.
      RObjRef Seen = Index->CurrentIndexRecord();
      const std::optional<std::uint16_t> Shown = ShownStatus(Number);
      Seen.Status = Shown ? *Shown : static_cast<std::uint16_t>(~Seen.Status);
      Index->SetCurrentIndexRecord(Seen);
    }
    // Refused, the record stays as the file has it and the reply shows the status that stands.
    if (!Index->SetObjStatus(Client.Status)) UpdateIndexRecord(Index);
  }
  return Index->Serialized() + Index->PackageStrm(PopRemoteStringAsStream(Index));
}

// "Pot": the serial form, with the packed stream unless the object was deleted.
AnsiString TKVMultiUserDBObjectFile::ServePopStream(const AnsiString& Body) {
  TKVIndexObject* Index = RecoverIndexObject(TKVIndexObject::IndexFromSerial(Body));
  if (Index == nullptr) throw Platform::Exception("ProcessPopStmTxn::Index out of range");
  UpdateIndexRecord(Index);
  const RObjRef& Record = Index->CurrentIndexRecord();
  // A deleted object travels as its serial form alone.
  if (Record.Status == EmptyRecordStatus && Record.FileOffset == 0 &&
      Index->CurrentAllocSize() == 0) {
    return Index->Serialized();
  }
  const AnsiString Carried = Index->ExtractPriorToPop(Body);
  if (!Carried.IsEmpty())
    throw Platform::Exception("ProcessPopStmTxn::Rtn=" + Carried.ToStdString());
  return Index->Serialized() + Index->PackageStrm(PopRemoteStringAsStream(Index));
}

// "Put": number 0 takes the next number; a number up to PutNumberReach past the objects
// that the list does not hold yet is made when MayExtendList (the client holds the register
// lock or runs a bulk update), else "ProcessPutStmTxn::Index out of range".
AnsiString TKVMultiUserDBObjectFile::ServePutStream(const AnsiString& Body, bool MayExtendList) {
  const std::int32_t Number = TKVIndexObject::IndexFromSerial(Body);
  const std::uint32_t ClientId = SerialLockId(Body);
  TIndexObjectList& List = GetListofIndexObjects();
  TKVIndexObject* Index = nullptr;
  if (Number == 0) {
    TKVMultiUserDbBaseObj Scratch(nullptr, nullptr);
    AllocateNewIndex(&Scratch);
    Index = Scratch.IndexObj();
    Scratch.SetIndexObj(nullptr);
    if (Index == nullptr || Index->index() + 1 != List.Count()) {
      throw EInvalidPersistentFileAction("Count <> IdxNo");
    }
  } else {
    // A number far past the objects would grow the prime index without bound.
    if (Number < 0 || Number > TotalObjectsInDb() + PutNumberReach) {
      throw Platform::Exception("ProcessPutStmTxn::Index out of range");
    }
    // Numbers a client handed out itself under its register lock become real here.
    if (MayExtendList) {
      List.ExtendTo(Number + 1);
    }
    Index = RecoverIndexObject(Number);
    if (Index == nullptr) throw Platform::Exception("ProcessPutStmTxn::Index out of range");
  }
  const AnsiString Stream = Index->ExtractSerialData(Body);
  PutRemoteStringAsStream(Stream, Index, ClientId);
  Index->SerialUpDateIndexes(Body);
  return Index->Serialized();
}

// "Dot": "Unable to delete " + number when the object cannot be deleted.
void TKVMultiUserDBObjectFile::ServeDeleteObject(const AnsiString& Body) {
  const std::int32_t Number = TKVIndexObject::IndexFromSerial(Body);
  if (RecoverIndexObject(Number) != nullptr && !DeleteObject(Number)) {
    throw Platform::Exception("Unable to delete " + std::to_string(Number));
  }
}

// The client's process lock id at offset 28 of a serial form; "IndexFromSerial" when short.
std::uint32_t TKVMultiUserDBObjectFile::SerialLockId(const AnsiString& Body) {
  if (Body.Length() < SerialFormSize) throw Platform::Exception("IndexFromSerial");
  std::uint32_t Value = 0;
  for (int I = 0; I < 4; ++I) {
    Value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(Body.View()[28 + I])) << (8 * I);
  }
  return Value;
}

}  // namespace Sharevault
