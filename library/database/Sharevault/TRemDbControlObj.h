#pragma once
// TRemDbControlObj: the control object every local database stores as an ordinary stored
// object (normally object 1). It records who holds the whole-database (register) lock and
// until when that holding counts, the name of the data file it was made for, and a copy of the
// register list from which a lost lock file can be rebuilt.
//
// The register lock itself is the exclusive open of the lock file (.VIL). The control object
// adds a holder and a time-out to it: a caller first waits while another holder's unexpired
// lock stands, and a server can keep and later take again a lock on behalf of a client
// session. A holder is a lock index: the object number of the database's lock-id object, or
// 2147483647 for every caller without one (an ordinary local process).
//
// Stored form (the object stream; little-endian):
//   0   Word    class register index (written by the database, not by Store)
//   2   Word    data version (the persistent base's part)
//   4   Int32   control flag 0xABCD1345      bytes 45 13 CD AB
//   8   Int32   version of this form, 1
//   12  8       FWholeDbLockTimeOut, a TDateTime double
//   20  Int32   FWholeDbLockIndex
//   24  ...     FDbFilename as an 8-bit string record
//       ...     FIndexLockArray as an integer array record
//       ...     FIndexLockTimeoutArray as a date-time array record
//       ...     FRegisterListSaved as a string-list record with raw Int32 items (all 0)
// A stream whose flag is not 0xABCD1345 is not a control object: Load leaves FCameFromDb
// False and reads nothing more, and the database writes a fresh one at its next open.
//
// Ownership: the object owns FRegisterListSaved. A control object read from its database is
// held (owned) by its index object like every stored object; the database keeps a pointer to
// it, which the destructor clears.
// Threads: the thread of its database. Each process holds its own instance and reads the
// stored one again before it decides whether another holder's lock stands.
// Throws Keepsake::EInvalidPersistentFileAction with the texts given at each operation.

#include <cstdint>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Keepsake/StrmArrayTypes.h"
#include "Platform/DateTime.h"
#include "Platform/TStream.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace Sharevault {

class TKVMultiUserDBObjectFile;

// The first two Int32 of the control object's own part.
inline constexpr std::uint32_t CcControlObjectFlag = 0xABCD1345;
inline constexpr std::int32_t CcCurrentVersionObjectFlag = 1;
// The lock index of every caller without a lock-id object.
inline constexpr std::int32_t NoLockIdObjectIndex = 2147483647;

class TRemDbControlObj : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TRemDbControlObj, TKVMultiUserDbBaseObj)

 public:
  TRemDbControlObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  // Clears its database's pointer to it when that points here.
  ~TRemDbControlObj() override;

  // Reads the stored form. A wrong flag (or a stream too short to hold one) leaves
  // FCameFromDb False and the fields unread; a failure further on is swallowed and leaves
  // what was read.
  void Load(Platform::TStream& S) override;
  // Writes the stored form; an empty saved register list is filled from the database's
  // register list first. Sets FCameFromDb.
  void Store(Platform::TStream& S) override;

  // The database the object belongs to (through its index object), nullptr when none.
  TKVMultiUserDBObjectFile* ControlDb() const;

  bool FInLockApplies = false;
  Bytewell::AnsiString FDbFilename;
  Keepsake::TStrmArrayOfIntegers FIndexLockArray;
  Keepsake::TStrmArrayOfDateTime FIndexLockTimeoutArray;
  std::unique_ptr<Tallyrack::TKVStringPtrList> FRegisterListSaved;
  std::int32_t FWholeDbLockIndex = 0;
  Platform::TDateTime FWholeDbLockTimeOut = 0;
  // Read from the database with a valid control flag, or stored since.
  bool FCameFromDb = false;
  // Set while a server session's lock is taken again (no waiting, the time-out kept).
  bool FRecoveringData = false;
};

}  // namespace Sharevault
