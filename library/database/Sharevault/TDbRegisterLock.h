#pragma once
// TDbRegisterLock: what one database object holds of the register lock and of the control
// object's holding. The register lock is the exclusive open of the lock file (.VIL,
// RegisterLockFile.h): its holder alone appends records to the prime index, blocks to the end
// of the data file and classes to the register list. The part keeps:
//  - whether this object holds the lock now (Held), and whether a client session of a served
//    database holds it for its calls (SessionBased);
//  - a bulk update's hold: the lock file's stream kept for the whole run, the number of
//    records when it began and the blocks its saves moved objects out of, freed at its end;
//  - a new object's hold: the lock kept from the number given out to the block appended for
//    it, and for which index object, and the range lock of the new record, held from before
//    its first write to its first save;
//  - the ids that name this object as holder: the process lock id written into the prime
//    index records it locks, and the lock-id object that names the caller of the calls that
//    follow (one per client session on a server);
//  - whether the control object's own store runs (its holding is not stamped again then).
// The database takes and gives back the lock (the register list travels with it); the part
// only keeps what is held.
//
// Ownership: the part owns the streams it keeps (freeing one releases its lock; the lock file
// kept between takes holds none); the lock-id object and the index object named are not owned.
// Threads: as its database. Never raises.

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/TFileStream.h"
#include "Platform/TObject.h"
#include "Platform/TStream.h"

namespace Sharevault {

class TKVIndexObject;

class TDbRegisterLock {
 public:
  // A block a save in the running bulk update moved its object out of. The file's record
  // still points at it until the end writes the new one, so it is freed only then, while its
  // record no longer names it.
  struct TBulkLeftBlock {
    std::int32_t ObjectNo;
    std::int64_t Offset;
    std::uint32_t Size;
  };

  // ---- The register lock ------------------------------------------------------------------
  bool Held() const { return FHeld; }
  // Every take and every release forgets the data file's end known under the hold; a release
  // forgets the lock file whose list was left unread.
  void SetHeld(bool Value) {
    FHeld = Value;
    FKnownDataEnd = -1;
    if (!Value) FListUnreadIn = nullptr;
  }
  bool SessionBased() const { return FSessionBased; }
  void SetSessionBased(bool Value) { FSessionBased = Value; }
  // Held here, for a session, or by a running bulk update.
  bool Holds() { return FHeld || FSessionBased || BulkUpdateInProgress(); }

  // ---- A bulk update ------------------------------------------------------------------------
  // The lock file's stream a bulk update holds; empty outside one.
  std::unique_ptr<Platform::TStream>& BulkLockStream() { return FBulkLockStream; }
  // Whether a bulk update runs (its stream is held); sets BulkAsked to the same.
  bool BulkUpdateInProgress() {
    FBulkAsked = FBulkLockStream != nullptr;
    return FBulkAsked;
  }
  // Set by a start before the lock is asked for: a remote database's request says it starts a
  // bulk update.
  bool BulkAsked() const { return FBulkAsked; }
  void SetBulkAsked(bool Value) { FBulkAsked = Value; }
  // The number of records when the bulk update began: those from it on were appended by it.
  std::int32_t BulkFirstNewIndex() const { return FBulkFirstNewIndex; }
  void SetBulkFirstNewIndex(std::int32_t Value) { FBulkFirstNewIndex = Value; }
  void NoteBulkLeftBlock(const TBulkLeftBlock& Block) { FBulkLeftBlocks.push_back(Block); }
  // The blocks noted so far, the list left empty.
  std::vector<TBulkLeftBlock> TakeBulkLeftBlocks();

  // ---- A new object's hold ------------------------------------------------------------------
  // A new object's first save gives it its number and appends its block under one take of the
  // lock: the save asks the numbering to keep the lock (KeepNewIndexLock), which leaves it here
  // for NewObjectLockFor until its block is found or the save ends without one.
  bool KeepNewIndexLock() const { return FKeepNewIndexLock; }
  void SetKeepNewIndexLock(bool Value) { FKeepNewIndexLock = Value; }
  const TKVIndexObject* NewObjectLockFor() const { return FNewObjectLockFor; }
  void KeepNewObjectLock(std::unique_ptr<Platform::TStream> Lock, const TKVIndexObject* For);
  // The kept lock's stream for the database to give back when it is kept for Index (nothing
  // is kept for anyone after); empty otherwise.
  std::unique_ptr<Platform::TStream> TakeNewObjectLock(const TKVIndexObject* Index);
  // The new object's record, held since before it was written: the exclusive range lock of
  // its 24 bytes in the prime index, taken through Handle under the kept lock. No other
  // process has read, locked or written the record meanwhile, so its first save adopts the
  // hold (TakeNewRecordHold) and writes the record once, without reading it again or writing
  // a lock id into it. Released when the kept lock is given back without a save that adopted
  // it (ReleaseNewRecordHold).
  void KeepNewRecordHold(const TKVIndexObject* For, std::intptr_t Handle, std::uint64_t Offset);
  bool HoldsNewRecord(const TKVIndexObject* Index) const {
    return Index != nullptr && FNewRecordFor == Index;
  }
  // True, and the hold the caller's from now on (at Handle, Offset), when it is kept for Index.
  bool TakeNewRecordHold(const TKVIndexObject* Index, std::intptr_t& Handle, std::uint64_t& Offset);
  void ReleaseNewRecordHold();

  // ---- A short hold ---------------------------------------------------------------------------
  // A hold that starts and ends inside one call (a new object's number and block, a class
  // registration, a one-of-a-kind object's look and number) records no holder and time-out in
  // the control object: the exclusive open of the lock file keeps every other process out
  // already, and the kernel frees it when its holder dies. Nor does the take read the holding
  // recorded there: a server's session that holds the lock across its requests keeps the lock
  // file open all that time, so the open waits for it. A bulk update, which holds the lock
  // across calls, records its holding.
  bool ShortHold() const { return FShortHold; }
  // Whether the take of a short hold may leave the register list unread (see ListUnreadIn).
  bool ListNotNeeded() const { return FShortHold && FListNotNeeded; }
  // Marks the takes of the register lock made while it stands as short holds; with ListNeeded
  // false (a new object's number, the block appended for it), as ones that need nothing of the
  // register list.
  class TShortHold {
   public:
    explicit TShortHold(TDbRegisterLock& Lock, bool ListNeeded = true)
        : FLock(Lock), FWas(Lock.FShortHold), FWasListNotNeeded(Lock.FListNotNeeded) {
      Lock.FShortHold = true;
      Lock.FListNotNeeded = !ListNeeded;
    }
    ~TShortHold() {
      FLock.FShortHold = FWas;
      FLock.FListNotNeeded = FWasListNotNeeded;
    }
    TShortHold(const TShortHold&) = delete;
    TShortHold& operator=(const TShortHold&) = delete;

   private:
    TDbRegisterLock& FLock;
    bool FWas;
    bool FWasListNotNeeded;
  };
  // The held lock file whose register list the take left unread: a take that needs nothing
  // of the list leaves it in the file, as long as the database has a list already (classes
  // are only ever added, so every entry it holds names the class the file names there). The
  // first step under the hold that needs the list as the file holds it (a class not found,
  // a class index past the list's end) reads it then; until then nothing was added to it, and
  // the list is not written back. nullptr when the list was read, and after every release.
  Platform::TStream* ListUnreadIn() const { return FHeld ? FListUnreadIn : nullptr; }
  void NoteListUnread(Platform::TStream* In) { FListUnreadIn = In; }
  // The register list as read from the held lock file: the list object, its count and the
  // lock file's stream. Classes are only ever added, so a list of that count in that object,
  // given back through that stream, is what the file holds and is not written back.
  void NoteListAsRead(const void* List, int Count, const Platform::TStream* From) {
    FListRead = List;
    FListReadCount = Count;
    FListReadFrom = From;
  }
  bool ListAsRead(const void* List, int Count, const Platform::TStream* From) const {
    return From != nullptr && FListRead == List && FListReadCount == Count && FListReadFrom == From;
  }
  void ForgetListAsRead() {
    NoteListAsRead(nullptr, -1, nullptr);
    FListUnreadIn = nullptr;
  }

  // ---- The data file's end under the hold ---------------------------------------------------
  // Only the holder of the register lock appends to the data file: a length of it read while
  // this object holds the lock (Held), kept in step with the blocks it appends itself, is the
  // file's end until the lock is let go. -1 when not known.
  std::int64_t KnownDataEnd() const { return FHeld ? FKnownDataEnd : -1; }
  void SetKnownDataEnd(std::int64_t End) { FKnownDataEnd = FHeld ? End : -1; }

  // ---- Who holds ----------------------------------------------------------------------------
  // The id written into the prime-index records this database locks.
  std::uint32_t ProcessLockId() const { return FProcessLockId; }
  void SetProcessLockId(std::uint32_t Value) { FProcessLockId = Value; }
  // Names the holder of the whole-database lock for the calls that follow (a server sets one
  // object per client session); nullptr clears it. The object is not owned.
  Platform::TObject* LockIdObject() const { return FLockIdObject; }
  void SetLockIdObject(Platform::TObject* Obj) { FLockIdObject = Obj; }
  // The object number of the lock-id object when that is a stored business object (0 while it
  // has none), else NoLockIdObjectIndex (TRemDbControlObj.h).
  std::int32_t CurrentLockIndex() const;

  // ---- The control object's holding -------------------------------------------------------
  // While the control object stores itself: its holding is not stamped again meanwhile.
  bool SavingControl() const { return FSavingControl; }
  void SetSavingControl(bool Value) { FSavingControl = Value; }

  // ---- The lock file between takes --------------------------------------------------------
  // A take's lock-file stream is kept open when the take ends, with its share lock let go
  // (LetGo): between takes it holds nothing, and every other process finds the file as after a
  // close (it may take the lock, read the list, remove or rename the file). The next take
  // takes the share lock again on it, and looks that the lock file's name still stands for it
  // (TFileStream::RetakeShareLock), instead of opening and closing the file each time; a file
  // removed or replaced meanwhile is opened afresh by its name. A process that dies holding
  // the lock closes the file with it, as before: the kernel frees the lock.
  // The lock file's stream kept since the last take ended; empty when none.
  std::unique_ptr<Platform::TFileStream> TakeIdleLockFile() { return std::move(FIdleLockFile); }
  // Ends the hold Lock stands for: a stream on a file is kept without its share lock, any
  // other (a memory stream standing for a server's lock) freed.
  void LetGo(std::unique_ptr<Platform::TStream> Lock);

  // The database closes: the bulk update's stream is freed and the lock no longer held (the
  // prime index's close lets go of a record still held); the lock file kept is closed.
  void DropHolds() {
    FIdleLockFile.reset();
    FBulkLockStream.reset();
    SetHeld(false);
    FNewRecordFor = nullptr;
    ForgetListAsRead();
  }

 private:
  bool FHeld = false;
  std::int64_t FKnownDataEnd = -1;
  bool FSessionBased = false;
  std::unique_ptr<Platform::TStream> FBulkLockStream;
  std::unique_ptr<Platform::TFileStream> FIdleLockFile;
  bool FBulkAsked = false;
  std::int32_t FBulkFirstNewIndex = 0;
  std::vector<TBulkLeftBlock> FBulkLeftBlocks;
  bool FKeepNewIndexLock = false;
  std::unique_ptr<Platform::TStream> FNewObjectLock;
  const TKVIndexObject* FNewObjectLockFor = nullptr;
  const TKVIndexObject* FNewRecordFor = nullptr;
  std::intptr_t FNewRecordHandle = -1;
  std::uint64_t FNewRecordOffset = 0;
  std::uint32_t FProcessLockId = 0;
  Platform::TObject* FLockIdObject = nullptr;
  bool FSavingControl = false;
  bool FShortHold = false;
  bool FListNotNeeded = false;
  Platform::TStream* FListUnreadIn = nullptr;
  const void* FListRead = nullptr;
  int FListReadCount = -1;
  const Platform::TStream* FListReadFrom = nullptr;
};

}  // namespace Sharevault
