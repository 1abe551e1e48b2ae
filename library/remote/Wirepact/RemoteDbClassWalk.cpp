// The executor's handler of class walks: "Cit". The step is the engine's server side
// (ClassWalkTransaction.cpp draws both bodies); a request the engine refuses ("Bad Sz") is
// answered with the error reply.

#include <exception>
#include <string>

#include "Wirepact/RemoteDb.h"

namespace Wirepact {

void TRemoteDb::ProcessNextPrevByClass(TTransactionData& ATxnObj) {
  try {
    ATxnObj.ResponseData = RemoteNextPrevByClass(ATxnObj.TrnData);
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    const std::string Text = E.what();
    ReplyError(ATxnObj, Text.empty() ? std::string("Unknown failure") : Text);
  }
}

}  // namespace Wirepact
