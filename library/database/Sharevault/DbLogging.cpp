// The database's log operations: the lines go to its log (TDbLog), and a remote database's
// also to its server.

#include "Platform/Exception.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TransactionCodes.h"

namespace Sharevault {

// Appends one timed line to the log; never raises.
void TKVMultiUserDBObjectFile::LogAMessage(const AnsiString& Strg) {
  if (FRemoteFile && FLog.CopiesToServer()) {
    try {
      DispatchTransaction(SimpleRemoteAction("RemoteDbLog^>>" + Strg));
    } catch (...) {
      // The server's copy of a line is a courtesy: the local line below is the record.
    }
  }
  FLog.Append(Strg);
}

// Records and logs ErrorStrg, then raises it unless errors are suppressed.
void TKVMultiUserDBObjectFile::LogDbError(const AnsiString& ErrorStrg) {
  LogAMessage(FLog.NoteError(ErrorStrg));
  if (FIgnorVersionCheck) LogAMessage("Version Check Suppressed");
  FIgnorVersionCheck = false;
  if (!FLog.SuppressErrors()) {
    throw Platform::Exception(" Logged Error Re Raised:" + FLog.LastError().ToStdString());
  }
}

// A remote database asks its server to log its details; nothing on a local one.
void TKVMultiUserDBObjectFile::LogServerDetails() {
  // A local database has no server to ask.
  if (!FRemoteFile) return;
  if (!DispatchTransaction(cLogServerDetails()).IsEmpty()) LogAMessage("Failed cLogServerDetails");
}

}  // namespace Sharevault
