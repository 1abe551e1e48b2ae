// Transaction texts of object data: reading ("Pot"), writing ("Put") and deleting ("Dot").
//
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
// A new object's index object is blank (number 0) until a "Put" reply numbers it: the number
// must be one the client's index list does not hold yet, and no more than ServerNumberReach past
// its highest; the list is padded with index objects for the numbers other clients took
// meanwhile and then takes over the index object, so that every entry's position is its number.

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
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

AnsiString TKVMultiUserDBObjectFile::PopStmTransaction(const TKVIndexObject* ThisIndex) {
  return cPopStmTransaction() + ThisIndex->Serialized();
}

AnsiString TKVMultiUserDBObjectFile::PutStmTransaction(Platform::TMemoryStream& Strm,
                                                       const TKVIndexObject* ThisIndex) {
  return cPutStmTransaction() + ThisIndex->Serialized() + ThisIndex->PackageStrm(StreamBytes(Strm));
}

AnsiString TKVMultiUserDBObjectFile::DeleteIndexObjTransaction(const TKVIndexObject* ThisIndex) {
  return cDeleteIndexObjTransaction() + ThisIndex->Serialized() +
         TxnDecimal(FRegisterLock.ProcessLockId());
}

// Applies a "Pot" (or "Lut") reply to ThisIndex and writes the stream it carries into Strm;
// a reply of the serial form alone writes nothing. Any failure clears Strm and raises
// Platform::Exception "Transaction Failed::" + message.
void TKVMultiUserDBObjectFile::PopStreamFromResponse(const AnsiString& Reply,
                                                     TKVIndexObject* ThisIndex,
                                                     Platform::TMemoryStream& Strm) {
  try {
    const AnsiString Stream = ThisIndex->ExtractSerialData(Reply);
    if (Stream.IsEmpty()) return;
    Strm.Clear();
    Strm.WriteBuffer(Stream.Pointer(), Stream.Length());
    Strm.SetPosition(0);
  } catch (const Platform::Exception& E) {
    Strm.Clear();
    throw Platform::Exception("Transaction Failed::" + E.Message());
  }
}

void TKVMultiUserDBObjectFile::PopStreamRemote(Platform::TMemoryStream& Strm,
                                               TKVIndexObject* ThisIndex) {
  AnsiString Reply;
  try {
    Reply = DispatchTransaction(PopStmTransaction(ThisIndex));
  } catch (const Platform::Exception& E) {
    Strm.Clear();
    throw Platform::Exception("Transaction Failed::" + E.Message());
  }
  PopStreamFromResponse(Reply, ThisIndex, Strm);
}

// A blank index object took the number of a server's reply: the list is padded with index
// objects up to it and takes the index object over from its new object. Prefix heads the
// failure when the number is one the list already holds or one out of reach.
void TKVMultiUserDBObjectFile::AdoptServerNumber(TKVIndexObject* ThisIndex, const char* Prefix) {
  TIndexObjectList& List = GetListofIndexObjects();
  const std::int32_t Number = ThisIndex->index();
  const auto Count = static_cast<std::int64_t>(List.size());
  if (Number < Count) {
    throw EInvalidPersistentFileAction(std::string(Prefix) + "RtnIdx<FObjRefIndexList::" +
                                       std::to_string(Number) + std::to_string(Count));
  }
  CheckServerNumberReach(Number, Prefix);
  // The new object owns its blank index object until now; from here on the list does.
  auto* Owner = dynamic_cast<TKVMultiUserDbBaseObj*>(ThisIndex->FBlankOwner);
  if (Owner == nullptr || Owner->FSaveAutoRefWhenNew.get() != ThisIndex) {
    throw EInvalidPersistentFileAction("Why oh Why blank index object without its object");
  }
  while (static_cast<std::int64_t>(List.size()) < Number) {
    List.push_back(std::make_unique<TKVIndexObject>(static_cast<std::int32_t>(List.size()), this));
  }
  List.push_back(std::move(Owner->FSaveAutoRefWhenNew));
  ThisIndex->FBlankIndx = false;
  ThisIndex->FBlankOwner = nullptr;
}

// Applies a "Put" reply; a blank index object that a refused reply numbered is left blank.
void TKVMultiUserDBObjectFile::ApplyPutReply(const AnsiString& Reply, TKVIndexObject* ThisIndex,
                                             const char* Prefix) {
  if (!ThisIndex->BlankIndx()) {
    ThisIndex->ExtractSerialData(Reply);
    return;
  }
  // A blank index object takes the reply's number as it reads it: a reply that is refused
  // must leave it blank and unnumbered, or the next save would be read against that number.
  const RObjRef Before = ThisIndex->CurrentIndexRecord();
  try {
    ThisIndex->ExtractSerialData(Reply);
    AdoptServerNumber(ThisIndex, Prefix);
  } catch (...) {
    ThisIndex->FIndex = 0;
    ThisIndex->FCurrentIndexRecord = Before;
    throw;
  }
}

bool TKVMultiUserDBObjectFile::PutStreamRemote(Platform::TMemoryStream& Strm,
                                               TKVIndexObject* ThisIndex) {
  try {
    const AnsiString Reply = DispatchTransaction(PutStmTransaction(Strm, ThisIndex));
    ApplyPutReply(Reply, ThisIndex, "");
  } catch (const Platform::Exception& E) {
    LogAMessage(AnsiString(std::string_view("PutStream::" + E.Message())));
    return false;
  }
  // The server has filed the keys sent with the stream: the lists here follow suit. The save
  // is done whatever happens to them.
  if (auto* Obj = dynamic_cast<TKVMultiUserDbBaseObj*>(ThisIndex->GetObject())) {
    for (const std::unique_ptr<TKVSupIndexRef>& Index : FSupIndexSet.Slots()) {
      if (!Index) continue;
      try {
        Index->LocalUpdateIndex(Obj);
      } catch (const std::exception& E) {
        LogAMessage("LocalUpdateIndex::" + Index->IndexExtention() + "::" + AnsiString(E.what()));
      }
    }
  }
  return true;
}

// A blank index object of a remote database gets its object number from the server now
// ("Put" without a stream) and joins the index list; nothing for any other.
void TKVMultiUserDBObjectFile::PreAllocateIndex(TKVIndexObject* ThisIndex) {
  if (ThisIndex == nullptr || !FRemoteFile || !ThisIndex->BlankIndx()) return;
  Platform::TMemoryStream Empty;
  ApplyPutReply(DispatchTransaction(PutStmTransaction(Empty, ThisIndex)), ThisIndex,
                "PreAllocateIndex :: ");
}

// Sends "Dot" for ThisIndex. Raises "DeleteObject Error::" + message; a reply that is not
// empty is the message "Delete Transaction Error::" + reply.
void TKVMultiUserDBObjectFile::RemoteDeleteObject(const TKVIndexObject* ThisIndex) {
  try {
    const AnsiString Reply = DispatchTransaction(DeleteIndexObjTransaction(ThisIndex));
    if (!Reply.IsEmpty()) {
      throw Platform::Exception("Delete Transaction Error::" + Reply.ToStdString());
    }
  } catch (const Platform::Exception& E) {
    throw Platform::Exception("DeleteObject Error::" + E.Message());
  }
}

}  // namespace Sharevault
