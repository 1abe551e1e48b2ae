// The executor's handler of class walks: "Cit". The step is the engine's server side
// (ClassWalkTransaction.cpp draws both bodies); a request the engine refuses ("Bad Sz") is
// answered with the error reply.

#include <exception>
#include <string>

#include "Wirepact/RemoteDb.h"

namespace Wirepact {

void TRemoteDb::ProcessNextPrevByClass(TTransactionData& ATxnObj) {
  try {
    // Objects another process stored since this database object last looked are walked too.
    if (!BulkUpdateInProgress()) BuildIndexRefList();
    ATxnObj.ResponseData = RemoteNextPrevByClass(ATxnObj.TrnData);
    // The answer carries the object found behind its 4-byte position.
    FSessions->NoteShown(ATxnObj.Caller(), ATxnObj.ResponseData.View(), 4);
    ATxnObj.SetEvent();
  } catch (const std::exception& E) {
    const std::string Text = E.what();
    ReplyError(ATxnObj, Text.empty() ? std::string("Unknown failure") : Text);
  }
}

}  // namespace Wirepact
