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
#include <functional>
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

  // ---- The whole-database lock ----------------------------------------------------------
  // Every change of the holder below is written at once, in place (see WriteHolding); a change
  // of the saved register list is a full store. A store that another process's store of the
  // control object refused ("Record changed") is applied again to a fresh copy, up to three
  // times; then the operation raises with its prefix and "Control Object not Stored".

  // Opens the lock file into Strm for LoadRegisterList: exclusively with LockWish, else
  // shared for reading; records the caller (its CurrentLockIndex) as holder until TimeOut
  // seconds from now (0: 5 seconds), or no holder for a reader. The open waits up to 5 s
  // while another open holds the file; a recorded holding counts only through that, so one
  // left by a process that is gone keeps nobody out. Raises "AquireRegisterLock::" + "Hard
  // Lock on Remote File" on a remote database, + "Unable to Lock File" when the file stayed
  // held through the wait and another holder's unexpired holding is recorded (not while a
  // session's lock is recovered). When no open succeeds otherwise, Strm stays empty and
  // nothing is recorded or stored. A failure after the open closes the stream again: a
  // failed take never holds the lock.
  void AquireRegisterLock(std::unique_ptr<Platform::TStream>& Strm, bool LockWish,
                          std::int32_t TimeOut);
  // Whether another caller's unexpired lock stands for a caller of lock index
  // ACallerLockIndex; the stored object is read again first. True when re-entered.
  // Raises "LockApplys::" + message.
  bool LockApplys(std::int32_t ACallerLockIndex);
  // Frees the database's bulk lock stream and clears the caller's own holding (nothing is
  // written when the recorded holder is not the caller).
  // Raises "ReleaseRegisterLock 4::ReleaseRegisterLock 3::" + message.
  void ReleaseRegisterLock();
  // Copies ARegisterList into the saved register list (a full store when it differs from the
  // one held), then as ReleaseRegisterLock.
  void RefreshLockFile(const Tallyrack::TKVStringPtrList& ARegisterList);
  // Server side: takes the register lock into AObjLckStrm again, without waiting, for the
  // session of the database's lock-id object when it is the recorded holder (the time-out
  // stays as stored). Nothing without a lock-id object that is a stored business object.
  // Raises "RecoverRegisterLocks 1::" + "Illegal Lock Id" or "Unable to Lock File from
  // previous Session".
  void RecoverRegisterLocks(std::unique_ptr<Platform::TStream>& AObjLckStrm);
  // Server side: clears the holding of session AControl (nullptr: none) when the stored
  // holder is that session.
  // Raises "NewSession::" + message.
  void NewSession(TKVMultiUserDbBaseObj* AControl);
  // Reads a control object straight from the block of AIndex, an index object of an open
  // local database that holds no object yet: nullptr when the stream there does not carry the
  // control flag; otherwise the new control object, held (owned) by AIndex.
  static TRemDbControlObj* LoadFromRawIndex(Platform::TObject* AIndex);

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

 private:
  enum class THoldingWrite { Written, Wait, NotInPlace };
  enum class TVerdict { Write, Leave, Wait };
  // Given the stored holder and time-out: write the new holding, leave the stored one, or
  // neither, as another's holding stands.
  using TDecide = std::function<TVerdict(std::int32_t, Platform::TDateTime)>;
  // Writes Holder (and *TimeOut, when given, before it) into the stored object in place,
  // under the exclusive range of object 1's record and of the bytes written, in one
  // positioned write at the payload the record names now; the copy in memory takes them.
  // With Decide, the stored holding is read first and decides: Leave writes nothing (the
  // copy in memory takes the stored holder), Wait writes nothing and answers Wait.
  // NotInPlace when the object has no block or record to write into, or a range stays held
  // by another past its poll: nothing was written. Raises "Stream write error".
  THoldingWrite WriteHolding(std::int32_t Holder, const Platform::TDateTime* TimeOut,
                             const TDecide& Decide);
  // WriteHolding; when the holding cannot be written in place, a full store of Change
  // (StoreOrRaise). Failures are raised with Prefix in front.
  THoldingWrite StoreHoldingOrRaise(const std::function<void()>& Change, std::int32_t Holder,
                                    const Platform::TDateTime* TimeOut, const TDecide& Decide,
                                    const char* Prefix);
  // Under the register lock, a record lock of another on object 1 was left by a writer that
  // was killed in a save of it (no one else stores object 1 meanwhile): it is given a short
  // grace, then cleared (logged), and the object read again.
  void ClearLeftRecordLock();
  // Applies Change and stores the object, applying it again to a fresh copy when the store
  // is refused; False when every try was refused. Marks the database as writing its control
  // object meanwhile, so that nothing in the store takes the register lock through it.
  bool StoreChange(const std::function<void()>& Change);
  void StoreOrRaise(const std::function<void()>& Change, const char* Prefix);
  void ReleaseWith(const Tallyrack::TKVStringPtrList* ARegisterList);
};

}  // namespace Sharevault
