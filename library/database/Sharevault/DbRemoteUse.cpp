// A database object made a remote database: it opens no file and works through transactions.

#include "Sharevault/ProcessLockId.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

// Makes this object a remote database before any use: no file is opened, RemoteFile and
// remote logging are on, the data version and a process lock id are taken, the application
// declares its supplementary indexes (LoadIndexs) and the index list holds its placeholder.
// The transport that derives from this class calls it first, then answers
// DispatchTransaction.
void TKVMultiUserDBObjectFile::StartRemoteUse() {
  FClosed = false;
  FRemoteFile = true;
  FLog.SetCopiesToServer(true);
  SetVersionData();
  FRegisterLock.SetProcessLockId(NewProcessLockID(this));
  LoadIndexs();
  GetListofIndexObjects();
}

}  // namespace Sharevault
