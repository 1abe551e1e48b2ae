#pragma once
// The stored classes every database knows, registered at the engine's start-up so that any
// engine process can read them: the control object kept in each local database, the two
// e-mail job records, and the session object a server keeps per client connection.
//
// Here they carry only what the database object itself uses; their stored forms and
// operations grow in the steps that use them. The class names are stored in files: never
// rename them.
// Threads: as any stored object, one thread at a time.

#include "Bytewell/AnsiString.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TPFClass.h"

namespace Sharevault {

// The control object: holder and time-out of the whole-database lock, the data-file name it
// was made for and a saved copy of the register list.
class TRemDbControlObj : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TRemDbControlObj, Keepsake::TKVPersistFileObject)

 public:
  TRemDbControlObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}

  Bytewell::AnsiString FDbFilename;
  // Read from the database with a valid control flag, or stored since.
  bool FCameFromDb = false;
};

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

// A server's record of one client session (no fields: its object number names the session).
class TKVSessionObj : public Keepsake::TKVPersistFileObject {
  KV_PERSISTENT_CLASS(TKVSessionObj, Keepsake::TKVPersistFileObject)

 public:
  TKVSessionObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner)
      : TKVPersistFileObject(IntOwnerList, IntOwner) {}
};

}  // namespace Sharevault
