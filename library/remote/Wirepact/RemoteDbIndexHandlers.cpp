// The executor's handler of supplementary-index lists: "Rst". The work is the engine's server
// side (DbSupIndexServer.cpp); here the request is tied to its session, whose locking read holds
// the index file for it alone, and an update is taken whatever its date only from the session
// that holds the whole-database lock.

#include <exception>
#include <string>

#include "Wirepact/RemoteDb.h"

namespace Wirepact {

void TRemoteDb::ProcessRefreshSupIndexListTxn(TTransactionData& ATxnObj) {
  try {
    Platform::TObject* Caller = ATxnObj.Caller();
    const bool HoldsWholeDb = Caller != nullptr && LockHolder() == Caller;
    ATxnObj.ResponseData = RemoteUpdateSupplementaryIndex(ATxnObj.TrnData, Caller, HoldsWholeDb);
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    const std::string Text = E.what();
    ReplyError(ATxnObj, Text.empty() ? std::string("Unknown failure") : Text);
  }
}

}  // namespace Wirepact
