// Transaction texts of the prime index and of record locks; the records' texts ("Lut") and
// their replies are TDbRemoteRecords's (TDbRemoteRecords.cpp draws their bodies).
//
//   "Bit"  body: the client's highest object number, decimal (its entry count - 1);
//          reply: the server's highest object number, decimal (-1 when it does not read); a
//          number more than ServerNumberReach past the client's highest fails the request
//   "Sit"  body: empty; reply: empty, or the server's refusal
//   "Got"  body: empty; reply: the number of objects, decimal (0 when it does not read)

#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TransactionCodes.h"
#include "Sharevault/TransactionTextParts.h"

namespace Sharevault {

AnsiString TKVMultiUserDBObjectFile::BuildIndexTransaction() {
  const std::int64_t Count = GetListofIndexObjects().Count();
  return cBuildIndexTransaction() + TxnDecimal(Count - 1);
}

void TKVMultiUserDBObjectFile::LoadIndexListFromRemoteRslt(const AnsiString& Reply) {
  RemoteRecords().GrowTo(Reply);
}

AnsiString TKVMultiUserDBObjectFile::LockUnlockIndexTransaction(const TKVIndexObject* ThisIndex,
                                                                bool Lock, std::int32_t ASeconds) {
  return TDbRemoteRecords::LockText(*ThisIndex, Lock, FRegisterLock.ProcessLockId(), ASeconds);
}

bool TKVMultiUserDBObjectFile::ReadRemoteLock(const TKVIndexObject* ThisIndex, bool AskingForSelf) {
  return RemoteRecords().ReadLock(*ThisIndex, AskingForSelf);
}

bool TKVMultiUserDBObjectFile::RemoteObjectStillCurrent(const TKVIndexObject* ThisIndex) {
  return RemoteRecords().StillCurrent(*ThisIndex);
}

}  // namespace Sharevault
