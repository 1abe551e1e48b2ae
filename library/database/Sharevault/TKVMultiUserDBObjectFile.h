#pragma once
// TKVMultiUserDBObjectFile: one open multi-user database. Its data file (.VDB) is the object
// file it derives from; beside it lie the prime index (.VIX), the lock file that also holds
// the register list (.VIL), up to 36 supplementary index files (.VX0 ... .VXZ) and the log
// (.log). Several processes, and several database objects in one process, may have one
// database open at once; they exclude each other only through the files: the exclusive open
// of the lock file (the register lock), the lock id written into a locked prime-index record,
// and byte-range locks.
//
// Two-phase construction: construct, then Open(name, mode). Open calls virtual operations
// (LoadIndexs, LogAMessage, ...) that a derived class overrides, and C++ dispatches those to
// the derived class only once its constructor has run. An Open that raises has already run
// the closing steps on whatever it had opened: no file handle or lock is left behind.
// Destroying the object closes the database.
//
// Open modes: 1 and 0xFF00 create a new database (refused when any of its data, prime-index
// or lock file exists); 16 opens an existing one for reading and writing; 17 read only.
//
// Ownership: the database owns its index list with the index objects, the register list, the
// log stream, the control object and its file streams. Threads: one thread at a time per
// database object. Throws Keepsake::EInvalidPersistentFileAction for file and engine errors
// and Platform::Exception where the texts say so.
//
// The sixteen virtual operations keep their order: 0-5 are TKVObjectFile's, 6-15 follow.
//
// The parts it owns, each holding its own state behind its own header, which the operations
// below delegate to:
//   TDbPrimeIndex       the prime index: its file, the index list, the rebuild's state
//   TDbRegisterLock     the register lock held and the control object's holding: a bulk
//                       update's and a new object's hold, the lock ids, a session's lock
//   TDbSupIndexSet      the supplementary indexes by slot, their raw marks, the slots that
//                       have index files
//   TDbFreeSpaceObject  the free-space cache of the data file
//   TDbLog              the log: its file, the purge age, how errors are reported
//   TDbEmailSender      the e-mail sender started last, the backup copies for a mailing
//   TDbEncryption       the encryption flag, the key, the classes kept in clear, a swap's state
//   TDbServedFiles      the files a server serves to its clients, confined to the folder

#include <array>
#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Keepsake/StrmArrayTypes.h"
#include "Keepsake/TKVObjectFile.h"
#include "Keepsake/TPFClass.h"
#include "Platform/DateTime.h"
#include "Platform/RangeLockPoll.h"
#include "Platform/TFileStream.h"
#include "Platform/TMemoryStream.h"
#include "Platform/TStream.h"
#include "Sharevault/IndexRef.h"
#include "Sharevault/TDbEmailSender.h"
#include "Sharevault/TDbEncryption.h"
#include "Sharevault/TDbLog.h"
#include "Sharevault/TDbPrimeIndex.h"
#include "Sharevault/TDbRegisterLock.h"
#include "Sharevault/TDbServedFiles.h"
#include "Sharevault/TDbSupIndexSet.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TKVSupIndexRef.h"
#include "Tallyrack/TKVStringPtrList.h"

namespace Sharevault {

using Bytewell::AnsiString;

class TClassIndexRef;
class TDbEmailDetailObj;
class TDbFreeSpaceObject;
class TKVMultiUserDbBaseObj;
class TOffLineSupportBase;
class TRemDbControlObj;

// Shows a message to the user: caption, text, seconds to show it.
using TShowMessageProc =
    std::function<void(const AnsiString& Caption, const AnsiString& Text, int Seconds)>;

// The class walkers of a database, by class name.
using TClassIndexList = std::map<std::string, std::unique_ptr<TClassIndexRef>, std::less<>>;

// Open modes of a database.
inline constexpr std::uint16_t DbCreate = 1;
inline constexpr std::uint16_t DbCreateAlt = 0xFF00;
inline constexpr std::uint16_t DbOpenReadWrite = 16;
inline constexpr std::uint16_t DbOpenReadOnly = 17;

// In a debug build: stops the program when Obj, read from Db while its CacheGeneration was
// Generation, may have been freed since. Nothing in a release build.
#ifdef NDEBUG
#define KV_ASSERT_CACHED_OBJECT(Db, Obj, Generation) static_cast<void>(0)
#else
#define KV_ASSERT_CACHED_OBJECT(Db, Obj, Generation) \
  assert((Db).CachedObjectStillValid((Obj), (Generation)))
#endif

class TKVMultiUserDBObjectFile : public Keepsake::TKVObjectFile {
  KV_CLASS(TKVMultiUserDBObjectFile, Keepsake::TKVObjectFile)

 public:
  TKVMultiUserDBObjectFile();
  ~TKVMultiUserDBObjectFile() override;

  // Opens or creates the database named FName (its extension is replaced) in OpenMode. A
  // database is created only under a base name of at most MaxDbBaseNameBytes (DbFileSet.h),
  // so that every file the engine makes beside it fits a file name: a longer one raises
  // EInvalidPersistentFileAction "Database Name too long :: " + the data file's name.
  void Open(const AnsiString& FName, std::uint16_t OpenMode);

  // ---- Virtual operations 0-5 (TKVObjectFile's) --------------------------------------
  // Also True for the encrypted magic, which sets Encrypted.
  bool MagicNoIsOK(std::int32_t Key) override;
  // The register index of Obj's class, adding a new class under the register lock; -1 for
  // anything that is not a stored object. A class that cannot be added (the register lock
  // was not had) raises "RegisterObject Failed::" + class name, so that no stream is ever
  // written with a class index of -1.
  std::int32_t RegisterObject(Platform::TObject* Obj) override;
  bool ThisIsAMultiUserDbFile() override { return true; }
  // Reloads the register list from the lock file unless the register lock is held.
  void ReLoadRegisterList() override;
  // A database stores objects only through their object numbers: always raises
  // "Use WriteIndexedObject".
  void WriteObject(Platform::TObject* ObjOut) override;

  // ---- Virtual operations 6-15 -------------------------------------------------------
  virtual std::unique_ptr<TRemDbControlObj> CreateBlankDBRemControlObj();
  virtual TOffLineSupportBase* OfflineObj() { return nullptr; }
  // Declares the supplementary indexes; called while opening, before the prime index opens.
  virtual void LoadIndexs() {}
  virtual void PreResetDb() {}
  virtual void ResetDb();
  // Sends a transaction text to the server and returns its reply; a local database sends
  // nothing and answers an empty text.
  virtual AnsiString DispatchTransaction(const AnsiString& TxnText);
  // Called with the register index, data version and object number before an object stream
  // is encrypted or decrypted; nothing here.
  virtual void ReviewEncryption(std::uint16_t /*RegIndex*/, std::uint16_t /*Version*/,
                                std::int32_t /*ObjectNo*/) {}
  // Records and logs ErrorStrg, then raises it unless errors are suppressed.
  virtual void LogDbError(const AnsiString& ErrorStrg);
  // Appends one timed line to the log; never raises.
  virtual void LogAMessage(const AnsiString& Strg);
  virtual AnsiString ServerDbName();

  // ---- The database ------------------------------------------------------------------
  std::uint32_t ProcessLockID() const { return FRegisterLock.ProcessLockId(); }
  // Unlocks every prime-index record this database holds.
  void ReleaseAllLocks();
  void IgnorVersionCheck() { FIgnorVersionCheck = true; }
  bool VersionCheckIgnored() const { return FIgnorVersionCheck; }
  bool BulkUpdateInProgress();
  bool RemoteFile() const { return FRemoteFile; }
  bool Encrypted() const { return FEncryption.Encrypted(); }
  bool IsLocked() const { return FRegisterLock.Held(); }
  const AnsiString& IndexFileName() const { return FPrimeIndex.FileName(); }
  const AnsiString& FileObjectLockName() const { return FFileObjectLockName; }
  TRemDbControlObj* DBRemControlObj() const { return FDBRemControlObj; }
  const TShowMessageProc& ShowMessageProc() const { return FShowMessageProc; }
  void SetShowMessageProc(TShowMessageProc Proc) { FShowMessageProc = std::move(Proc); }

  // ---- File names ---------------------------------------------------------------------
  void AllFileNames(Keepsake::TStrmArrayOfStrings& AAllNames);
  void AllFileNamesGeneral(Keepsake::TStrmArrayOfStrings& AAllNames);
  // The supplementary index slot of an extension ("VX7" or ".VX7"); any other length raises
  // Platform::Exception "SupIndxFrmExt::" + extension.
  static TIndexRef SupIndxFrmExt(const AnsiString& AExt);
  // ".VX" + '0'..'9' / 'A'..'Z'.
  static AnsiString IndexExtentionClass(TIndexRef AIndexRef);
  // True when a declared supplementary index works on a local copy of its keys.
  bool RemoteOfflineSupIndexesLoading();

  // ---- Register list and lock file ---------------------------------------------------
  // The register list, loaded first when absent.
  Tallyrack::TKVStringPtrList* RegisterList();
  // Reads the register list from the lock file. With LockWish the register lock is taken
  // and the open stream left in LockStream, for BuildNewLockFile to release. TimeOut: the
  // whole-database lock time-out in seconds (0: its default).
  bool LoadRegisterList(std::unique_ptr<Platform::TStream>& LockStream, bool LockWish,
                        std::int32_t TimeOut = 0);
  // Writes the register list into the lock file through LockStream (creating the file when
  // LockStream is empty) and closes it, which releases the register lock.
  bool BuildNewLockFile(std::unique_ptr<Platform::TStream>& LockStream);
  // The lock-file form of a list, written from / read from position 0.
  static void NonObjStgListToStm(const Tallyrack::TKVStringPtrList& List, Platform::TStream& S);
  static void StmToNonObjStgList(Tallyrack::TKVStringPtrList& List, Platform::TStream& S);
  // Enters AClass in the list of classes never encrypted, registering it first when needed;
  // True when it was not there yet.
  bool BarClassFromEncryption(Keepsake::TPFClass AClass);

  // ---- Prime index ----------------------------------------------------------------------
  TIndexObjectList& GetListofIndexObjects();
  // Brings the index list up to date with the prime index file.
  void BuildIndexRefList();
  // Reads the records past the end of the index list; False when none was read or the last
  // points past the end of the data file. A prime index shorter than the list is deleted
  // (unless another open still uses it) and raises "Index File <name> Not Valid".
  bool ReadInAnIndexFile();
  // Drops trailing index objects that are not recent and point past the data file's end.
  void PurgeIndex();
  // Re-reads one record into its index object, under a shared range lock of its 24 bytes.
  void UpdateIndexRecord(TKVIndexObject* Index);
  // Reads object ObjectNo's record from the prime index under a shared hold of its 24 bytes,
  // through the database's own open, leaving every index object as it is. False, Record
  // untouched, on a remote database, for a record not in the file, or when another open
  // holds the range past the poll.
  bool RecordOnFile(std::int32_t ObjectNo, RObjRef& Record);
  // Writes the records of the index list; only under the register lock. In a bulk update only
  // the records this object appended, and those it changed that no one else has written or
  // locked since it read them.
  void WriteIndexFile();
  // Gives Obj a new object number under the register lock ("Could not Lock Database " + data
  // file name when the lock cannot be had); only its own new record is written.
  void AllocateNewIndex(TKVMultiUserDbBaseObj* Obj);
  std::int32_t NewIndexRefNo();
  // The index object of an object number; nullptr past the end of the prime index.
  TKVIndexObject* RecoverIndexObject(std::int32_t ObjectNo);
  // As RecoverIndexObject, the record re-read; Platform::Exception "Bad Index" when none.
  TKVIndexObject* IndexObjByRefNo(std::int32_t ObjectNo);
  std::int32_t TotalObjectsInDb();

  // ---- Stored objects -------------------------------------------------------------------
  // Reads return the database's cached instance of an object, held and owned by its index
  // object; see TKVMultiUserDbBaseObj.h for what frees it.
  //
  // The stored object of a number; nullptr for a number past the prime index, an empty
  // (deleted) record or a stream without an object. A failure goes to LogDbError as
  // "Indexed Object in Error ::" + number + "::" + text: raised again, or nullptr while
  // errors are suppressed.
  TKVMultiUserDbBaseObj* ReadFileObjectByIndex(std::int32_t Idx);
  // The same for a number carried in an object list: a Tallyrack::TKvIntPtrStringsObject
  // carries it in StoreInt (any other object's address is taken as the number). A number still
  // past the prime index after reading it again raises "Accept Index As Object not Object".
  TKVMultiUserDbBaseObj* ReadFileObjectByIndex(Platform::TObject* IdxAsObject);
  // The stored object of a number when it is of AOfThisClass or derived from it; nullptr
  // otherwise and on any error. The pointer form carries the number as its value and is
  // never dereferenced.
  TKVMultiUserDbBaseObj* ReadFOByIndexASClass(std::int32_t AIdx, Keepsake::TPFClass AOfThisClass);
  TKVMultiUserDbBaseObj* ReadFOByIndexASClass(Platform::TObject* AIdx,
                                              Keepsake::TPFClass AOfThisClass);
  TKVMultiUserDbBaseObj* ReadFOByIndexASClass(const void* AIdx, Keepsake::TPFClass AOfThisClass);
  // Stores a TKVMultiUserDbBaseObj (anything else raises "Inappropriate Object for File (Not
  // TKVMultiUserDbBaseObj)"), giving it a number first when it has none; an object of another
  // database is detached from it and numbered here. The object's index object takes it over
  // and owns it from then on. False for nullptr and for a refused save (see SaveToDb).
  virtual bool WriteIndexedObject(Keepsake::TKVPersistFileObject* ObjOutPtr);
  // Empties an object's record and frees its block; its held object is freed. False for a
  // number at or past the end of the index list, and when another holder has the record
  // locked ("Index Locked" is logged; nothing changes). Other failures raise
  // "DeleteObject Error::" + text.
  bool DeleteObject(std::int32_t IndexNo);
  // Objects read are freed all at once, and application pointers to them left dangling,
  // whenever the index list is made anew: by ResetDb (which every EndBulkUpDate runs),
  // ClearAllIndexFiles and RecoverIndexs, and by closing the database. CacheGeneration counts
  // those renewals; a program that keeps a pointer across such calls notes the count with it
  // and asks CachedObjectStillValid before use (KV_ASSERT_CACHED_OBJECT does so in debug
  // builds). DeleteObject frees one object only: CachedObjectStillValid sees that too while
  // persistent objects are tracked.
  std::uint64_t CacheGeneration() const { return FPrimeIndex.CacheGeneration(); }
  bool CachedObjectStillValid(const Platform::TObject* Obj, std::uint64_t Generation) const;
  // A save ends with UpdateIndexFiles, a delete with DropAnyOccuranceInSecondaryIndexes
  // (Supplementary indexes below).

  // ---- Data blocks and object streams -----------------------------------------------------
  // Gives ThisIndex a block for a stream of StreamSize bytes: a free block of the size, else
  // a new one appended under the register lock; sets its offset (0 when none could be had)
  // and block size. The block carries Content (when given) before it carries ThisIndex's
  // number: an appended one in the write of its header, a free one written before its claim.
  // True then, and the caller need not write the stream again. An append the disk takes only
  // in part is cut off again. Raises "AllocateFileSpace::" + "Object too Large For File",
  // "Data File Full" or a lock or write failure.
  bool AllocateFileSpace(TKVIndexObject* ThisIndex, std::int64_t StreamSize,
                         Platform::TMemoryStream* Content = nullptr);
  // Marks ThisIndex's block free (its record is the caller's to change).
  void ReleaseFileSpace(TKVIndexObject* ThisIndex);
  // A free block of exactly PayloadSize, claimed for ObjectNo with Content (Size bytes, when
  // given) written into it first; its payload offset or 0. Takes one step of the scan for
  // free blocks first, but never while the register lock is held (see PrepareFreeSpace).
  std::int64_t FindExistSpareSpace(std::uint32_t PayloadSize, std::int32_t ObjectNo,
                                   const void* Content = nullptr, std::int64_t Size = 0);
  // One step of the scan for free blocks (one window of the data file at most): called before
  // a new object takes the register lock. Nothing while the lock is held.
  void PrepareFreeSpace();
  // Writes Count filler bytes: 67 'A' then zeros, in pieces of at most 100000 bytes.
  static void WriteJunkDataToStream(Platform::TStream& S, std::int64_t Count);
  // Stores Strm as the object's data under its record lock. Raises (with "PutStream::" in
  // front for failures after the lock) and never answers True for data it did not write.
  // With ExpectLastWrite, a record whose LastWrite differs from it once the lock is taken (it
  // was written since the caller read it) is unlocked unchanged and False answered.
  bool PutStream(Platform::TMemoryStream& Strm, TKVIndexObject* ThisIndex, bool EncryptFirst,
                 const Platform::TDateTime* ExpectLastWrite = nullptr);
  // Reads the object's record and its whole payload under one shared hold of the record's
  // 24 bytes, header and payload with one read where it can: as saves write payload and
  // record only while they hold that range, what is read is whole. The record becomes the
  // index object's current one; False, with the data file not read, for an empty (deleted)
  // record. Otherwise as UpdateIndexRecord and PopStream, which it uses where this form does
  // not apply (bulk update, remote, a record past the end of the file, a damaged block).
  bool ReadRecordAndStream(TKVIndexObject* ThisIndex, Platform::TMemoryStream& Strm,
                           bool DecryptAfter);
  // Fills Strm with the object's whole payload (stream and filler).
  void PopStream(Platform::TMemoryStream& Strm, TKVIndexObject* ThisIndex, bool DecryptAfter,
                 const AnsiString& Reply = AnsiString());
  // Logs a hex and text dump of the data file from AFrom: 40 bytes at a time, the last line
  // the first that starts at or beyond ATo. Never raises.
  void LogErrorBlkData(std::int64_t AFrom, std::int64_t ATo);
  // The free-space cache, nullptr until first needed.
  TDbFreeSpaceObject* FreeSpaceObj() const { return FFreeSpaceObj.get(); }

  // ---- Bulk update ------------------------------------------------------------------------
  // Keeps the register lock for a run of changes: appends and new classes need not take it,
  // free blocks are not reused and prime-index records are not re-read until the end.
  // A start while one is in progress changes nothing; both answer True (a start False when
  // the lock could not be had). EndBulkUpDate resets the database (ResetDb): every cached
  // object read before it is freed, and pointers to them dangle.
  bool StartBulkUpDate();
  bool EndBulkUpDate();

  // ---- Control object and whole-database lock ----------------------------------------------
  // The lock index of this caller: the object number of the lock-id object when that is a
  // stored business object, else 2147483647 (every caller without one shares it).
  std::int32_t CurrentLockIndex();
  // Names the holder of the whole-database lock for the calls that follow (a server sets one
  // object per client session); nullptr clears it. The object is not owned.
  void SetLockIdObject(Platform::TObject* Obj) { FRegisterLock.SetLockIdObject(Obj); }
  Platform::TObject* LockIDObj() const { return FRegisterLock.LockIdObject(); }
  bool SessionBasedLock() const { return FRegisterLock.SessionBased(); }
  // The control object goes away: the database stops pointing at it.
  void ForgetControlObject(TRemDbControlObj* Obj);

  // ---- E-mail set-up (EmailJobRecords.cpp) -------------------------------------------------
  // The set-up record of the first stored TDbEmailCoreObj (read again from the database), the
  // core object stored first when there is none unless ASupressCreate; nullptr when none. The
  // record belongs to its core object, held by the database like every stored object.
  TDbEmailDetailObj* CoreEmailObject(bool ASupressCreate);

  // ---- E-mail sender (TDbEmailSender.h; the jobs in DbEmailSender.cpp) ------------------
  // The sender program's path; empty when it does not exist.
  AnsiString PostwickSendExe() { return TDbEmailSender::ProgramPath(); }
  // The sender's SetUpError with this database's set-up record.
  AnsiString EmailSetUpError(const AnsiString& ADestination);
  // Starts the sender for this database (TDbEmailSender::Start) and logs its command line.
  void StartEmailProcess();
  // Whether the sender this object started last still runs (a remote database asks its
  // server).
  bool EmailProcessStillActive();
  // Makes sure the sender runs for the pending jobs: raises EInvalidPersistentFileAction
  // "EmailStartJob::" + reason for an incomplete set-up, "EmailStartJob:: No Jobs Pending";
  // starts no second sender while one runs. Whether the sender runs now.
  bool EmailStartJob();
  // Queues a job that mails the backup copies of every database file ("Packaged DB::" + data
  // file name; ANotes as its text and ADestination as its recipient when given), then as
  // EmailStartJob. Raises EInvalidPersistentFileAction "EmailAllDbFiles::" + reason before
  // anything is queued; False when the job could not be queued.
  bool EmailAllDbFiles(const AnsiString& ADestination, const AnsiString& ANotes);

  // ---- Class index ------------------------------------------------------------------------
  // The class walkers, created when absent.
  TClassIndexList& ClassIndexs();
  // The next stored object of ClassType (and of its descendants with IncludeDecendants) in
  // object-number order, nullptr at the end of the walk, after which the next call starts
  // again; ForceInitialReset starts again at once. One walker per class name serves every
  // caller, so a walk of a class inside a walk of the same class moves the outer walk too.
  // The object is the database's cached instance. Raises Platform::Exception
  // "DoesItMatch::" + message for a block head that cannot be read.
  TKVMultiUserDbBaseObj* NextPrevObjectByClass(Keepsake::TPFClass ClassType, bool GoBackwards,
                                               bool IncludeDecendants, bool ForceInitialReset);
  // One step of Walker on a remote database: "Cit" with its request through
  // DispatchTransaction, the answer read back into it; the object found, nullptr at the end
  // of the walk or for no walker.
  TKVMultiUserDbBaseObj* GetByClassTransaction(TClassIndexRef* Walker);
  // The server's side of "Cit": a walker without a class takes the client's request, steps
  // once over this database's index list and answers. Raises "Bad Sz" for a malformed request.
  AnsiString RemoteNextPrevByClass(const AnsiString& AData);

  // ---- Objects a database keeps one of (DbOnlyOfClass.cpp) --------------------------------
  // The first stored object of AClass (and of its descendants with IncludeDescendants) in
  // object-number order, looked for in the files as they are now: the register list and the
  // prime index are read again, so an object another process stored since this database read
  // them is found, whatever this database's lists and walkers hold. The walkers' positions are
  // left as they are. The object is the database's cached instance; nullptr when there is
  // none. Remote: the server's walk.
  TKVMultiUserDbBaseObj* FirstStoredOnFile(Keepsake::TPFClass AClass, bool IncludeDescendants);
  struct TOnlyOfClass {
    // Found or made; nullptr when Make gave none.
    TKVMultiUserDbBaseObj* Object = nullptr;
    // Object was made by Make and stored as a new object.
    bool Made = false;
    // What the store of a made one answered (True for one found).
    bool Stored = false;
  };
  using TMakeOnly = std::function<std::unique_ptr<TKVMultiUserDbBaseObj>()>;
  // FirstStoredOnFile, else Make's object stored as a new object. Locally the last look and
  // the store are made under one holding of the register lock (which every new number needs),
  // so that two processes never both store one. A made object belongs to its index object
  // once the store has handed it over (also when the store answered False); one the store
  // raised for before that is freed. Raises what the lock, the look and the store raise.
  TOnlyOfClass FindOrStoreOnly(Keepsake::TPFClass AClass, bool IncludeDescendants,
                               const TMakeOnly& Make);

  // ---- Record locks ---------------------------------------------------------------------
  // Locks (Lock) or unlocks the record of ThisIndex for AProcessLockId (0: this database's
  // id). False when another holder has it, or when a lock past the end of the prime index
  // would extend the file without the register lock.
  bool LockUnlockIndex(TKVIndexObject* ThisIndex, bool Lock, std::uint32_t AProcessLockId);
  // Waits up to ASeconds (re-reading once a second) for another holder's lock to go, then
  // clears whatever lock the record still carries.
  void ForceLockReleaseIn(TKVIndexObject* ThisIndex, std::int32_t ASeconds);
  // Receives one supplementary-index key of an object that a remote client saved; an empty
  // key removes the object from that index. A slot without an index gets one (no key
  // function) for a key, or when its file exists (as last seen by SlotFileExists). Nothing on
  // a remote database. Never raises.
  virtual void RemoteUpdateIdxEntry(int Slot, std::int32_t ObjectNo, const AnsiString& Key);

  // ---- Transaction texts (remote database) -----------------------------------------------
  // A database with RemoteFile set touches no file: every operation that would read or write
  // one builds the text of a transaction (its 3-character code, then the body), hands it to
  // DispatchTransaction and applies the reply to this database's state. The builders below
  // return the whole text; the readers apply a reply. Each body's layout is drawn in the file
  // that builds it (DbTxnRegister.cpp, DbTxnIndex.cpp, DbTxnObjects.cpp, DbTxnActions.cpp).
  // Replies come from a peer: a number that does not read takes the stated default, and a
  // size field or serial form that does not fit the bytes present raises (TKVIndexObject).
  AnsiString BuildIndexTransaction();  // "Bit"
  // A server names object numbers ("Bit", and a new object's number in "Put") that this list
  // grows to, one index object per number. A number more than ServerNumberReach past the
  // list's highest is refused (EInvalidPersistentFileAction, "Server Number Out Of Reach::" +
  // number + "::" + the list's count), the list unchanged: one reply of a few bytes can make
  // this process hold no more than that many index objects more.
  static constexpr std::int32_t ServerNumberReach = 1 << 21;
  void LoadIndexListFromRemoteRslt(const AnsiString& Reply);
  AnsiString BuildNewLockFileTransaction(Platform::TStream& LockStream);       // "Blt"
  AnsiString LoadRegisterObjectTransaction(bool LockWanted, bool BulkUpdate);  // "Lrt"
  // Replaces the register list by the reply of "Lrt" or "Rot"; True when it names a class.
  bool LoadRegisterListFromRemoteRslt(const AnsiString& Reply);
  AnsiString RegisterObjectTransaction(Keepsake::TPFClass AClass);  // "Rot"
  // "Lut": lock ("L") or unlock ("N"); ASeconds > 0 adds "FRC" + seconds (a forced release).
  AnsiString LockUnlockIndexTransaction(const TKVIndexObject* ThisIndex, bool Lock,
                                        std::int32_t ASeconds);
  // "Lut" query: True when the server answers "L" (AskingForSelf) or "O" (otherwise).
  bool ReadRemoteLock(const TKVIndexObject* ThisIndex, bool AskingForSelf);
  // "Lut" still-current query ("Q0"): True when the server answers "V".
  bool RemoteObjectStillCurrent(const TKVIndexObject* ThisIndex);
  AnsiString PopStmTransaction(const TKVIndexObject* ThisIndex);  // "Pot"
  // Applies a "Pot" (or "Lut") reply to ThisIndex and writes the stream it carries into Strm;
  // a reply of the serial form alone writes nothing. Any failure clears Strm and raises
  // Platform::Exception "Transaction Failed::" + message.
  void PopStreamFromResponse(const AnsiString& Reply, TKVIndexObject* ThisIndex,
                             Platform::TMemoryStream& Strm);
  AnsiString PutStmTransaction(Platform::TMemoryStream& Strm, const TKVIndexObject* ThisIndex);
  AnsiString DeleteIndexObjTransaction(const TKVIndexObject* ThisIndex);  // "Dot"
  // Sends "Dot" for ThisIndex. Raises "DeleteObject Error::" + message; a reply that is not
  // empty is the message "Delete Transaction Error::" + reply.
  void RemoteDeleteObject(const TKVIndexObject* ThisIndex);
  AnsiString SimpleRemoteAction(const AnsiString& Command);  // "Smp"
  AnsiString GetBlockFromServerFile(const AnsiString& AFileName, std::int64_t AOffset,
                                    std::int32_t ABlockSize);  // "FtB"
  // "Eml": True exactly when the server answers with an empty reply; never raises.
  bool RemoteEmailAction();
  // "Edb": True exactly when the server answers with an empty reply.
  bool RemoteEmailAllDBAction(const AnsiString& Destination, const AnsiString& Notes);
  // A blank index object of a remote database gets its object number from the server now
  // ("Put" without a stream) and joins the index list; nothing for any other.
  void PreAllocateIndex(TKVIndexObject* ThisIndex);

  // ---- Server side of transactions --------------------------------------------------------
  // What a server's executor calls on its own, local database for a client's request.
  // The object's stored bytes exactly as they lie in the data file (still scrambled when the
  // database is encrypted), the record re-read first; empty for nullptr or an empty record.
  AnsiString PopRemoteStringAsStream(TKVIndexObject* ThisIndex);
  // Stores a client's stream (already scrambled when the database is encrypted). The caller
  // has applied the client's serial form to ThisIndex (ExtractSerialData), so the old record
  // is the client's and the current one the disk's. Raises "Data Record Changed" when the
  // client's record had data and the file's was written since the client read it, asked again
  // under the record's hold as a local save asks it (the record then stays as the other
  // writer left it); a record the client holds locked is taken over with this database's id
  // for the write.
  bool PutRemoteStringAsStream(const AnsiString& StreamText, TKVIndexObject* ThisIndex,
                               std::uint32_t ClientLockId);
  // The end of a client's bulk update: "RemoteWriteIndexFile not Bulk update" outside one;
  // otherwise the bulk update ends as a local one does.
  void RemoteWriteIndexFile();
  // The record transactions of a client, performed here (DbRemoteServerRecords.cpp); each
  // takes the request body (the code stripped) and answers the reply body, or raises.
  //
  // "Lut": State is set to the lock state the request met ("N" unlocked, "O" another's, "L"
  // the client's own or this server's; the caller's value until the record is found), which an
  // error reply carries. Latest reads the record as it lies in the file for a query (nullptr: the
  // record as just re-read); a forced release waits at most MaxForceSeconds (negative: no cap).
  // A status in the client's record other than the file's is set as a local process sets one
  // (TKVIndexObject::SetObjStatus): against the status the client was last shown, which
  // ShownStatus gives for an object number (none: never shown, so a status another set less
  // than half a day ago stands). Without ShownStatus the client's status is set as seen. The
  // engine's own values, 0xFFFE and 0xFFFF, are never set.
  using TLatestRecordReader = std::function<RObjRef(TKVIndexObject*)>;
  using TShownStatus = std::function<std::optional<std::uint16_t>(std::int32_t)>;
  AnsiString ServeLockUnlockIndex(const AnsiString& Body, char& State,
                                  const TLatestRecordReader& Latest = nullptr,
                                  std::int32_t MaxForceSeconds = -1,
                                  const TShownStatus& ShownStatus = nullptr);
  // "Pot": the serial form, with the packed stream unless the object was deleted.
  AnsiString ServePopStream(const AnsiString& Body);
  // "Put": number 0 takes the next number; a number up to PutNumberReach past the objects
  // that the list does not hold yet is made when MayExtendList (the client holds the register
  // lock or runs a bulk update), else "ProcessPutStmTxn::Index out of range".
  static constexpr std::int32_t PutNumberReach = 100000;
  AnsiString ServePutStream(const AnsiString& Body, bool MayExtendList);
  // "Dot": "Unable to delete " + number when the object cannot be deleted.
  void ServeDeleteObject(const AnsiString& Body);
  // The client's process lock id at offset 28 of a serial form; "IndexFromSerial" when short.
  static std::uint32_t SerialLockId(const AnsiString& Body);

  // ---- Simple remote actions and server files (DbSimpleActions.cpp) ----------------------
  // The files this database serves to clients (TDbServedFiles.h), over its data file's name.
  TDbServedFiles ServedFiles() const { return TDbServedFiles(FileName()); }
  // A client's command ("Smp") performed on this, the server's database; the reply text. The
  // commands and their replies are listed in DbSimpleActions.cpp. A refused command raises
  // (EInvalidPersistentFileAction): "No Code For Action::" + command for an unknown one,
  // "Illegal Command File Name ::" + command for a name outside the database folder.
  AnsiString DoSimpleRemoteAction(const AnsiString& ACommand);
  // The full name of a command's argument (the text after its first "^"), confined to the
  // database folder: empty without "^"; the database folder itself for an empty argument. A
  // relative name may hold none of ":", "\\\\", "..", ">\\" and "/" ("\" separates its
  // folders); every name, once each link in it is followed (for a file not there yet, in its
  // folder), must lie below the database folder, itself so resolved, compared exactly. Raises
  // "Illegal Command File Name ::" + command, and says nothing of what lies outside the folder.
  AnsiString DecodeSafeFileTransferPath(const AnsiString& ACommand);
  // The same rule for one name; raises ARefusal.
  AnsiString ConfinedServerFileName(const AnsiString& AName, const AnsiString& ARefusal);
  // The folder of the data file, with its trailing "/".
  AnsiString DatabaseFolder() const;
  // A file's whole content (at most 30000050 bytes) / its size in decimal. Raise name + " Does
  // Not Exist" when it is missing; refused on a remote database.
  AnsiString PackAServerFile(const AnsiString& AName);
  AnsiString PackAServerFileSize(const AnsiString& AName);
  // A transfer copy of a file in "TempSnapShots" of the database folder, named
  // "Tmp~FileTransfer~" + yyyymmdd_hhnnss_ + a 4-digit counter + "Snap.tmp" and created only
  // under a name no other copy has; copies older than 0.2 day are purged first. Its name
  // relative to the database folder ("TempSnapShots\" + name), or "PackFileSnapShotName::" +
  // the failure.
  AnsiString PackFileSnapShotName(const AnsiString& AName);
  // Deletes a file: its name when deleted, else empty. Raises "PackDeleteSnapShot::" + failure.
  AnsiString PackDeleteSnapShot(const AnsiString& AName);
  // "FtB" (its layout in DbTxnActions.cpp): up to the count asked (1 .. 1 MiB) of a file of the
  // database folder from the offset (0 .. its size). Raises "Not enough data", "Corrupted
  // data", "Illegal File::" + name outside the folder (whether or not such a file exists),
  // "Illegal File Block::" + name for a count or offset out of bounds, "No File::" + name.
  AnsiString ServeFileTransferBlock(const AnsiString& ABody);

  // ---- Copies of server files (remote database; DbRemoteFileCopies.cpp) -----------------
  // The size of a server file; 0 for a local database or a reply that is not a number.
  std::int64_t GetSizeOfRemoteFile(const AnsiString& AName);
  // Copies a server file into AStream in 100000-byte blocks; True when every byte came. False
  // for a local database, an empty name or no stream; raises "No Remote File :: " + name for
  // an empty or missing file.
  bool CopyLargeServerFileToStream(Platform::TStream* AStream, const AnsiString& AName);
  // Copies a server file into AStream, or without one into a new local file ALocalName (the
  // offline support's background copy when the database has one and no bulk update runs). A
  // file under 5000001 bytes comes in one reply, a larger one in blocks. True when the bytes
  // written are the file's size. A local file is deleted again when the copy failed (when it
  // is empty also when the copy raised); a stream that stood at 0 is set back to 0. Raises
  // "Remote File :: " + name + ":: Does Not Exist", "No Remote File :: " + name.
  bool StreamACopyOfFileFromServer(const AnsiString& ARemoteName, const AnsiString& ALocalName,
                                   Platform::TStream* AStream);
  // The same, then the server file is deleted (only transfer copies and remote snapshots may
  // be); True when the server confirms the deletion.
  bool StreamACopyOfFileFromServerAndDelete(const AnsiString& ARemoteName,
                                            const AnsiString& ALocalName,
                                            Platform::TStream* AStream);
  // Copies a transfer copy of a server file, which the server makes first; ADelete removes the
  // transfer copy afterwards. Raises "Remote Snapshot failed :: " + copy name.
  bool StreamACopyACopyOfServerFileWithSnapShot(const AnsiString& ARemoteName,
                                                const AnsiString& ALocalName, bool ADelete);
  // Copies a server file into a local file that must not exist yet (raises ALocalName + "
  // Already Exists :: already cannot overwrite" before anything is sent); on a local database
  // a plain file copy.
  bool MakeALocalCopyOfFileFromServer(const AnsiString& ARemoteName, const AnsiString& ALocalName);
  // A fresh snapshot of the server's database fetched into local files: APath joined with
  // ASnapName (the data file; ".VIL" and ".VIP" beside it), the server's copies deleted after.
  // ASnapName receives the local data file's name. Empty on success, else "Snap Shot Error::" +
  // message. Raises "GetARemoteSnapShotOfDb must be remote" on a local database.
  AnsiString GetARemoteSnapShotOfDb(const AnsiString& APath, AnsiString& ASnapName);

  // ---- Encryption (TDbEncryption.h; the switch and the swap in DbEncryption.cpp) --------
  // Every object read and write reads the data file's magic again first, so a process
  // follows another's switch.
  //
  // Takes a private copy of the key; empty: nothing is scrambled. Never written anywhere.
  void SetEncryptionKey(const AnsiString& Key) { FEncryption.SetKey(Key); }
  // Writing the Encrypted property: only a remote database sets the flag so; a local one
  // raises "Can not change encryption here. You must ForceEncrypt The Db".
  void SetEncryptedProperty(bool Value);
  // Local: writes the magic for Value into the data file's first 4 bytes; remote: asks the
  // server to ("SetEncrypted^Y" / "^N", a refusal ignored). Sets the flag.
  void SetEncrypted(bool Value);
  // Convert every object to the other state: False when the database already is in that
  // state (nothing changes), else SwapEncryption.
  bool ForceEncrypt();
  bool ForceDecrypt();
  // Re-writes every object under the opposite state, inside a bulk update, after a snapshot
  // into "SnapBeforeEncrption" of the database folder. Every record it converts stays locked
  // by this database from the read pass until the new magic is written, so other processes'
  // saves of them are refused meanwhile. Any failure puts the converted objects back, keeps
  // the magic, ends the bulk update and answers False (logged with the snapshot's name, and
  // in LastDbError). An empty key raises "You must Populate Encrption Key to Encrypt db".
  // A remote database does it through its server (which holds no key): the server snapshots,
  // every record is locked there before the bulk update, each object travels here and back,
  // and the server is told the new magic inside the bulk update.
  bool SwapEncryption();
  // Scrambles (Encrypt) or unscrambles Length bytes at Buffer in place with the key.
  void BlockDataEncrypt(void* Buffer, std::int64_t Length, bool Encrypt) {
    FEncryption.BlockEncrypt(Buffer, Length, Encrypt);
  }
  // Reads the data file's magic again and sets the flag from it (not while this database's
  // own swap runs, nor for a remote database); the flag. Every object read and write (but
  // the write of a stream that stays in clear), and every read or write of a supplementary
  // index file, calls it first.
  bool RefreshEncryptedFromMagic();
  // Whether streams of the class at register index RegIndex stay in clear.
  bool IsBarredFromEncryption(std::int32_t RegIndex) const {
    return FEncryption.IsBarred(RegIndex);
  }
  // Whether Strm is written in clear whatever the data file's magic says: too short to be
  // scrambled, or of a class barred from encryption.
  bool StaysInClear(Platform::TMemoryStream& Strm) const { return FEncryption.StaysInClear(Strm); }
  // Test seam of the swap: called with the stage and the object number (0 when none) at
  // each stage; it may raise (a failure of that object) or wait. Empty: nothing is called.
  enum class TSwapStage { ConvertObject, BeforeMagicWrite };
  using TSwapTestHook = std::function<void(TSwapStage Stage, std::int32_t ObjectNo)>;
  void SetSwapTestHook(TSwapTestHook Hook) { FSwapTestHook = std::move(Hook); }

  // ---- Snapshots and backups (DbSnapshots.cpp) ----------------------------------------
  // Copies the data file, the lock file and the prime index under this process's register
  // lock (taken here, or the hold of a running bulk update), prime index first, so that no
  // record of the copy points past the copied data file. Names "SNP" + yyyymmdd_hhnnss_ +
  // the data file's name, with ".VIL" and ".VIP" beside it, in APath (".\x" and "./x" are
  // taken inside the database folder; empty: ASnapName's folder), or ASnapName's file name
  // when one is given; ASnapName receives the full name. Copies never overwrite and are
  // dated to the snapshot's start. Empty on success, else "Snap Shot Error::" + message.
  // Remote: with ASnapName given, GetARemoteSnapShotOfDb (a failure raises "Error
  // MakeSnapShotOfDb:" + text); without, the server snapshots into APath of its own folder and
  // ASnapName receives "Server::" + its answer. Answers "Server::" + ASnapName.
  AnsiString MakeSnapShotOfDb(const AnsiString& APath, AnsiString& ASnapName);
  // Deletes every snapshot of this database in APath (empty: "SnapBeforeEncrption" of the
  // database folder). Empty on success, else "Snap Shot Delete Error::" + message. Remote:
  // the server's answer for APath of its own folder.
  AnsiString DeleteSnapShotFiles(const AnsiString& APath);
  // Copies every existing file of the database (at least two must exist) into "BackUp" of
  // the database folder as "BU-DB_" + its name, under the register lock as snapshots are:
  // each goes to a temporary name first and then replaces the old copy in one rename. A
  // failed copy is logged and left out of the list, and its old copy stays. The list of the
  // copies made, owned by the database.
  const std::vector<AnsiString>& PackAllBackupFiles();

  // ---- Supplementary indexes ---------------------------------------------------------------
  // Declares the index of slot ARef with its key function; Raw: its keys are never
  // encrypted. Raises EInvalidPersistentFileAction "Index Reference already Exists" for a
  // slot declared before (the first declaration stays).
  void AddIndex(TDBIndexProc AIndexFunction, TIndexRef ARef, bool Raw);
  // The index of a slot; nullptr when it is not declared.
  TKVSupIndexRef* SupIndex(TIndexRef ARef) const;
  // The file of a slot's index: the prime index's name with the slot's extension; empty for
  // a database without a data file of its own (remote).
  AnsiString SupIndexFileName(TIndexRef ARef) const;
  // A snapshot of the key list of a declared index (later changes of the index's list do not
  // reach it), loaded when absent and, with UpdateFirst outside a bulk update, brought up to
  // date with its file; nullptr for an undeclared slot.
  TKVSupIndexKeyListSnapshot SecondaryIndexStringList(TIndexRef IndexRef, bool UpdateFirst);
  // Scrambles or unscrambles the first Length bytes of Key in place, on an encrypted
  // database for a slot that is not raw.
  void DoIndexStrgEncryptionIfRequired(AnsiString& Key, int Length, TIndexRef ARef, bool Decrypt);
  // The stored object found by key in a declared index (FindFirstExact when ExactMatch, else
  // BestFit), the list loaded as SecondaryIndexStringList does; nullptr when nothing fits, for
  // an undeclared slot, and when AForceClass is given and the object is not of it or derived
  // from it. An entry whose record is empty (its object was deleted) is removed from the index
  // and the search repeated; an object that only cannot be read now keeps its entry. An object
  // read from the file for the lookup must carry the key of its entry: when it does not, even
  // after the list was read again, "Index Key Mismatch ::" + extension + "::" + entry's key +
  // "::Object " + number + "::" + object's key goes to LogDbError (raised unless errors are
  // suppressed) and the result is nullptr.
  TKVMultiUserDbBaseObj* ReadFileObjectBySecondaryIndex(const AnsiString& SecIdx,
                                                        TIndexRef IndexRef, bool ExactMatch,
                                                        bool UpdateFirst,
                                                        Keepsake::TPFClass AForceClass = nullptr);
  // The next (or previous) stored object in key order from the index's cursor; nullptr at the
  // end and for an undeclared slot. Entries of deleted objects are removed on the way, and
  // entries of objects that cannot be read now are passed over.
  TKVMultiUserDbBaseObj* NextPrevObjectBySecondaryIndex(TIndexRef IndexRef, bool GetPrev);
  // The stored object at a position of a declared index's list (below 0 or past the end: the
  // last entry), the list read first when absent or, with UpdateFirst outside a bulk update,
  // brought up to date. An entry of a deleted object is removed and the object now at that
  // position given instead.
  TKVMultiUserDbBaseObj* SetCurrentIndexLocation(std::int32_t NewIndex, TIndexRef IndexRef,
                                                 bool UpdateFirst);
  // ---- Supplementary indexes of a remote database (DbSupIndexRemote.cpp) ------------------
  // Client. Fetches (Save False) or sends (Save True) the key list of AThisIndex, an index of
  // this remote database: "L" when StreamGiven (a read for an update), "N" for a plain read,
  // "Y" with the whole list. Outside a bulk update a plain read goes to the offline support
  // when there is one, and waits for its worker (up to 170 checks 200 ms apart, then
  // Platform::Exception "Unable to Get an Index"). False for anything but a remote database's
  // index; otherwise as RefreshIndexListFromTransactionRtn.
  bool RefreshSupIndexList(Platform::TObject* AThisIndex, const AnsiString& AIndexExt, bool Save,
                           bool StreamGiven);
  // The "Rst" body for AThisIndex (request or answer): "Y" with the list when Save and the
  // index holds one, else "L" when StreamGiven, else "N"; empty for anything but an index.
  AnsiString PackSupIndexList(Platform::TObject* AThisIndex, bool Save, bool StreamGiven);
  // Reads a "Rst" body: AExtension (without its dot), ADate, AAction, and with "Y" its
  // entries into AList (cleared first). True when a list came. Raises Platform::Exception
  // "RefreshSupIndexList::<" + message + ">::" + the body (made fit for a log) for a body
  // under 9 bytes, another action, or an image that does not read.
  bool UnPackSupIndexList(const AnsiString& AData, AnsiString& AExtension, std::int32_t& ADate,
                          TKVSupIndexKeyList* AList, char& AAction);
  // Applies a "Rst" answer to AThisIndex under its reload lock (the offline worker calls it
  // from its thread): "Y" replaces the list unless it is older than the one held, "L"/"N"
  // take the server's date or, with a date of 0 or below, mark that the server has no list.
  // True for "Y". Raises Platform::Exception "RefreshIndexListFromTransactionRtn:" + message,
  // "InxId:" + body for an answer about another index; a body that does not unpack is also
  // logged ("not (ActionChar in [L, N, Y])::" + body).
  bool RefreshIndexListFromTransactionRtn(Platform::TObject* AThisIndex, const AnsiString& AData,
                                          const AnsiString& AIndexExt, bool ALocalCopy);
  // The keys of Obj that travel behind its "Put": every declared index's entry in slot order;
  // empty during a bulk update.
  AnsiString PackageIndexChanges(TKVMultiUserDbBaseObj* Obj);

  // Server (DbSupIndexServer.cpp). Answers a client's "Rst" body. A slot without an index
  // gets one, without key function. An update ("Y") is stored only when its date is the
  // index's date now, or with AForce (the client holds the whole-database lock); the
  // one-argument form forces when a lock-id object is set or a bulk update runs. Raises
  // EInvalidPersistentFileAction "RemoteUpdateIndex::" + message ("RemoteFile npt allowed" on
  // a remote database, "7" when no index can be had).
  AnsiString RemoteUpdateSupplementaryIndex(const AnsiString& AData);
  AnsiString RemoteUpdateSupplementaryIndex(const AnsiString& AData, Platform::TObject* ASession,
                                            bool AForce);
  // Ends the holds of index files kept for ASession's locking reads (nullptr: every hold).
  void ReleaseSupIndexHolds(Platform::TObject* ASession);
  // Ends the holds that have not been used for 10 seconds, logging each.
  void ReleaseIdleSupIndexHolds();

  // Puts every stored object's keys into every declared index (called inside a bulk update,
  // so that the lists are written once at its end). Logs the first object that cannot be read
  // and the number of failures; gives up reading after 50 failures. Never raises for an
  // object.
  void RefreshSecondaryIndexes();
  // When the index of a slot last changed (or the date of its file when last read); 0 for an
  // undeclared slot.
  Platform::TDateTime IndexLastChange(TIndexRef AIndex) const;
  // Puts Obj's keys into every declared index, in slot order (nullptr: every index reads its
  // file again). Nothing while an update of this database runs further up the call chain (a
  // key function that saves objects). A key an index file could not take (the file full at
  // 60000 entries, a write that failed) is reported once every index had its turn, through
  // LogDbError: raised to the saver unless errors are suppressed, then in LastDbError. Other
  // failures are logged only.
  virtual void UpdateIndexFiles(TKVMultiUserDbBaseObj* Obj);
  // Removes a deleted object from every declared index: from the lists in memory during a
  // bulk update, else from each list and its file.
  virtual void DropAnyOccuranceInSecondaryIndexes(std::int32_t ObjectNo);
  // Writes every declared index's list to its file; only while the register lock is held.
  // What an index file could not take (keys past its 60000 entries), one line per index;
  // empty when every key was filed.
  AnsiString WriteSupplementaryIndexs();
  // Makes every declared index read its file again at its next use.
  void ForceSecondaryIndexReload();
  // Deletes the prime index file and every supplementary index file. Raises
  // EInvalidPersistentFileAction "The Index File " + name + " which implies the database is in
  // use. Cannot clear indexs", deleting nothing, while another open of the prime index exists.
  void ClearAllIndexFiles();
  bool FailedtoBuildIndexes() const { return FFailedtoBuildIndexes; }

  // ---- Log ------------------------------------------------------------------------------
  // The database's log (TDbLog.h); the operations below are its.
  const AnsiString& LogFileName() const { return FLog.FileName(); }
  void SetLogFileName(const AnsiString& Name) { FLog.SetFileName(Name); }
  Platform::TDateTime PurgeLogFilesOlderThan() const { return FLog.PurgeOlderThan(); }
  void SetPurgeLogFilesOlderThan(Platform::TDateTime Value) { FLog.SetPurgeOlderThan(Value); }
  bool SuppressDbErrors() const { return FLog.SuppressErrors(); }
  void SetSuppressDbErrors(bool Value) { FLog.SetSuppressErrors(Value); }
  const AnsiString& LastDbError() const { return FLog.LastError(); }
  // A remote database asks its server to log its details; nothing on a local one.
  void LogServerDetails();
  void CloseLogFile() { FLog.Close(); }
  // A server that keeps a database open for days calls it once a day, since the log is
  // otherwise rolled only when a database object first opens it.
  bool RollLogIfLarge() { return FLog.RollIfLarge(); }

 protected:
  // Makes this object a remote database before any use: no file is opened, RemoteFile and
  // remote logging are on, the data version and a process lock id are taken, the application
  // declares its supplementary indexes (LoadIndexs) and the index list holds its placeholder.
  // The transport that derives from this class calls it first, then answers
  // DispatchTransaction.
  void StartRemoteUse();

  // Rebuilds the lock file and the register list from the copy of the list that the control
  // object keeps in the data file (DbRegisterRecovery.cpp). False when there is no control
  // object, its saved list is empty, or the lock file could not be made; never raises.
  virtual bool RecoverRegisterListFromMainFile();

 public:
  // ---- Prime-index rebuild and repair (DbIndexRecovery.cpp, DbBlockRepair.cpp) ----------
  // Rebuilds the prime index (which must not exist) and the index list from the blocks of
  // the data file, inside a bulk update; the dates of a saved prime index (.vip) are kept.
  // Two blocks with one number keep the one the newest saved prime index that names a block
  // for it (.vbx and its later copies, else .vip) names, else the larger. A saved record
  // without data never frees a block. Raises "There were errors in recovered indexs::" + what went
  // wrong, also when the rebuilt index is already in place (duplicates dropped); a rebuild without
  // the register lock leaves no prime index. Also reopens a database closed by
  // ForceIndexRebuild.
  virtual void RecoverIndexs();
  // The copies of the prime index set aside beside this database (.vbx, then .vbx2, .vbx3
  // ... up to .vbx999, each dated when it was made), as they exist, in the order of their
  // names; and the first of those names free (empty when none is). The engine never deletes
  // nor replaces one.
  std::vector<AnsiString> SetAsideNames() const;
  AnsiString FreeSetAsideName() const;
  // Local: saves the prime index under the first set-aside name free (dated now), deletes
  // every index file and closes this object: every later call raises "Database closed for index
  // rebuild", and the next open (or RecoverIndexs) rebuilds. Refused, nothing deleted, while
  // another open of the database exists. Remote: asks the server to rebuild.
  void ForceIndexRebuild();
  // Rebuilds the indexes, then deletes each object whose reading raises and whose error text
  // Confirm accepts; the indexes are rebuilt again when any read failed.
  using TTextConfirmation = std::function<bool(const AnsiString& Text)>;
  void RemoveObjectRaisingExceptions(const TTextConfirmation& ASeekConfirmation);
  // Raises "Database closed for index rebuild" after a local ForceIndexRebuild.
  void CheckNotClosedForIndexRebuild() const;

 protected:
  void RecoverOldIndexRefIfExists();
  void RecoverOldDateInfoIfAvailable();
  // Of two blocks that carry object number AIndex (the list's and ANewIndex's) keeps one and
  // frees the other; takes ANewIndex over.
  void RepairBadIndex(std::int32_t AIndex, std::unique_ptr<TKVIndexObject> ANewIndex);
  // Called with the data file's stream just past a zero flag that is not 0 (APos: that
  // flag): finds the next sound block, lets APrevIndex's block absorb the damaged bytes and
  // leaves APos at the zero flag found and the stream just past it. False when the scan
  // cannot go on.
  bool RecoverFromBadZeroFlag(std::int64_t& APos, TKVIndexObject* APrevIndex);
  // ThisIndex's record points at a block of another object: finds its block by scanning the
  // data file, corrects the record and reads the object's stream (unscrambled) into Strm.
  virtual bool RecoverIndexRecordAndObjStream(Platform::TMemoryStream& Strm,
                                              TKVIndexObject* ThisIndex);
  // The rebuild's walk over the data file's blocks into the index list, and its one write of
  // the whole list into the new prime index.
  void ScanBlocksIntoIndexList();
  // Whether the stream at Payload starts with a class index of the register list and a data
  // version an object can have; True without a register list to judge by.
  bool BlockHoldsAnObject(std::int64_t Payload);
  // Frees the blocks of the rebuilt list that hold no object and empties their records.
  void ReleaseBlocksHoldingNoObject();
  void WriteRebuiltIndexList();
  // Scrambles (Encrypt) or unscrambles an object stream of an encrypted database from its
  // byte 4 on: not a stream shorter than 6 bytes nor one of a barred class. Scrambling reads
  // the magic again first; an encrypted database without a key refuses to write a stream it
  // would scramble: "Encrypted Database requires a Key".
  virtual void DoObjectStrmEncryptionIfRequired(Platform::TMemoryStream& Strm,
                                                std::int32_t ObjectNo, bool Encrypt);

  // The log: its file, the flags of how errors are reported, its copy to a server.
  TDbLog FLog;
  // The e-mail sender: the process started last, the backup copies made for a mailing.
  TDbEmailSender FEmailSender;
  // Encryption: the flag, the key, the classes kept in clear, the state of a swap.
  TDbEncryption FEncryption;
  TShowMessageProc FShowMessageProc;
  AnsiString FFileObjectLockName;
  // The register lock and the control object's holding: what is held, by whom, a bulk
  // update's and a new object's hold.
  TDbRegisterLock FRegisterLock;
  // The prime index: its file, the index list, the state of a rebuild.
  TDbPrimeIndex FPrimeIndex{this};
  std::unique_ptr<TClassIndexList> FClassIndexs;
  bool FIgnorVersionCheck = false;
  AnsiString FRecoveryErrorString;
  bool FRemoteFile = false;
  bool FFailedtoBuildIndexes = false;
  // The control object, held (owned) by its index object like every stored object; nullptr
  // for a remote database and while none was found or stored.
  TRemDbControlObj* FDBRemControlObj = nullptr;
  std::unique_ptr<TDbFreeSpaceObject> FFreeSpaceObj;
  // The supplementary indexes by slot, their raw marks and the slots with files.
  TDbSupIndexSet FSupIndexSet;
  // Opened read only: no file of the database is renamed, deleted or made.
  bool FReadOnly = false;
  // Where the last look at the blocks past those the prime index names stopped: a block
  // boundary, 0 while none was taken (DbIndexCoverage.cpp).
  std::int64_t FCheckedDataEnd = 0;

 private:
  // The control object takes and gives back the register lock and marks its own stores; the
  // class walker reads block heads straight from the data file.
  friend class TRemDbControlObj;
  friend class TClassIndexRef;

  // Whether slot ARef has an index file beside the prime index (TDbSupIndexSet).
  bool SlotFileExists(TIndexRef ARef);
  void OpenSteps(const AnsiString& FName, std::uint16_t OpenMode);
  void CreateFileSet();
  void OpenPrimeIndex(std::uint16_t OpenMode);
  void FindControlObject();
  void CloseSteps();
  // The register index of AClass (Obj: an instance of it, or nullptr), appending it under
  // the register lock when new.
  std::int32_t RegisterStoredClass(Keepsake::TPFClass AClass, Platform::TObject* Obj);
  // Finds or appends AClass in the list in memory (the object file's own registration).
  std::int32_t AppendClass(Keepsake::TPFClass AClass, Platform::TObject* Obj);
  std::int32_t FindClass(Keepsake::TPFClass AClass);
  // Opens the lock file, exclusively with LockWish (that is the register lock), else shared
  // for reading; waits up to 5 s while another open holds it. A locker that finds no lock file
  // puts it back (RecoverLockFileHeld). nullptr when it stayed held or is not there.
  std::unique_ptr<Platform::TStream> OpenLockFileStream(bool LockWish);
  // Puts a lock file that went while the database was open back from the control object's
  // saved register list, as stored now, and answers it held exclusively (the register lock);
  // the register list takes the saved one. nullptr (logged) when there is no control object
  // with a saved list, inside an index rebuild, or when another process put one back first.
  std::unique_ptr<Platform::TStream> RecoverLockFileHeld();
  bool HoldsRegisterLock();
  // Gives back the register lock kept since Index's number was given out (see
  // TDbRegisterLock::NewObjectLockFor): the register list is written, the control object's holding
  // ends, the lock file is closed. Nothing when the lock is not kept for Index.
  void GiveBackNewObjectLock(const TKVIndexObject* Index);
  // Gives the kept register lock back when the scope ends, for the number KeptFor names at
  // that moment (nothing when it is nullptr by then); a failure to give it back is not
  // raised over the failure that ended the scope.
  struct TNewObjectLockGiveBack {
    TKVMultiUserDBObjectFile& Db;
    const TKVIndexObject*& KeptFor;
    ~TNewObjectLockGiveBack();
  };
  // Frees the block whose payload lies at Offset (AllocSize: the size expected, 0 = any).
  void ReleaseBlockAt(std::int64_t Offset, std::uint32_t AllocSize);
  // Moves the prime index (closed by the caller) aside for the next opening to rebuild, under
  // the first set-aside name free (SetAsideNames); the name it now has, empty when another
  // open holds it or the move failed. An earlier copy is never replaced.
  AnsiString SetPrimeIndexAside();
  // Writes ThisIndex's record back unlocked, only while the file still carries this
  // database's id in it; False (nothing written) when the lock was taken away meanwhile.
  bool UnlockOwnRecord(TKVIndexObject* ThisIndex);
  // The steps of LockUnlockIndex and UnlockOwnRecord for a caller that holds the record's
  // 24-byte range itself (HoldRecordRange), as a save holds it across its write. Raise
  // without the "LockUnlockIndex::" prefix, which the caller adds. UnlockOwnHeld with CheckId
  // False writes without reading the record again: only for a range held since the lock.
  void HoldRecordRange(TKVIndexObject* ThisIndex, std::optional<Platform::TPolledRangeLock>& Range);
  bool LockUnlockHeld(TKVIndexObject* ThisIndex, bool Lock, std::uint32_t Id);
  bool UnlockOwnHeld(TKVIndexObject* ThisIndex, bool CheckId);
  void WriteBulkChanges();
  void ReleaseBulkLeftBlocks();
  // ---- Blocks against records (DbIndexCoverage.cpp) -----------------------------------
  // The highest object number carried by the sound blocks from Position (a block boundary)
  // on; Position is left where the look stopped: the end of the file, or a block that is
  // damaged or not yet written whole.
  std::int32_t HighestOwnerFrom(std::int64_t& Position);
  AnsiString ShortIndexText(std::int32_t Owner);
  // At open: a block past those the records name that carries a number the prime index has
  // no record of means the prime index was cut short. It is set aside and rebuilt from the
  // blocks; refused with EInvalidPersistentFileAction "Index File <name> has no record of
  // object <n>, ..." (naming the rebuild) while another process has the database open.
  void CheckIndexCoversDataFile();
  // Before ObjectNo is given out (under the register lock): raises the same error when a
  // block appended since the last look carries ObjectNo or a higher number.
  void CheckNoBlockOwnsNumber(std::int32_t ObjectNo);
  // Before a block of ObjectNo is appended: the prime index holds record ObjectNo (zero
  // records are appended up to it, as a bulk update hands its numbers out from memory).
  void EnsureRecordBeforeBlock(std::int32_t ObjectNo);
  // The remote forms of the operations above (DbTxn*.cpp).
  bool LoadRegisterListRemote(std::unique_ptr<Platform::TStream>& LockStream, bool LockWish);
  std::int32_t RegisterStoredClassRemote(Keepsake::TPFClass AClass, Platform::TObject* Obj);
  bool LockUnlockIndexRemote(TKVIndexObject* ThisIndex, bool Lock, std::uint32_t Id);
  void ForceLockReleaseRemote(TKVIndexObject* ThisIndex, std::int32_t ASeconds);
  bool PutStreamRemote(Platform::TMemoryStream& Strm, TKVIndexObject* ThisIndex);
  void PopStreamRemote(Platform::TMemoryStream& Strm, TKVIndexObject* ThisIndex);
  // A blank index object took the number of a server's reply: the list is padded with index
  // objects up to it and takes the index object over from its new object. Prefix heads the
  // failure when the number is one the list already holds or one out of reach.
  void AdoptServerNumber(TKVIndexObject* ThisIndex, const char* Prefix);
  // Raises when Number lies more than ServerNumberReach past the list's highest number.
  void CheckServerNumberReach(std::int32_t Number, const char* Prefix) const;
  // Applies a "Put" reply; a blank index object that a refused reply numbered is left blank.
  void ApplyPutReply(const AnsiString& Reply, TKVIndexObject* ThisIndex, const char* Prefix);

  // SwapEncryption of a remote database (DbEncryptionRemote.cpp), the key checked already.
  bool SwapEncryptionRemote();
  // Sends "SetEncrypted^Y" or "^N" to the server; raises when it is refused or not answered.
  void SendEncryptedMagic(bool Value);
  // Locks a record the swap converts in the file (this database's id), adopting the record
  // from the file; raises when another holder has it. True when this database held it
  // already (an edit lock of its own).
  bool HoldRecordForSwap(TKVIndexObject* ThisIndex);
  // Writes a held record back, unlocked unless KeepOwnLock, while the file still carries
  // this database's id.
  void ReleaseSwapHold(TKVIndexObject* ThisIndex, bool KeepOwnLock);
  // Re-saves one object's stream from the state From to the other; False for a refused save.
  bool ConvertObjectStream(TKVIndexObject* ThisIndex, bool From);
  // The register lock's stream for a copy: the running bulk update's, or Own, taken here.
  Platform::TStream* HoldRegisterLockForCopy(std::unique_ptr<Platform::TStream>& Own);
  void ReleaseRegisterLockForCopy(std::unique_ptr<Platform::TStream>& Own);

  TSwapTestHook FSwapTestHook;
  bool FCounted = false;
  bool FClosed = false;
};

}  // namespace Sharevault
