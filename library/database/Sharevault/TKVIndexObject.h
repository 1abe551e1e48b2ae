#pragma once
// TKVIndexObject: one stored object's handle on its prime-index record (RObjRef.h). It knows
// its object number and its database, keeps the record as last read from or written to the
// file (current) and as it was before that (old), holds the object read or written through
// it, and knows the payload size of the object's data block.
//
// The serial form, 32 bytes, little-endian, heads most transaction texts:
//   0   4   object number, signed 32-bit
//   4   24  the current record, exactly as in the prime index file
//   28  4   the sender's process lock id (0 when its database is not open)
// What follows depends on the transaction: a lock character ('L', 'N', 'Q') and text that may
// hold "FRC" + seconds; or a 4-byte size (low byte first), the object stream of that size and
// the packed supplementary-index keys of a remote client:
//   per index '*', index number (1 byte, 0..35), key length (16-bit LE), key bytes, '*'.
// Forms arrive from peers: every reader checks lengths before it reads.
//
// Ownership: the index list of the database owns its index objects; an index object owns the
// object it holds and that object's old copy. The database is not owned.
// Threads: as its database. Throws Keepsake::EInvalidPersistentFileAction or
// Platform::Exception with the texts given below.

#include <cstdint>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Keepsake/TKVPersistFileObject.h"
#include "Platform/TMemoryStream.h"
#include "Platform/TObject.h"
#include "Sharevault/RObjRef.h"

namespace Sharevault {

using Bytewell::AnsiString;

class TKVMultiUserDBObjectFile;

inline constexpr int SerialFormSize = 32;
// The status of a record whose object was given a data offset below zero and no block.
inline constexpr std::uint16_t NewObjectStatus = 0xFFFE;

class TKVIndexObject : public Platform::TObject {
  KV_CLASS(TKVIndexObject, Platform::TObject)

 public:
  // Raises "Index Must Have Owner" for a nullptr database.
  TKVIndexObject(std::int32_t NewIndex, TKVMultiUserDBObjectFile* OwnerDb);
  // An index object for a new object of a remote database, numbered by the server later.
  // Raises "TKVIndexObject.CreateBlank" unless ANewObject is a stored business object and
  // AOwnerDb a remote database.
  static std::unique_ptr<TKVIndexObject> CreateBlank(Platform::TObject* ANewObject,
                                                     TKVMultiUserDBObjectFile* AOwnerDb);
  ~TKVIndexObject() override;
  TKVIndexObject(const TKVIndexObject&) = delete;
  TKVIndexObject& operator=(const TKVIndexObject&) = delete;

  std::int32_t index() const { return FIndex; }
  TKVMultiUserDBObjectFile* DbFileRef() const { return FDbFileRef; }
  bool BlankIndx() const { return FBlankIndx; }

  // The held object (nullptr when none is held yet).
  Keepsake::TKVPersistFileObject* GetObject() const { return FCurDbObject.get(); }
  // Holds Obj (a stored business object, else "Non DbObject on File") and points it at this
  // index object; nullptr frees the held object. A different object held before is freed.
  void SetObject(std::unique_ptr<Keepsake::TKVPersistFileObject> Obj);
  Keepsake::TKVPersistFileObject* OldDbObjectData() const { return FOldDbObjectData.get(); }
  void SetOldDbObjectData(std::unique_ptr<Keepsake::TKVPersistFileObject> Obj) {
    FOldDbObjectData = std::move(Obj);
  }
  // Obj goes away or detaches: the held object and the old copy stop referring to it,
  // without freeing it.
  void RemoveReference(Platform::TObject* Obj);

  const RObjRef& CurrentIndexRecord() const { return FCurrentIndexRecord; }
  const RObjRef& OldIndexRecord() const { return FOldIndexRecord; }
  // The record as this database last read it from the file, whatever it changed since in
  // memory: a bulk update's end writes a record back only while the file still holds this.
  const RObjRef& DiskRecord() const { return FDiskRecord; }
  void SetDiskRecord(const RObjRef& Record) { FDiskRecord = Record; }
  // Whether the last local save through this index object replaced the version its save
  // before had written (or the record of a new object, which no one else had yet): no other
  // database object saved the object in between, so no key of another version of it can have
  // been filed since this database's own key change. False until a save has run.
  bool SavedOverOwnVersion() const { return FSavedOverOwn; }
  // Record becomes the current record; the current one becomes the old one.
  void SetCurrentIndexRecord(const RObjRef& Record);
  std::int64_t CurrentOffset() const { return FCurrentIndexRecord.FileOffset; }
  void SetLastWrite(Platform::TDateTime When) { FCurrentIndexRecord.LastWrite = When; }
  // Stamps LastWrite; 0 marks the record empty (status 0xFFFF), a non-zero offset clears
  // that mark again.
  void SetCurrentOffset(std::int64_t Value);
  std::uint32_t LockID() const { return FCurrentIndexRecord.LockID; }
  void SetLockId(std::uint32_t Value) { FCurrentIndexRecord.LockID = Value; }
  std::uint32_t CurrentAllocSize() const { return FCurAllocSize; }
  // Raises Platform::Exception "ReAllocating unlocked Record" when this database does not
  // hold the record lock outside a bulk update.
  void SetCurAllocSize(std::uint32_t Value);
  void SetNew();
  bool ConfirmDeleteStatus() const;
  // Made for a new object that a bulk update's WriteIndexedObject numbered: the list may put it
  // back as its record alone once its object is let go (TIndexObjectList::Fold), and a pointer
  // to it kept past that dangles.
  bool Foldable() const { return FFoldable; }
  bool AllowCompressFileSpace() const { return FAllowCompressFileSpace; }
  void SetAllowCompressFileSpace(bool Value) { FAllowCompressFileSpace = Value; }

  // ---- The held object: read, refresh, save -------------------------------------------
  // The stored stream of an object (before encryption): its class's register index in the
  // database's register list (16-bit LE), then its Store output, which opens with its 16-bit
  // data version. A stream of 2 bytes or fewer, or one opening FF FF, holds no object.
  //
  // The held object; when none is held yet it is read from the database first.
  Keepsake::TKVPersistFileObject* DbObject();
  // Reads the record again and creates the held object from the stored stream. Raises "No Db
  // to Read 896" without a database and "Attempt to ReCreate Object 897" when an object is
  // held already; an empty record or a stream without an object leaves none held. A class
  // that does not read, or a register index that names no class of this program, goes to the
  // database's LogDbError (which raises unless errors are suppressed); nothing is deleted.
  // Response: a server's answer that carries the serial form and the stream already, read in
  // place of the database.
  void ReadObjectFromDb(const AnsiString& Response = AnsiString());
  // The held object made from S, an object stream as read from its block and unscrambled
  // (the tail of ReadObjectFromDb, for a caller that read the stream itself): nothing held for
  // a stream without an object, and the same logging for a class that does not read.
  void MakeObjectFromStream(Platform::TMemoryStream& S);
  // Reloads the held object in place from the stored stream (Response: a server's answer that
  // already carries it). Status receives the record's status word. With Compare, the object
  // is stored before and after to tell whether the stored content differed: it did when the
  // result is False, and the previous state is then kept as OldDbObjectData. Errors are
  // logged and answer False.
  bool RefreshDbObject(std::uint16_t& Status, bool Compare, const AnsiString& Response);
  // RefreshDbObject, then the record lock; the result of the lock (False without a
  // database).
  bool ConfirmDbObject(std::uint16_t& Status, bool Compare);
  // Logs a data version outside the database's bounds; the object is still used.
  void ConfirmVersionValid(std::uint16_t Version, const AnsiString& ClassName);
  // Saves the held object. False, with one log line, when another process wrote the record
  // since this process last read it ("exit>> Record changed::" + number) or holds its lock
  // ("Exit>> ProcessLockID::" + number + " Process::" + own id + " Lock::" + its id); False
  // without a held object or a database, or while a save of this index object runs. Other
  // failures go to LogDbError and are raised as "TKVIndexObject.WriteObject::" + text.
  bool WriteObject();
  // True while WriteObject runs for this index object (a Store that saves the object again
  // through another object is inside it; that save answers False and the running one writes).
  bool SaveRunning() const { return FCurrentlySaving; }
  // WriteObject that may move the object into a smaller block (local databases only).
  bool SaveAndAllowCompressFileSpace();
  // Hooks on the stream after Store and before Load; both leave it as it is.
  void ZipObjectStream(Platform::TMemoryStream& /*S*/) {}
  void UnZipObjectStream(Platform::TMemoryStream& /*S*/) {}
  // The database's PopStream for this index object; nothing without a database.
  void PopStream(Platform::TMemoryStream& S, const AnsiString& Response, bool Decrypt);
  // A blank index object of a remote database obtains its number now ("Nil Object in
  // PreGetIndexNoNow" without a held object).
  void PreGetIndexNoNow();

  // ---- Record locks and status ----------------------------------------------------
  bool ReleaseLock();
  void KillLock();
  bool IsLockedByOther() const;
  bool IsLockedBySelf() const;
  // Sets the status word under the record lock; False when another process set a status in
  // the last half day, or the record could not be locked. Never raises.
  bool SetObjStatus(std::uint16_t NewStatus);
  bool IsRecent() const;

  // ---- Serial form ------------------------------------------------------------------
  AnsiString Serialized() const;
  static std::int32_t IndexFromSerial(const AnsiString& AData);
  static RObjRef IndexCurRecordFromSerial(const AnsiString& AData);
  static std::uint32_t IndexLockIdFromSerial(const AnsiString& AData, char& LockChar);
  // Seconds after "FRC" found past the form's 32 bytes: 0 without one, 99 for text that is
  // not a number, at most 120.
  static std::int32_t IndexLockTimeOutFromSerial(const AnsiString& AData);
  // Applies a form from the other side; returns the object stream it carries.
  AnsiString ExtractSerialData(const AnsiString& AData);
  AnsiString ExtractPriorToPop(const AnsiString& AData);
  AnsiString PackageStrm(const AnsiString& AObjectStrm) const;
  // Hands every supplementary-index key packed behind the stream to the database, and
  // removes the object from every index the form does not name.
  void SerialUpDateIndexes(const AnsiString& AData);

 private:
  // The database sets the block size it finds in the data file, locked or not.
  friend class TKVMultiUserDBObjectFile;
  // A remote database's records number a blank index object from a server's reply.
  friend class TDbRemoteRecords;

  bool FBlankIndx = false;
  bool FAllowCompressFileSpace = false;
  bool FFoldable = false;
  std::int32_t FIndex = 0;
  RObjRef FOldIndexRecord;
  std::unique_ptr<Keepsake::TKVPersistFileObject> FCurDbObject;
  std::unique_ptr<Keepsake::TKVPersistFileObject> FOldDbObjectData;
  std::uint32_t FCurAllocSize = 0;
  // The payload offset whose block length FCurAllocSize was read from or written with (0:
  // none). A block keeps its length for good, so a save at that offset need not read it again.
  std::int64_t FAllocSizeReadAt = 0;
  TKVMultiUserDBObjectFile* FDbFileRef = nullptr;
  // The new object a blank index object was made for (not owned; it owns this index object
  // until the server numbers it).
  Platform::TObject* FBlankOwner = nullptr;
  RObjRef FCurrentIndexRecord;
  bool FCurrentlySaving = false;
  RObjRef FDiskRecord;
  // The write stamp of the version the last local save through this index object wrote (0:
  // none), and SavedOverOwnVersion.
  Platform::TDateTime FOwnLastWrite = 0;
  bool FSavedOverOwn = false;
};

}  // namespace Sharevault
