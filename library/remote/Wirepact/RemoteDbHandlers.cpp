// The executor's handler table: one handler per transaction kind it performs. A kind without
// an entry is answered "Err" by the host; handlers join the table as the executor grows.

#include "Wirepact/RemoteDb.h"

namespace Wirepact {

namespace {

using TKind = TTransactionTypes;

// A handler without a result of its own: it always answers (or raises to the host).
template <void (TRemoteDb::*Handler)(TTransactionData&)>
bool Answering(TRemoteDb& ADb, TTransactionData& ATxnObj) {
  (ADb.*Handler)(ATxnObj);
  return true;
}

// A handler of a request that carries stored data, refused to a session that still holds the
// encryption state of before a switch.
template <void (TRemoteDb::*Handler)(TTransactionData&)>
bool StoredData(TRemoteDb& ADb, TTransactionData& ATxnObj) {
  if (!ADb.RefuseIfEncryptionChanged(ATxnObj)) (ADb.*Handler)(ATxnObj);
  return true;
}

bool GetRegObj(TRemoteDb& ADb, TTransactionData& ATxnObj) {
  return ADb.ProcessGetRegObjTxnCanLock(ATxnObj);
}

}  // namespace

TRemoteDb::THandlerTable TRemoteDb::ExecutorHandlers() {
  THandlerTable Table;
  const auto Set = [&Table](TKind Kind, THandler Handler) {
    Table[static_cast<std::size_t>(Kind)] = std::move(Handler);
  };
  Set(TKind::GetTotalObj, Answering<&TRemoteDb::ProcessGetTotalObjects>);
  Set(TKind::GetInxFl, Answering<&TRemoteDb::ProcessBuildIndexTxn>);
  Set(TKind::PutInxFl, Answering<&TRemoteDb::ProcessPutIndexFileTxn>);
  Set(TKind::GetLkFl, Answering<&TRemoteDb::ProcessBuildNewLockFileTxn>);
  Set(TKind::GetRegObj, GetRegObj);
  Set(TKind::RegObj, Answering<&TRemoteDb::ProcessRegisterNewObjectTxn>);
  Set(TKind::LkUkInxRc, StoredData<&TRemoteDb::ProcessLockUnlockIndexTxn>);
  Set(TKind::PopObj, StoredData<&TRemoteDb::ProcessPopStmTxn>);
  Set(TKind::PutObj, StoredData<&TRemoteDb::ProcessPutStmTxn>);
  Set(TKind::DelObj, Answering<&TRemoteDb::ProcessDelObjTransaction>);
  Set(TKind::GetClsIdx, StoredData<&TRemoteDb::ProcessNextPrevByClass>);
  Set(TKind::SmpAct, Answering<&TRemoteDb::ProcessSimpleRemoteActionTxn>);
  Set(TKind::RdFileTrfBlk, Answering<&TRemoteDb::ProcessFileTransferBlock>);
  Set(TKind::EmailAllDbFiles, Answering<&TRemoteDb::ProcessEmailRemoteDb>);
  Set(TKind::EmailJobStart, Answering<&TRemoteDb::ProcessEmailFromRemoteDb>);
  Set(TKind::RfshSupInx, StoredData<&TRemoteDb::ProcessRefreshSupIndexListTxn>);
  return Table;
}

}  // namespace Wirepact
