#pragma once
// The stored classes every database knows, registered at the engine's start-up so that any
// engine process can read them: the control object kept in each local database, the two
// e-mail job records, and the session object a server keeps per client connection.
//
// The control object and the e-mail records have their own headers (TRemDbControlObj.h,
// EmailJobRecords.h). The class names are stored in files: never
// rename them.
// Threads: as any stored object, one thread at a time.

#include "Bytewell/AnsiString.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TPFClass.h"
#include "Sharevault/EmailJobRecords.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

// A server's record of one client session (no fields: its object number names the session in
// the whole-database lock, so it is a stored object of the database like any other).
class TKVSessionObj : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TKVSessionObj, TKVMultiUserDbBaseObj)

 public:
  TKVSessionObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
};

}  // namespace Sharevault
