// The transaction texts of a remote database's records, and how their replies are applied.
//
//   "Lut"  body: the serial form (32 bytes, TKVIndexObject.h) of the client's index object,
//          whose offset 28 carries the client's process lock id, then
//            offset 32  the lock character: 'L' lock, 'N' unlock, 'Q' query
//            offset 33  the client's process lock id, decimal ("0" for the still-current
//                       query, which the server answers "V" when the record is unchanged)
//            then       optionally "FRC" + seconds, decimal: a forced release
//          reply to a query: one character, "N", "O", "L" or "V"; to the others: the server's
//          serial form, then the object's stream packed behind it (size field and bytes)
//   "Pot"  body: the serial form (32 bytes) of the client's index object
//          reply: the server's serial form, then, when the record has data, the packaged
//          stream: size field (4 bytes, low byte first), the object's stored bytes
//   "Put"  body: the serial form, then the packaged stream (size field 0 and no bytes for an
//          empty stream), then a remote client's packed supplementary-index keys; a new object
//          carries object number 0 and gets its number from the server
//          reply: the server's serial form after the write
//   "Dot"  body: the serial form, then the client's process lock id, decimal
//          reply: empty, or the server's refusal
//
// A lock succeeded when the record the server answers carries the lock id asked for; an
// unlock when it no longer does.
//
// A new object's index object is blank (number 0) until a "Put" reply numbers it: the number
// must be one the client's index list does not hold yet, and no more than ServerNumberReach past
// its highest; the list is padded with index objects for the numbers other clients took
// meanwhile and then takes over the index object, so that every entry's position is its number.

#include "Sharevault/TDbRemoteRecords.h"

#include <memory>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/TDbPrimeIndex.h"
#include "Sharevault/TDbSupIndexSet.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TKVSupIndexRef.h"
#include "Sharevault/TransactionCodes.h"
#include "Sharevault/TransactionTextParts.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

AnsiString StreamBytes(Platform::TMemoryStream& Strm) {
  if (Strm.Size() <= 0) return {};
  return AnsiString(std::string_view(reinterpret_cast<const char*>(Strm.Memory()),
                                     static_cast<std::size_t>(Strm.Size())));
}

}  // namespace

AnsiString TDbRemoteRecords::LockText(const TKVIndexObject& ThisIndex, bool Lock,
                                      std::uint32_t LockId, std::int32_t ASeconds) {
  AnsiString Text = cLockUnlockIndexTransaction() + ThisIndex.Serialized() + (Lock ? "L" : "N") +
                    TxnDecimal(LockId);
  if (ASeconds > 0) Text += "FRC" + TxnDecimal(ASeconds);
  return Text;
}

AnsiString TDbRemoteRecords::PopText(const TKVIndexObject& ThisIndex) {
  return cPopStmTransaction() + ThisIndex.Serialized();
}

AnsiString TDbRemoteRecords::PutText(Platform::TMemoryStream& Strm,
                                     const TKVIndexObject& ThisIndex) {
  return cPutStmTransaction() + ThisIndex.Serialized() + ThisIndex.PackageStrm(StreamBytes(Strm));
}

AnsiString TDbRemoteRecords::DeleteText(const TKVIndexObject& ThisIndex, std::uint32_t LockId) {
  return cDeleteIndexObjTransaction() + ThisIndex.Serialized() + TxnDecimal(LockId);
}

void TDbRemoteRecords::StreamFromReply(const AnsiString& Reply, TKVIndexObject& ThisIndex,
                                       Platform::TMemoryStream& Strm) {
  try {
    const AnsiString Stream = ThisIndex.ExtractSerialData(Reply);
    if (Stream.IsEmpty()) return;
    Strm.Clear();
    Strm.WriteBuffer(Stream.Pointer(), Stream.Length());
    Strm.SetPosition(0);
  } catch (const Platform::Exception& E) {
    Strm.Clear();
    throw Platform::Exception("Transaction Failed::" + E.Message());
  }
}

void TDbRemoteRecords::GrowTo(const AnsiString& Reply) const {
  if (!FRoad.PrimeIndex->ListIfMade()) return;
  const std::int32_t Highest = TxnDecimalOr(Reply, -1);
  TIndexObjectList& List = *FRoad.PrimeIndex->ListIfMade();
  CheckServerNumberReach(Highest, "LoadIndexList::");
  if (Highest >= 0) List.ExtendTo(Highest + 1);
}

void TDbRemoteRecords::CheckServerNumberReach(std::int32_t Number, const char* Prefix) const {
  const std::int64_t Count =
      FRoad.PrimeIndex->ListIfMade() ? FRoad.PrimeIndex->ListIfMade()->Count() : 0;
  if (static_cast<std::int64_t>(Number) - (Count - 1) > ServerNumberReach) {
    throw EInvalidPersistentFileAction(std::string(Prefix) + "Server Number Out Of Reach::" +
                                       std::to_string(Number) + "::" + std::to_string(Count));
  }
}

bool TDbRemoteRecords::ReadLock(const TKVIndexObject& ThisIndex, bool AskingForSelf) const {
  const AnsiString Reply = FRoad.Dispatch(cLockUnlockIndexTransaction() + ThisIndex.Serialized() +
                                          "Q" + TxnDecimal(FRoad.ProcessLockId));
  return Reply == (AskingForSelf ? "L" : "O");
}

bool TDbRemoteRecords::StillCurrent(const TKVIndexObject& ThisIndex) const {
  const AnsiString Reply =
      FRoad.Dispatch(cLockUnlockIndexTransaction() + ThisIndex.Serialized() + "Q0");
  return Reply == "V";
}

bool TDbRemoteRecords::LockUnlock(TKVIndexObject& ThisIndex, bool Lock, std::uint32_t Id) const {
  try {
    ThisIndex.ExtractSerialData(FRoad.Dispatch(LockText(ThisIndex, Lock, FRoad.ProcessLockId, 0)));
    return Lock ? ThisIndex.LockID() == Id : ThisIndex.LockID() != Id;
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("Remote LockUnlockIndex::" + E.Message());
  }
}

void TDbRemoteRecords::ForceRelease(TKVIndexObject& ThisIndex, std::int32_t ASeconds) const {
  // The server waits and forces on its side; its record comes back.
  ThisIndex.ExtractSerialData(
      FRoad.Dispatch(LockText(ThisIndex, false, FRoad.ProcessLockId, ASeconds)));
}

void TDbRemoteRecords::Pop(Platform::TMemoryStream& Strm, TKVIndexObject& ThisIndex) const {
  AnsiString Reply;
  try {
    Reply = FRoad.Dispatch(PopText(ThisIndex));
  } catch (const Platform::Exception& E) {
    Strm.Clear();
    throw Platform::Exception("Transaction Failed::" + E.Message());
  }
  StreamFromReply(Reply, ThisIndex, Strm);
}

void TDbRemoteRecords::AdoptServerNumber(TKVIndexObject& ThisIndex, const char* Prefix) const {
  TIndexObjectList& List = FRoad.PrimeIndex->List();
  const std::int32_t Number = ThisIndex.index();
  const std::int64_t Count = List.Count();
  if (Number < Count) {
    throw EInvalidPersistentFileAction(std::string(Prefix) + "RtnIdx<FObjRefIndexList::" +
                                       std::to_string(Number) + std::to_string(Count));
  }
  CheckServerNumberReach(Number, Prefix);
  // The new object owns its blank index object until now; from here on the list does.
  auto* Owner = dynamic_cast<TKVMultiUserDbBaseObj*>(ThisIndex.FBlankOwner);
  if (Owner == nullptr || Owner->FSaveAutoRefWhenNew.get() != &ThisIndex) {
    throw EInvalidPersistentFileAction("Why oh Why blank index object without its object");
  }
  List.ExtendTo(Number);
  List.Add(std::move(Owner->FSaveAutoRefWhenNew));
  ThisIndex.FBlankIndx = false;
  ThisIndex.FBlankOwner = nullptr;
}

void TDbRemoteRecords::ApplyPutReply(const AnsiString& Reply, TKVIndexObject& ThisIndex,
                                     const char* Prefix) const {
  if (!ThisIndex.BlankIndx()) {
    ThisIndex.ExtractSerialData(Reply);
    return;
  }
  // A blank index object takes the reply's number as it reads it: a reply that is refused
  // must leave it blank and unnumbered, or the next save would be read against that number.
  const RObjRef Before = ThisIndex.CurrentIndexRecord();
  try {
    ThisIndex.ExtractSerialData(Reply);
    AdoptServerNumber(ThisIndex, Prefix);
  } catch (...) {
    ThisIndex.FIndex = 0;
    ThisIndex.FCurrentIndexRecord = Before;
    throw;
  }
}

bool TDbRemoteRecords::Put(Platform::TMemoryStream& Strm, TKVIndexObject& ThisIndex) const {
  try {
    const AnsiString Reply = FRoad.Dispatch(PutText(Strm, ThisIndex));
    ApplyPutReply(Reply, ThisIndex, "");
  } catch (const Platform::Exception& E) {
    FRoad.Log(AnsiString(std::string_view("PutStream::" + E.Message())));
    return false;
  }
  // The server has filed the keys sent with the stream: the lists here follow suit. The save
  // is done whatever happens to them.
  if (auto* Obj = dynamic_cast<TKVMultiUserDbBaseObj*>(ThisIndex.GetObject())) {
    for (const std::unique_ptr<TKVSupIndexRef>& Index : FRoad.SupIndexes->Slots()) {
      if (!Index) continue;
      try {
        Index->LocalUpdateIndex(Obj);
      } catch (const std::exception& E) {
        FRoad.Log("LocalUpdateIndex::" + Index->IndexExtention() + "::" + AnsiString(E.what()));
      }
    }
  }
  return true;
}

void TDbRemoteRecords::PreAllocate(TKVIndexObject& ThisIndex) const {
  if (!ThisIndex.BlankIndx()) return;
  Platform::TMemoryStream Empty;
  ApplyPutReply(FRoad.Dispatch(PutText(Empty, ThisIndex)), ThisIndex, "PreAllocateIndex :: ");
}

void TDbRemoteRecords::Delete(const TKVIndexObject& ThisIndex) const {
  try {
    const AnsiString Reply = FRoad.Dispatch(DeleteText(ThisIndex, FRoad.ProcessLockId));
    if (!Reply.IsEmpty()) {
      throw Platform::Exception("Delete Transaction Error::" + Reply.ToStdString());
    }
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("DeleteObject Error::" + E.Message());
  }
}

}  // namespace Sharevault
