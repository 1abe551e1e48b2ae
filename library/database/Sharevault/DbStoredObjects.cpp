// The database's side of stored objects: reads by number, the store of a new or existing
// object, and the delete.

#include <cstdint>
#include <optional>
#include <string>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Sharevault/EngineClasses.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TKVMultiUserDbBaseObj.h"
#include "Tallyrack/TKvIntPtrStrings.h"

namespace Sharevault {

using Keepsake::EInvalidPersistentFileAction;

namespace {

AnsiString Decimal(std::int64_t Value) { return AnsiString(std::to_string(Value)); }

// An object number carried by an address; numbers beyond 32 bits are past every index list.
std::int64_t NumberOfAddress(const void* Address) {
  return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(Address));
}

bool IsOfClass(const TKVMultiUserDbBaseObj* Obj, Keepsake::TPFClass Class) {
  return Obj != nullptr && Class != nullptr && Obj->InheritsFrom(*Class);
}

}  // namespace

// Objects read are freed all at once, and application pointers to them left dangling,
// whenever the index list is made anew: by ResetDb (which every EndBulkUpDate runs),
// ClearAllIndexFiles and RecoverIndexs, and by closing the database. CacheGeneration counts
// those renewals; a program that keeps a pointer across such calls notes the count with it
// and asks CachedObjectStillValid before use (KV_ASSERT_CACHED_OBJECT does so in debug
// builds). DeleteObject frees one object only: CachedObjectStillValid sees that too while
// persistent objects are tracked.
bool TKVMultiUserDBObjectFile::CachedObjectStillValid(const Platform::TObject* Obj,
                                                      std::uint64_t Generation) const {
  if (Obj == nullptr || Generation != FPrimeIndex.CacheGeneration()) return false;
  try {
    return Keepsake::TKVPersistFileObject::IsPersistentObjectStillValid(Obj);
  } catch (const Platform::Exception&) {
    return true;  // objects are not tracked: the generation is all there is to go by
  }
}

// Reads return the database's cached instance of an object, held and owned by its index
// object; see TKVMultiUserDbBaseObj.h for what frees it.
//
// The stored object of a number; nullptr for a number past the prime index, an empty
// (deleted) record or a stream without an object. A failure goes to LogDbError as
// "Indexed Object in Error ::" + number + "::" + text: raised again, or nullptr while
// errors are suppressed.
TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::ReadFileObjectByIndex(std::int32_t Idx) {
  CheckNotClosedForIndexRebuild();
  try {
    TKVIndexObject* Entry = RecoverIndexObject(Idx);
    if (!FRegisterList) ReLoadRegisterList();
    if (Entry == nullptr) return nullptr;
    // A new object held for a first save that failed, or has not run yet: the file holds
    // nothing of it, and a read answers what the file holds. The object stays with its index
    // object for its owner to save.
    if (!FRemoteFile && Entry->GetObject() != nullptr && Entry->CurrentOffset() <= 0) {
      return nullptr;
    }
    return dynamic_cast<TKVMultiUserDbBaseObj*>(Entry->DbObject());
  } catch (const std::exception& E) {
    LogDbError("Indexed Object in Error ::" + Decimal(Idx) + "::" + AnsiString(E.what()));
    return nullptr;  // errors are suppressed
  }
}

// The same for a number carried in an object list: a Tallyrack::TKvIntPtrStringsObject
// carries it in StoreInt (any other object's address is taken as the number). A number still
// past the prime index after reading it again raises "Accept Index As Object not Object".
TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::ReadFileObjectByIndex(
    Platform::TObject* IdxAsObject) {
  std::int64_t Number = NumberOfAddress(IdxAsObject);
  if (auto* Carrier = dynamic_cast<Tallyrack::TKvIntPtrStringsObject*>(IdxAsObject)) {
    Number = Carrier->StoreInt;
  }
  const auto Count = [this] { return std::int64_t{GetListofIndexObjects().Count()}; };
  if (Number >= Count()) BuildIndexRefList();
  if (Number >= Count()) throw EInvalidPersistentFileAction("Accept Index As Object not Object");
  return ReadFileObjectByIndex(static_cast<std::int32_t>(Number));
}

// The stored object of a number when it is of AOfThisClass or derived from it; nullptr
// otherwise and on any error. The pointer form carries the number as its value and is
// never dereferenced.
TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::ReadFOByIndexASClass(
    std::int32_t AIdx, Keepsake::TPFClass AOfThisClass) {
  try {
    TKVMultiUserDbBaseObj* Found = ReadFileObjectByIndex(AIdx);
    return IsOfClass(Found, AOfThisClass) ? Found : nullptr;
  } catch (...) {
    return nullptr;
  }
}

TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::ReadFOByIndexASClass(
    Platform::TObject* AIdx, Keepsake::TPFClass AOfThisClass) {
  return ReadFOByIndexASClass(static_cast<const void*>(AIdx), AOfThisClass);
}

TKVMultiUserDbBaseObj* TKVMultiUserDBObjectFile::ReadFOByIndexASClass(
    const void* AIdx, Keepsake::TPFClass AOfThisClass) {
  const std::int64_t Number = NumberOfAddress(AIdx);
  if (Number < INT32_MIN || Number > INT32_MAX) return nullptr;
  return ReadFOByIndexASClass(static_cast<std::int32_t>(Number), AOfThisClass);
}

// Stores a TKVMultiUserDbBaseObj (anything else raises "Inappropriate Object for File (Not
// TKVMultiUserDbBaseObj)"), giving it a number first when it has none; an object of another
// database is detached from it and numbered here. The object's index object takes it over
// and owns it from then on. False for nullptr and for a refused save (see SaveToDb).
// A save ends with UpdateIndexFiles, a delete with DropAnyOccuranceInSecondaryIndexes
// (DbSupIndexUpkeep.cpp).
bool TKVMultiUserDBObjectFile::WriteIndexedObject(Keepsake::TKVPersistFileObject* ObjOutPtr) {
  CheckNotClosedForIndexRebuild();
  if (ObjOutPtr == nullptr) return false;
  auto* Obj = dynamic_cast<TKVMultiUserDbBaseObj*>(ObjOutPtr);
  if (Obj == nullptr) {
    throw EInvalidPersistentFileAction("Inappropriate Object for File (Not TKVMultiUserDbBaseObj)");
  }
  if (Obj->DbFileRef() != this) Obj->DisconnectFromDb();
  // A new object of a local database takes the register lock once, for its number and for
  // the block its first save appends: the lock is kept from the number to the block (or to
  // the end of a save that needs none). Other processes find the same records and blocks,
  // written in the same order, as after two takes; the control object's holding is stored
  // and cleared once instead of twice. The control object itself keeps its own road.
  const TKVIndexObject* KeptFor = nullptr;
  TNewObjectLockGiveBack GiveBack{*this, KeptFor};
  if (Obj->IndexObj() == nullptr) {
    // Free blocks are looked for in the file now, before the register lock is taken: the
    // scan may read the whole file, and others' new objects wait while the lock is held.
    if (!FRemoteFile && FRegisterLock.NewObjectLockFor() == nullptr && !BulkUpdateInProgress())
      PrepareFreeSpace();
    FRegisterLock.SetKeepNewIndexLock(!FRemoteFile && FRegisterLock.NewObjectLockFor() == nullptr &&
                                      !BulkUpdateInProgress() &&
                                      !Obj->InheritsFrom(TRemDbControlObj::StaticClass()));
    struct TReset {
      TDbRegisterLock& RegisterLock;
      ~TReset() { RegisterLock.SetKeepNewIndexLock(false); }
    } Reset{FRegisterLock};
    AllocateNewIndex(Obj);
    // A bulk update's new object stored here: its index object may go once the object is let
    // go, its record kept in the list (a load of a million objects holds no index object each).
    if (Obj->IndexObj() != nullptr && BulkUpdateInProgress() && !FRemoteFile)
      Obj->IndexObj()->FFoldable = true;
    if (FRegisterLock.NewObjectLockFor() != nullptr &&
        FRegisterLock.NewObjectLockFor() == Obj->IndexObj())
      KeptFor = FRegisterLock.NewObjectLockFor();
  }
  TKVIndexObject* Index = Obj->IndexObj();
  if (Index == nullptr) throw Platform::Exception("Failed Get Index Object");
  // From here on the index object holds the object: reads by number hand out this instance.
  if (Index->GetObject() != Obj)
    Index->SetObject(std::unique_ptr<Keepsake::TKVPersistFileObject>(Obj));
  // A blank index object (remote, not yet numbered) belongs to the object itself: should the
  // save not give it a number, it must not be left holding its owner.
  struct TUnholdBlank {
    TKVIndexObject* Index;
    TKVMultiUserDbBaseObj* Obj;
    ~TUnholdBlank() {
      if (Index->BlankIndx()) Index->RemoveReference(Obj);
    }
  } Unhold{Index, Obj};
  FRegisterLock.SetSavingControl(FDBRemControlObj
                                     ? static_cast<Platform::TObject*>(Obj) == FDBRemControlObj
                                     : Obj->InheritsFrom(TRemDbControlObj::StaticClass()));
  const bool Result = Obj->SaveToDb();
  // A save that appended no block (a free one was found, or it stopped early) ends the
  // lock here.
  if (KeptFor != nullptr) {
    const TKVIndexObject* Kept = KeptFor;
    KeptFor = nullptr;
    GiveBackNewObjectLock(Kept);
  }
  if (auto* Control =
          dynamic_cast<TKVMultiUserDbBaseObj*>(static_cast<Platform::TObject*>(FDBRemControlObj));
      Control != nullptr && Control != Obj && Control->IndexObj() == nullptr) {
    WriteIndexedObject(Control);
  }
  return Result;
}

// Empties an object's record and frees its block; its held object is freed. False for a
// number at or past the end of the index list, and when another holder has the record
// locked ("Index Locked" is logged; nothing changes). Other failures raise
// "DeleteObject Error::" + text.
bool TKVMultiUserDBObjectFile::DeleteObject(std::int32_t IndexNo) {
  CheckNotClosedForIndexRebuild();
  try {
    if (IndexNo < 0)
      throw Platform::EListError("List index out of bounds (" + std::to_string(IndexNo) + ")");
    if (!FPrimeIndex.ListIfMade() || IndexNo >= FPrimeIndex.ListIfMade()->Count()) return false;
    TKVIndexObject* Entry = FPrimeIndex.ListIfMade()->At(IndexNo);
    if (Entry == nullptr || IndexNo == 0) return false;
    if (FRemoteFile) {
      Entry->SetObject(nullptr);
      RemoteDeleteObject(Entry);  // its failures read "DeleteObject Error::" already
      DropAnyOccuranceInSecondaryIndexes(IndexNo);
      return true;
    }
    // The last read only decides the log line; the lock taken next decides.
    bool Logged = false;
    if (Entry->IsLockedByOther()) {
      LogAMessage("Index Locked");
      Logged = true;
    }
    if (!LockUnlockIndex(Entry, true, FRegisterLock.ProcessLockId())) {
      // Refused as a whole: the record, its block, the cached object and the supplementary
      // indexes stay as they are.
      if (!Logged) LogAMessage("Index Locked");
      return false;
    }
    Entry->SetObject(nullptr);
    // The block the record pointed at when locked, whatever size this process saw last. It is
    // held (its readers waited out) before the record forgets it: a block left with the
    // object's number would bring the object back at a rebuild from the blocks alone. Held
    // past the wait, the delete fails and the object stays.
    const std::int64_t Block = Entry->CurrentOffset();
    std::optional<Platform::TPolledRangeLock> BlockHeld;
    std::uint32_t Length = 0;
    if (Block > 0 && !BulkUpdateInProgress()) {
      try {
        Length = HoldBlockForRelease(Block, 0, BlockHeld);
      } catch (const Platform::Exception& E) {
        Entry->ReleaseLock();
        throw EInvalidPersistentFileAction("ReleaseFileSpace::" + E.Message());
      }
    }
    // The record is emptied before its block is freed: should the unlock find the lock
    // forced away meanwhile, the block still holds the object the record points at.
    Entry->SetCurrentOffset(0);
    Entry->FCurAllocSize = 0;
    if (!Entry->ReleaseLock()) {
      UpdateIndexRecord(Entry);
      throw EInvalidPersistentFileAction("Attempt to Write Object Locked by other User");
    }
    if (BlockHeld) {
      // Held since before the record forgot it: still the object's, no look.
      FreeHeldBlock(Block, Length, 0);
    } else if (Block > 0) {
      // A bulk update writes the emptied record at its end, and frees the block only then.
      FRegisterLock.NoteBulkLeftBlock({IndexNo, Block, 0});
    }
    DropAnyOccuranceInSecondaryIndexes(IndexNo);
    return true;
  } catch (const std::exception& E) {
    const std::string Text = E.what();
    if (FRemoteFile && Text.rfind("DeleteObject Error::", 0) == 0) throw;
    throw Platform::Exception("DeleteObject Error::" + Text);
  }
}
// Gives the kept register lock back when the scope ends, for the number KeptFor names at
// that moment (nothing when it is nullptr by then); a failure to give it back is not
// raised over the failure that ended the scope.

TKVMultiUserDBObjectFile::TNewObjectLockGiveBack::~TNewObjectLockGiveBack() {
  if (KeptFor == nullptr) return;
  try {
    Db.GiveBackNewObjectLock(KeptFor);
  } catch (...) {
    // Given back all the same as far as it goes; the failure that ended the scope is the
    // one reported.
  }
}

}  // namespace Sharevault
