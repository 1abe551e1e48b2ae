// The executor's handlers, one per transaction kind it performs. A kind without an entry is
// answered "Err" by the host; handlers join the table as the executor grows.

#include <string>

#include "Wirepact/RemoteDb.h"

namespace Wirepact {

namespace {

// "Got": the number of objects, in decimal. A failure reaches the host.
bool ProcessGetTotalObjects(TRemoteDb& ADb, TTransactionData& ATxnObj) {
  ATxnObj.ResponseData = AnsiString(std::to_string(ADb.TotalObjectsInDb()));
  ATxnObj.SetEvent();
  return true;
}

}  // namespace

TRemoteDb::THandlerTable TRemoteDb::ExecutorHandlers() {
  THandlerTable Table;
  Table[static_cast<std::size_t>(TTransactionTypes::GetTotalObj)] = ProcessGetTotalObjects;
  return Table;
}

}  // namespace Wirepact
