// The records of a remote database: the part TDbRemoteRecords builds their texts ("Pot", "Put",
// "Dot", "Lut"; TDbRemoteRecords.cpp draws each body) and applies the replies, over the road
// this database hands it for each call.

#include "Sharevault/TDbRemoteRecords.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

TDbRemoteRecords TKVMultiUserDBObjectFile::RemoteRecords() {
  TDbRemoteRecords::TRoad Road;
  Road.Dispatch = [this](const AnsiString& TxnText) { return DispatchTransaction(TxnText); };
  Road.Log = [this](const AnsiString& Line) { LogAMessage(Line); };
  Road.PrimeIndex = &FPrimeIndex;
  Road.Owner = this;
  Road.SupIndexes = &FSupIndexSet;
  Road.ProcessLockId = FRegisterLock.ProcessLockId();
  return TDbRemoteRecords(std::move(Road));
}

AnsiString TKVMultiUserDBObjectFile::PopStmTransaction(const TKVIndexObject* ThisIndex) {
  return TDbRemoteRecords::PopText(*ThisIndex);
}

AnsiString TKVMultiUserDBObjectFile::PutStmTransaction(Platform::TMemoryStream& Strm,
                                                       const TKVIndexObject* ThisIndex) {
  return TDbRemoteRecords::PutText(Strm, *ThisIndex);
}

AnsiString TKVMultiUserDBObjectFile::DeleteIndexObjTransaction(const TKVIndexObject* ThisIndex) {
  return TDbRemoteRecords::DeleteText(*ThisIndex, FRegisterLock.ProcessLockId());
}

void TKVMultiUserDBObjectFile::PopStreamFromResponse(const AnsiString& Reply,
                                                     TKVIndexObject* ThisIndex,
                                                     Platform::TMemoryStream& Strm) {
  TDbRemoteRecords::StreamFromReply(Reply, *ThisIndex, Strm);
}

void TKVMultiUserDBObjectFile::PreAllocateIndex(TKVIndexObject* ThisIndex) {
  if (ThisIndex == nullptr || !FRemoteFile) return;
  RemoteRecords().PreAllocate(*ThisIndex);
}

void TKVMultiUserDBObjectFile::RemoteDeleteObject(const TKVIndexObject* ThisIndex) {
  RemoteRecords().Delete(*ThisIndex);
}

}  // namespace Sharevault
