#pragma once
// TKVMultiUserDbBaseObj: the base class of every object stored in a multi-user database. It
// refers to its index object (its handle on its prime-index record) and offers what an
// application does with a stored object: save, refresh, lock, forced lock, status word,
// still-current test, its database and number, and two ways to put another object in its
// place.
//
// Ownership. The object does not own its index object: the database's index list does. A
// stored object is the cached instance its index object holds and owns: reads by number
// hand out that instance, WriteIndexedObject hands a new object to its index object, and
// freeing it detaches it (the destructor tells the index object, which reads it again on next
// use). A new object of a remote database owns its blank index object until the server gives
// it a number (FSaveAutoRefWhenNew).
//
// Cached objects are freed, and application pointers to them left dangling, by the
// database's DeleteObject of their number, by ResetDb (which every EndBulkUpDate runs),
// ClearAllIndexFiles, RecoverIndexs and by closing the database. A program that keeps a
// pointer across those calls reads the object again by number.
//
// Threads: as its database. Throws Keepsake::EInvalidPersistentFileAction and
// Platform::Exception with the texts given below; a save refused because another process
// changed or locked the record answers False and is logged, it never raises.

#include <cstdint>
#include <memory>

#include "Keepsake/TKVPersistFileObject.h"
#include "Keepsake/TPFClass.h"
#include "Sharevault/TDbPersistentChildObj.h"

namespace Sharevault {

class TKVIndexObject;
class TKVMultiUserDbBaseObj;

// A class reference to TKVMultiUserDbBaseObj or a class derived from it.
using TMUBObjClass = Keepsake::TPFClass;

class TKVMultiUserDbBaseObj : public TDbPersistentChildObj {
  KV_PERSISTENT_CLASS(TKVMultiUserDbBaseObj, TDbPersistentChildObj)

 public:
  TKVMultiUserDbBaseObj(Platform::TObject* IntOwnerList, Platform::TObject* IntOwner);
  ~TKVMultiUserDbBaseObj() override;

  // ---- Virtual operations 0, 1 and 3 (overridden) and 5 to 7 (added) -------------------
  // With an index object the resolvers are its database's, so that nested objects are
  // numbered in the database's register list; without one, the owners' as usual.
  void GetRegFunction() override;
  void GetRegClassFunction() override;
  // The data version first; then, with an index object, a version outside the database's
  // bounds is logged (the object is still used).
  void Load(Platform::TStream& S) override;
  // False: streams are stored uncompressed whatever a class answers.
  virtual bool Zipable() { return false; }
  // A class that allows ChangeDbClassReference into it takes over what it needs of Old from
  // its stored form S here. Raises "Must override Sup Function".
  virtual void ChangeDbClassReferenceSuplementaryFunction(Platform::TStream& S,
                                                          TKVMultiUserDbBaseObj* Old);
  // Called before the object is loaded again in place: clear lists and whatever else Load
  // would add to. Nothing here.
  virtual void ResetBeforeReload() {}

  // ---- The stored object ---------------------------------------------------------------
  TKVIndexObject* IndexObj() const { return FIndexObj; }
  void SetIndexObj(TKVIndexObject* Index) { FIndexObj = Index; }
  // The index object's save; False without an index object, and when another process
  // changed or locked the record since this process read it.
  bool SaveToDb();
  // Reloads the object in place (AWithLock: then locks its record; "Unable to Lock Object"
  // when that fails). The copy of its previous state when the stored content differed
  // (owned by the index object), else nullptr; nullptr without an index object.
  Keepsake::TKVPersistFileObject* RefreshFromDb(bool AWithLock);
  // True while this database holds the record lock.
  bool GetLock();
  // True: refresh with comparison, then lock; False: unlock. Raises "Attempt to unlock/lock
  // before file assignment" without an index object and "Unable to unlock/lock Object" when
  // the lock or unlock fails.
  void SetLock(bool Value);
  // Locks the record, forcing another holder's lock away when it does not let go in time.
  // AReleaseSeconds: how long each forced release waits (0: 60; negative: AMaxWaitSeconds);
  // AMaxWaitSeconds: how long in all (below 2: without end). Raises "Unable to unlock/lock
  // Object" when it gives up; the record is then left unlocked.
  void ForceLock(std::int32_t AMaxWaitSeconds, std::int32_t AReleaseSeconds);
  // Waits up to ASeconds for another holder of the record lock, then clears its lock.
  void ForceLockReleaseIn(std::int32_t ASeconds);
  // True when the stored record has not been written since this object's record was last
  // read (always True outside a database).
  bool IsObjectStillCurrent();
  // The database of the object: its index object's, else the pre-assigned or the owners';
  // nullptr when none (never raises).
  TKVMultiUserDBObjectFile* DbFileRef();
  // The object number; 0 without an index object.
  std::int32_t index() const;
  // The record's status word as last read; 0xFFFE outside a database.
  std::uint16_t GetStatus() const;
  // Sets the status word under the record lock; nothing outside a database. Raises "Illegal
  // value for DB Object Status" for 0xFFFE and 0xFFFF and "Failed to Set DB Object Status"
  // when another process set a status lately or the record could not be locked.
  void SetStatus(std::uint16_t Value);
  std::uint16_t DbObjStatus() const { return GetStatus(); }
  // Puts AObjectToSwap in this object's place under the same number and saves it; this object
  // is freed. AObjectToSwap is handed to the index object, which owns it from then on.
  // Raises "SwapObjects Object already Old Data" or "SwapObjects Object Contains Old Data"
  // when this object or its stored state has an old copy, "Unable to unlock/lock Object" when
  // the record cannot be locked.
  void SwapObjects(TKVMultiUserDbBaseObj* AObjectToSwap);
  // Replaces this object in the database by a new instance of ANewClass under the same number
  // and saves it; the new object (held by the index object) is the result, nullptr for a
  // nullptr class or outside a database. This object is not freed: it belongs to the caller
  // from then on, detached from the database.
  TKVMultiUserDbBaseObj* ChangeDbClassReference(TMUBObjClass ANewClass);
  // Detaches the object from its index object; it then belongs to the caller and can be
  // stored in another database.
  void DisconnectFromDb();
  // A new object of a remote database obtains its object number now.
  void PreGetIndexNo();
  // True while the object is stored only to be compared during a refresh: a Store then skips
  // side effects such as saving other objects.
  bool InDataRefreshOnly() const { return FInRefreshOnly; }
  void SetInDataRefreshOnly(bool Value) { FInRefreshOnly = Value; }

  // The owning reference to a blank index object (remote databases only).
  std::unique_ptr<TKVIndexObject> FSaveAutoRefWhenNew;

 private:
  TKVIndexObject* FIndexObj = nullptr;
  // The status word as it was when ObjLock last took the record lock.
  std::uint16_t FStatus = 0;
  bool FInRefreshOnly = false;
};

}  // namespace Sharevault
