// A database object made a remote database: it opens no file and works through transactions.

#include "Sharevault/ProcessLockId.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace Sharevault {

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
