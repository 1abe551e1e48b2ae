#pragma once
// The stored classes every database knows, registered at the engine's start-up so that any
// engine process can read them: the control object kept in each local database, the two
// e-mail job records, and the session object a server keeps per client connection.
//
// The control object has its own header (TRemDbControlObj.h); the others carry only what the
// database object itself uses so far. The class names are stored in files: never
// rename them.
// Threads: as any stored object, one thread at a time.

#include "Bytewell/AnsiString.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TPFClass.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Sharevault/TRemDbControlObj.h"

namespace Sharevault {

// One e-mail of a queued e-mail job.
class TDbEmailDetailObj : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TDbEmailDetailObj, Keepsake::TKVPersistFileObject)

 public:
  TDbEmailDetailObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}
};

// The e-mail set-up and job queue of a database.
class TDbEmailCoreObj : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TDbEmailCoreObj, Keepsake::TKVPersistFileObject)

 public:
  TDbEmailCoreObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}
};

// A server's record of one client session (no fields: its object number names the session in
// the whole-database lock, so it is a stored object of the database like any other).
class TKVSessionObj : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TKVSessionObj, TKVMultiUserDbBaseObj)

 public:
  TKVSessionObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVMultiUserDbBaseObj(IntOwnerList, IntOwner) {}
};

}  // namespace Sharevault
