#pragma once
// TKVMultiUserDBObjectFile: one open multi-user database, the face applications and the
// server use. It keeps the public operations and the sixteen virtual ones (0-5 are
// TKVObjectFile's) and decides when each step runs and under which lock; its files, its
// construction and open modes are described in TKVMultiUserDBObjectFile.cpp. The state lies
// in the parts it owns, each behind its own header, which the operations delegate to:
//   TDbPrimeIndex       the prime index: its file, the index list, the rebuild's state
//   TDbRegisterLock     the register lock held and the control object's holding
//   TDbSupIndexSet      the supplementary indexes by slot and the slots with index files
//   TDbFreeSpaceObject  the free-space cache of the data file
//   TDbLog              the log: its file, the purge age, how errors are reported
//   TDbEmailSender      the e-mail sender started last, the backup copies for a mailing
//   TDbEncryption       the encryption flag, the key, the classes kept in clear, a swap's state
//   TDbServedFiles      the files a server serves to its clients, confined to the folder
//   TDbRecordLocks      the read-check-write steps of a record's lock (made for each call)
//   TDbRemoteRecords    a remote database's records through its server (made for each call)
//   TDbServerFileCopies a remote database's copies of its server's files (made for each call)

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
#include "Sharevault/TDbRemoteRecords.h"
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
class TDbRecordLocks;
class TDbServerFileCopies;
class TKVMultiUserDbBaseObj;
class TOffLineSupportBase;
class TPositionedReader;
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

// Debug builds: stops when Obj, read at Generation, may have been freed since.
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

  // Opens or creates the database FName in OpenMode (refused past MaxDbBaseNameBytes). An open
  // that meets the database being packed waits for the pack to end, up to 30 s, and is then
  // refused: "Database " + data file + " is being packed: open it again when the pack has
  // ended".
  void Open(const AnsiString& FName, std::uint16_t OpenMode);

  // ---- Virtual operations 0-5 (TKVObjectFile's) --------------------------------------
  bool MagicNoIsOK(std::int32_t Key) override;
  std::int32_t RegisterObject(Platform::TObject* Obj) override;
  bool ThisIsAMultiUserDbFile() override { return true; }
  void ReLoadRegisterList() override;
  void WriteObject(Platform::TObject* ObjOut) override;

  // ---- Virtual operations 6-15 -------------------------------------------------------
  virtual std::unique_ptr<TRemDbControlObj> CreateBlankDBRemControlObj();
  virtual TOffLineSupportBase* OfflineObj() { return nullptr; }
  // Declares the supplementary indexes; called while opening, before the prime index opens.
  virtual void LoadIndexs() {}
  virtual void PreResetDb() {}
  virtual void ResetDb();
  // The server's reply to a transaction text; a local database answers empty.
  virtual AnsiString DispatchTransaction(const AnsiString& TxnText);
  // Called with register index, version and number before a stream is (un)scrambled.
  virtual void ReviewEncryption(std::uint16_t /*RegIndex*/, std::uint16_t /*Version*/,
                                std::int32_t /*ObjectNo*/) {}
  virtual void LogDbError(const AnsiString& ErrorStrg);
  virtual void LogAMessage(const AnsiString& Strg);
  virtual AnsiString ServerDbName();

  // ---- The database (TKVMultiUserDBObjectFile.cpp) ---------------------------------------------
  // A database object belongs to the process that opened it: its open files, the locks it
  // holds in them (which are the open files' own, and so shared with a forked child's copies),
  // its lock id and its threads are that process's. A process forked from it that goes on with
  // its copy of the object is refused every operation on it (ForkedUseText), and the copy's
  // close there lets go of nothing but its descriptors: the child opens the database again.
  bool UsedWhereOpened() const;
  // Raises EInvalidPersistentFileAction ForkedUseText() when not UsedWhereOpened.
  void CheckUsedWhereOpened() const;
  // "Database opened by the process this one was forked from :: " + the data file's name + ...
  AnsiString ForkedUseText() const;
  std::uint32_t ProcessLockID() const { return FRegisterLock.ProcessLockId(); }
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

  // ---- File names (DbFileNames.cpp) ------------------------------------------------------------
  void AllFileNames(Keepsake::TStrmArrayOfStrings& AAllNames);
  void AllFileNamesGeneral(Keepsake::TStrmArrayOfStrings& AAllNames);
  static TIndexRef SupIndxFrmExt(const AnsiString& AExt);
  // ".VX" + '0'..'9' / 'A'..'Z'.
  static AnsiString IndexExtentionClass(TIndexRef AIndexRef);
  bool RemoteOfflineSupIndexesLoading();

  // ---- Register list and lock file (DbRegisterList.cpp) ----------------------------------------
  Tallyrack::TKVStringPtrList* RegisterList();
  bool LoadRegisterList(std::unique_ptr<Platform::TStream>& LockStream, bool LockWish,
                        std::int32_t TimeOut = 0);
  bool BuildNewLockFile(std::unique_ptr<Platform::TStream>& LockStream);
  static void NonObjStgListToStm(const Tallyrack::TKVStringPtrList& List, Platform::TStream& S);
  static void StmToNonObjStgList(Tallyrack::TKVStringPtrList& List, Platform::TStream& S);
  bool BarClassFromEncryption(Keepsake::TPFClass AClass);

  // ---- Prime index (TDbPrimeIndex.h; under which lock in DbPrimeIndex.cpp) ---------------------
  TIndexObjectList& GetListofIndexObjects();
  void BuildIndexRefList();
  bool ReadInAnIndexFile();
  void PurgeIndex();
  void UpdateIndexRecord(TKVIndexObject* Index);
  bool RecordOnFile(std::int32_t ObjectNo, RObjRef& Record);
  // Writes the index list's records; only under the register lock.
  void WriteIndexFile();
  void AllocateNewIndex(TKVMultiUserDbBaseObj* Obj);
  std::int32_t NewIndexRefNo();
  TKVIndexObject* RecoverIndexObject(std::int32_t ObjectNo);
  TKVIndexObject* IndexObjByRefNo(std::int32_t ObjectNo);
  std::int32_t TotalObjectsInDb();

  // ---- Stored objects (DbStoredObjects.cpp) ----------------------------------------------------
  TKVMultiUserDbBaseObj* ReadFileObjectByIndex(std::int32_t Idx);
  TKVMultiUserDbBaseObj* ReadFileObjectByIndex(Platform::TObject* IdxAsObject);
  TKVMultiUserDbBaseObj* ReadFOByIndexASClass(std::int32_t AIdx, Keepsake::TPFClass AOfThisClass);
  TKVMultiUserDbBaseObj* ReadFOByIndexASClass(Platform::TObject* AIdx,
                                              Keepsake::TPFClass AOfThisClass);
  TKVMultiUserDbBaseObj* ReadFOByIndexASClass(const void* AIdx, Keepsake::TPFClass AOfThisClass);
  // Stores an object, numbering it first when new; False for a refused save.
  virtual bool WriteIndexedObject(Keepsake::TKVPersistFileObject* ObjOutPtr);
  // Empties a record and frees its block; False when another holds the record.
  bool DeleteObject(std::int32_t IndexNo);
  // Counts the renewals of the index list, each of which frees every object read.
  std::uint64_t CacheGeneration() const { return FPrimeIndex.CacheGeneration(); }
  bool CachedObjectStillValid(const Platform::TObject* Obj, std::uint64_t Generation) const;

  // ---- Data blocks and object streams (DbDataBlocks.cpp, DbObjectData.cpp) ---------------------
  bool AllocateFileSpace(TKVIndexObject* ThisIndex, std::int64_t StreamSize,
                         Platform::TMemoryStream* Content = nullptr);
  void ReleaseFileSpace(TKVIndexObject* ThisIndex);
  std::int64_t FindExistSpareSpace(std::uint32_t PayloadSize, std::int32_t ObjectNo,
                                   const void* Content = nullptr, std::int64_t Size = 0,
                                   const std::function<void()>& Held = {});
  void PrepareFreeSpace();
  static void WriteJunkDataToStream(Platform::TStream& S, std::int64_t Count);
  bool PutStream(Platform::TMemoryStream& Strm, TKVIndexObject* ThisIndex, bool EncryptFirst,
                 const Platform::TDateTime* ExpectLastWrite = nullptr);
  bool ReadRecordAndStream(TKVIndexObject* ThisIndex, Platform::TMemoryStream& Strm,
                           bool DecryptAfter);
  void PopStream(Platform::TMemoryStream& Strm, TKVIndexObject* ThisIndex, bool DecryptAfter,
                 const AnsiString& Reply = AnsiString());
  void LogErrorBlkData(std::int64_t AFrom, std::int64_t ATo);
  // The free-space cache, nullptr until first needed.
  TDbFreeSpaceObject* FreeSpaceObj() const { return FFreeSpaceObj.get(); }

  // ---- Bulk update (DbBulkUpdate.cpp; its hold in TDbRegisterLock.h) ---------------------------
  bool StartBulkUpDate();
  bool EndBulkUpDate();

  // ---- Control object and whole-database lock (DbControlObject.cpp) ----------------------------
  std::int32_t CurrentLockIndex();
  void SetLockIdObject(Platform::TObject* Obj) { FRegisterLock.SetLockIdObject(Obj); }
  Platform::TObject* LockIDObj() const { return FRegisterLock.LockIdObject(); }
  bool SessionBasedLock() const { return FRegisterLock.SessionBased(); }
  void ForgetControlObject(TRemDbControlObj* Obj);

  // ---- E-mail set-up (EmailJobRecords.cpp) -------------------------------------------------
  TDbEmailDetailObj* CoreEmailObject(bool ASupressCreate);

  // ---- E-mail sender (TDbEmailSender.h; the jobs in DbEmailSender.cpp) ------------------
  // The sender program's path; empty when it does not exist.
  AnsiString PostwickSendExe() { return TDbEmailSender::ProgramPath(); }
  AnsiString EmailSetUpError(const AnsiString& ADestination);
  void StartEmailProcess();
  bool EmailProcessStillActive();
  bool EmailStartJob();
  bool EmailAllDbFiles(const AnsiString& ADestination, const AnsiString& ANotes);

  // ---- Class index (DbClassWalk.cpp, ClassWalkTransaction.cpp) ---------------------------------
  TClassIndexList& ClassIndexs();
  TKVMultiUserDbBaseObj* NextPrevObjectByClass(Keepsake::TPFClass ClassType, bool GoBackwards,
                                               bool IncludeDecendants, bool ForceInitialReset);
  // Visits every stored object of AClass (with IncludeDescendants, of its descendants too) in
  // the order of their blocks in the data file, reading the file and the prime index in
  // windows and holding records in runs, not one by one (DbClassFileWalk.cpp); a remote
  // database walks on its server in number order, a bulk update in number order from its list.
  // Each object is the database's cached instance (one held already is handed as it is), read
  // whole as its record named it under a hold; Visit answers False to end the walk. An object
  // stored for the whole walk is visited once, whatever other processes save or delete
  // meanwhile; one made or deleted during the walk may be visited or not. The walkers of
  // NextPrevObjectByClass are left as they are. The objects visited. Raises what a read by
  // number raises.
  using TClassVisit = std::function<bool(TKVMultiUserDbBaseObj* Obj)>;
  std::int64_t WalkClassInFileOrder(Keepsake::TPFClass AClass, bool IncludeDescendants,
                                    const TClassVisit& Visit);
  TKVMultiUserDbBaseObj* GetByClassTransaction(TClassIndexRef* Walker);
  AnsiString RemoteNextPrevByClass(const AnsiString& AData);

  // ---- Objects a database keeps one of (DbOnlyOfClass.cpp) --------------------------------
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
  TOnlyOfClass FindOrStoreOnly(Keepsake::TPFClass AClass, bool IncludeDescendants,
                               const TMakeOnly& Make);

  // ---- Record locks (DbRecordLocks.cpp; the steps in TDbRecordLocks.h) ----------------------
  bool LockUnlockIndex(TKVIndexObject* ThisIndex, bool Lock, std::uint32_t AProcessLockId);
  void ForceLockReleaseIn(TKVIndexObject* ThisIndex, std::int32_t ASeconds);
  virtual void RemoteUpdateIdxEntry(int Slot, std::int32_t ObjectNo, const AnsiString& Key);
  // Whether the last save of ObjectNo through this database replaced a version this database
  // had saved itself (TKVIndexObject::SavedOverOwnVersion); False when not known.
  bool LastSaveReplacedOwn(std::int32_t ObjectNo) const;

  // ---- Transaction texts of a remote database (DbTxn*.cpp; records in TDbRemoteRecords.h) ---
  AnsiString BuildIndexTransaction();  // "Bit"
  // How far past the list's highest a server's number may lie (TDbRemoteRecords.h).
  static constexpr std::int32_t ServerNumberReach = TDbRemoteRecords::ServerNumberReach;
  void LoadIndexListFromRemoteRslt(const AnsiString& Reply);
  AnsiString BuildNewLockFileTransaction(Platform::TStream& LockStream);       // "Blt"
  AnsiString LoadRegisterObjectTransaction(bool LockWanted, bool BulkUpdate);  // "Lrt"
  bool LoadRegisterListFromRemoteRslt(const AnsiString& Reply);
  AnsiString RegisterObjectTransaction(Keepsake::TPFClass AClass);  // "Rot"
  AnsiString LockUnlockIndexTransaction(const TKVIndexObject* ThisIndex, bool Lock,
                                        std::int32_t ASeconds);
  bool ReadRemoteLock(const TKVIndexObject* ThisIndex, bool AskingForSelf);
  bool RemoteObjectStillCurrent(const TKVIndexObject* ThisIndex);
  AnsiString PopStmTransaction(const TKVIndexObject* ThisIndex);  // "Pot"
  void PopStreamFromResponse(const AnsiString& Reply, TKVIndexObject* ThisIndex,
                             Platform::TMemoryStream& Strm);
  AnsiString PutStmTransaction(Platform::TMemoryStream& Strm, const TKVIndexObject* ThisIndex);
  AnsiString DeleteIndexObjTransaction(const TKVIndexObject* ThisIndex);  // "Dot"
  void RemoteDeleteObject(const TKVIndexObject* ThisIndex);
  AnsiString SimpleRemoteAction(const AnsiString& Command);  // "Smp"
  AnsiString GetBlockFromServerFile(const AnsiString& AFileName, std::int64_t AOffset,
                                    std::int32_t ABlockSize);  // "FtB"
  bool RemoteEmailAction();
  bool RemoteEmailAllDBAction(const AnsiString& Destination, const AnsiString& Notes);
  void PreAllocateIndex(TKVIndexObject* ThisIndex);

  // ---- Server side of transactions (DbRemoteServerSide.cpp, DbRemoteServerRecords.cpp) ---------
  AnsiString PopRemoteStringAsStream(TKVIndexObject* ThisIndex);
  bool PutRemoteStringAsStream(const AnsiString& StreamText, TKVIndexObject* ThisIndex,
                               std::uint32_t ClientLockId);
  void RemoteWriteIndexFile();
  // A client's record transactions performed here (DbRemoteServerRecords.cpp).
  using TLatestRecordReader = std::function<RObjRef(TKVIndexObject*)>;
  using TShownStatus = std::function<std::optional<std::uint16_t>(std::int32_t)>;
  AnsiString ServeLockUnlockIndex(const AnsiString& Body, char& State,
                                  const TLatestRecordReader& Latest = nullptr,
                                  std::int32_t MaxForceSeconds = -1,
                                  const TShownStatus& ShownStatus = nullptr);
  AnsiString ServePopStream(const AnsiString& Body);
  // How far past the list a client's "Put" may number a new object.
  static constexpr std::int32_t PutNumberReach = 100000;
  AnsiString ServePutStream(const AnsiString& Body, bool MayExtendList);
  void ServeDeleteObject(const AnsiString& Body);
  static std::uint32_t SerialLockId(const AnsiString& Body);

  // ---- Simple remote actions and server files (DbSimpleActions.cpp, TDbServedFiles.h) ----------
  TDbServedFiles ServedFiles() const { return TDbServedFiles(FileName()); }
  AnsiString DoSimpleRemoteAction(const AnsiString& ACommand);
  AnsiString DecodeSafeFileTransferPath(const AnsiString& ACommand);
  AnsiString ConfinedServerFileName(const AnsiString& AName, const AnsiString& ARefusal);
  AnsiString DatabaseFolder() const;
  AnsiString PackAServerFile(const AnsiString& AName);
  AnsiString PackAServerFileSize(const AnsiString& AName);
  AnsiString PackFileSnapShotName(const AnsiString& AName);
  AnsiString PackDeleteSnapShot(const AnsiString& AName);
  AnsiString ServeFileTransferBlock(const AnsiString& ABody);

  // ---- Copies of server files (remote database; TDbServerFileCopies.h) ----------------------
  std::int64_t GetSizeOfRemoteFile(const AnsiString& AName);
  bool CopyLargeServerFileToStream(Platform::TStream* AStream, const AnsiString& AName);
  bool StreamACopyOfFileFromServer(const AnsiString& ARemoteName, const AnsiString& ALocalName,
                                   Platform::TStream* AStream);
  bool StreamACopyOfFileFromServerAndDelete(const AnsiString& ARemoteName,
                                            const AnsiString& ALocalName,
                                            Platform::TStream* AStream);
  bool StreamACopyACopyOfServerFileWithSnapShot(const AnsiString& ARemoteName,
                                                const AnsiString& ALocalName, bool ADelete);
  bool MakeALocalCopyOfFileFromServer(const AnsiString& ARemoteName, const AnsiString& ALocalName);
  AnsiString GetARemoteSnapShotOfDb(const AnsiString& APath, AnsiString& ASnapName);

  // ---- Encryption (TDbEncryption.h; the switch and the swap in DbEncryption.cpp) --------
  void SetEncryptionKey(const AnsiString& Key) { FEncryption.SetKey(Key); }
  void SetEncryptedProperty(bool Value);
  void SetEncrypted(bool Value);
  bool ForceEncrypt();
  bool ForceDecrypt();
  bool SwapEncryption();
  void BlockDataEncrypt(void* Buffer, std::int64_t Length, bool Encrypt) {
    FEncryption.BlockEncrypt(Buffer, Length, Encrypt);
  }
  bool RefreshEncryptedFromMagic();
  bool IsBarredFromEncryption(std::int32_t RegIndex) const {
    return FEncryption.IsBarred(RegIndex);
  }
  bool StaysInClear(Platform::TMemoryStream& Strm) const { return FEncryption.StaysInClear(Strm); }
  // The swap's test seam, called at each stage; it may raise or wait. HoldRecords: under the
  // bulk update's hold, before the first record is held.
  enum class TSwapStage { HoldRecords, ConvertObject, BeforeMagicWrite };
  using TSwapTestHook = std::function<void(TSwapStage Stage, std::int32_t ObjectNo)>;
  void SetSwapTestHook(TSwapTestHook Hook) { FSwapTestHook = std::move(Hook); }
  // Test seam of a new object's first save into a free block: called once the block is held
  // and the register lock given back, before anything is written into the block.
  void SetFreeBlockHeldTestHook(std::function<void()> Hook) {
    FFreeBlockHeldTestHook = std::move(Hook);
  }

  // ---- Snapshots and backups (DbSnapshots.cpp) ----------------------------------------
  AnsiString MakeSnapShotOfDb(const AnsiString& APath, AnsiString& ASnapName);
  AnsiString DeleteSnapShotFiles(const AnsiString& APath);
  const std::vector<AnsiString>& PackAllBackupFiles();

  // ---- Supplementary indexes (TDbSupIndexSet.h; DbSupIndex{es,Lookups,Upkeep}.cpp) -------------
  void AddIndex(TDBIndexProc AIndexFunction, TIndexRef ARef, bool Raw);
  TKVSupIndexRef* SupIndex(TIndexRef ARef) const;
  AnsiString SupIndexFileName(TIndexRef ARef) const;
  TKVSupIndexKeyListSnapshot SecondaryIndexStringList(TIndexRef IndexRef, bool UpdateFirst);
  void DoIndexStrgEncryptionIfRequired(AnsiString& Key, int Length, TIndexRef ARef, bool Decrypt);
  TKVMultiUserDbBaseObj* ReadFileObjectBySecondaryIndex(const AnsiString& SecIdx,
                                                        TIndexRef IndexRef, bool ExactMatch,
                                                        bool UpdateFirst,
                                                        Keepsake::TPFClass AForceClass = nullptr);
  TKVMultiUserDbBaseObj* NextPrevObjectBySecondaryIndex(TIndexRef IndexRef, bool GetPrev);
  TKVMultiUserDbBaseObj* SetCurrentIndexLocation(std::int32_t NewIndex, TIndexRef IndexRef,
                                                 bool UpdateFirst);
  // ---- Supplementary indexes of a remote database (DbSupIndexRemote.cpp) ------------------
  bool RefreshSupIndexList(Platform::TObject* AThisIndex, const AnsiString& AIndexExt, bool Save,
                           bool StreamGiven);
  AnsiString PackSupIndexList(Platform::TObject* AThisIndex, bool Save, bool StreamGiven);
  bool UnPackSupIndexList(const AnsiString& AData, AnsiString& AExtension, std::int32_t& ADate,
                          TKVSupIndexKeyList* AList, char& AAction);
  bool RefreshIndexListFromTransactionRtn(Platform::TObject* AThisIndex, const AnsiString& AData,
                                          const AnsiString& AIndexExt, bool ALocalCopy);
  AnsiString PackageIndexChanges(TKVMultiUserDbBaseObj* Obj);

  AnsiString RemoteUpdateSupplementaryIndex(const AnsiString& AData);
  AnsiString RemoteUpdateSupplementaryIndex(const AnsiString& AData, Platform::TObject* ASession,
                                            bool AForce);
  void ReleaseSupIndexHolds(Platform::TObject* ASession);
  void ReleaseIdleSupIndexHolds();

  void RefreshSecondaryIndexes();
  Platform::TDateTime IndexLastChange(TIndexRef AIndex) const;
  virtual void UpdateIndexFiles(TKVMultiUserDbBaseObj* Obj);
  virtual void DropAnyOccuranceInSecondaryIndexes(std::int32_t ObjectNo);
  AnsiString WriteSupplementaryIndexs();
  void ForceSecondaryIndexReload();
  void ClearAllIndexFiles();
  bool FailedtoBuildIndexes() const { return FFailedtoBuildIndexes; }

  // ---- Log (TDbLog.h; DbLogging.cpp) -----------------------------------------------------------
  const AnsiString& LogFileName() const { return FLog.FileName(); }
  void SetLogFileName(const AnsiString& Name) { FLog.SetFileName(Name); }
  Platform::TDateTime PurgeLogFilesOlderThan() const { return FLog.PurgeOlderThan(); }
  void SetPurgeLogFilesOlderThan(Platform::TDateTime Value) { FLog.SetPurgeOlderThan(Value); }
  bool SuppressDbErrors() const { return FLog.SuppressErrors(); }
  void SetSuppressDbErrors(bool Value) { FLog.SetSuppressErrors(Value); }
  const AnsiString& LastDbError() const { return FLog.LastError(); }
  void LogServerDetails();
  void CloseLogFile() { FLog.Close(); }
  bool RollLogIfLarge() { return FLog.RollIfLarge(); }

 protected:
  void StartRemoteUse();

  virtual bool RecoverRegisterListFromMainFile();

 public:
  // ---- Prime-index rebuild and repair (DbIndexRecovery.cpp, DbBlockRepair.cpp) ----------
  virtual void RecoverIndexs();
  std::vector<AnsiString> SetAsideNames() const;
  AnsiString FreeSetAsideName() const;
  void ForceIndexRebuild();
  using TTextConfirmation = std::function<bool(const AnsiString& Text)>;
  void RemoveObjectRaisingExceptions(const TTextConfirmation& ASeekConfirmation);
  void CheckNotClosedForIndexRebuild() const;

 protected:
  void RecoverOldIndexRefIfExists();
  void RecoverOldDateInfoIfAvailable();
  void RepairBadIndex(std::int32_t AIndex, std::unique_ptr<TKVIndexObject> ANewIndex);
  bool RecoverFromBadZeroFlag(std::int64_t& APos, TKVIndexObject* APrevIndex);
  // The log lines of one repair (DbBlockRepair.cpp): at most Left of them (negative: no cap),
  // those past it counted, and one line saying how many at Close.
  struct TRepairLog {
    TKVMultiUserDBObjectFile& Db;
    std::int64_t Left;
    std::int64_t LeftOut = 0;
    bool Full() const { return Left == 0; }
    void Line(const AnsiString& Text);
    void LeaveOut(std::int64_t Lines) { LeftOut += Lines; }
    void Close();
  };
  void LogErrorBlkData(std::int64_t AFrom, std::int64_t ATo, TPositionedReader& Reader,
                       TRepairLog& Log);
  virtual bool RecoverIndexRecordAndObjStream(Platform::TMemoryStream& Strm,
                                              TKVIndexObject* ThisIndex);
  void ScanBlocksIntoIndexList();
  bool BlockHoldsAnObject(std::int64_t Payload);
  void ReleaseBlocksHoldingNoObject();
  void WriteRebuiltIndexList();
  virtual void DoObjectStrmEncryptionIfRequired(Platform::TMemoryStream& Strm,
                                                std::int32_t ObjectNo, bool Encrypt);

  TDbLog FLog;
  TDbEmailSender FEmailSender;
  TDbEncryption FEncryption;
  TShowMessageProc FShowMessageProc;
  AnsiString FFileObjectLockName;
  TDbRegisterLock FRegisterLock;
  TDbPrimeIndex FPrimeIndex{this};
  std::unique_ptr<TClassIndexList> FClassIndexs;
  bool FIgnorVersionCheck = false;
  AnsiString FRecoveryErrorString;
  bool FRemoteFile = false;
  bool FFailedtoBuildIndexes = false;
  // The control object, owned by its index object; nullptr when remote or none.
  TRemDbControlObj* FDBRemControlObj = nullptr;
  std::unique_ptr<TDbFreeSpaceObject> FFreeSpaceObj;
  TDbSupIndexSet FSupIndexSet;
  // Opened read only: no file of the database is renamed, deleted or made.
  bool FReadOnly = false;
  // Where the last look past the blocks the records name stopped: a block boundary, 0 for none.
  std::int64_t FCheckedDataEnd = 0;
  // The objects a bulk update's end could not store (WriteBulkChanges), reported once it ended.
  AnsiString FBulkNotStored;

 private:
  // The control object takes the register lock; the class walker reads block heads.
  friend class TRemDbControlObj;
  friend class TClassIndexRef;

  bool SlotFileExists(TIndexRef ARef);
  void OpenSteps(const AnsiString& FName, std::uint16_t OpenMode);
  void CreateFileSet();
  void OpenPrimeIndex(std::uint16_t OpenMode);
  void FindControlObject();
  void CloseSteps();
  std::int32_t RegisterStoredClass(Keepsake::TPFClass AClass, Platform::TObject* Obj);
  std::int32_t AppendClass(Keepsake::TPFClass AClass, Platform::TObject* Obj);
  std::int32_t FindClass(Keepsake::TPFClass AClass);
  std::unique_ptr<Platform::TStream> OpenLockFileStream(bool LockWish);
  void ReadListUnderHold();
  std::unique_ptr<Platform::TStream> RecoverLockFileHeld();
  bool HoldsRegisterLock();
  void GiveBackNewObjectLock(const TKVIndexObject* Index);
  struct TNewObjectLockGiveBack {
    TKVMultiUserDBObjectFile& Db;
    const TKVIndexObject*& KeptFor;
    ~TNewObjectLockGiveBack();
  };
  // A block's release (DbDataBlocks.cpp): the hold of the whole block, waiting out its
  // readers; the write of its number 0 under that hold; both in one.
  std::uint32_t HoldBlockForRelease(std::int64_t Offset, std::uint32_t AllocSize,
                                    std::optional<Platform::TPolledRangeLock>& Hold);
  bool FreeHeldBlock(std::int64_t Offset, std::uint32_t Length, std::int32_t Owner);
  bool ReleaseBlockAt(std::int64_t Offset, std::uint32_t AllocSize, std::int32_t Owner = 0);
  AnsiString SetPrimeIndexAside();
  bool UnlockOwnRecord(TKVIndexObject* ThisIndex);
  void WriteBulkChanges();
  void ReleaseBulkLeftBlocks();
  // ---- Blocks against records (DbIndexCoverage.cpp) -----------------------------------
  std::int32_t HighestOwnerFrom(std::int64_t& Position, std::int64_t* FileEnd = nullptr,
                                std::int64_t Budget = -1);
  AnsiString ShortIndexText(std::int32_t Owner);
  void CheckIndexCoversDataFile();
  void CheckNoBlockOwnsNumber(std::int32_t ObjectNo);
  // A block found by its number: the number and the block's payload offset.
  struct TNumberedBlock {
    std::int32_t ObjectNo;
    std::int64_t Payload;
  };
  std::vector<TNumberedBlock> BlocksCarrying(std::vector<std::int32_t> Numbers);
  void EnsureRecordBeforeBlock(std::int32_t ObjectNo);
  void NoteOwnAppend(std::int64_t At, std::uint32_t Length);
  bool LoadRegisterListRemote(std::unique_ptr<Platform::TStream>& LockStream, bool LockWish);
  std::int32_t RegisterStoredClassRemote(Keepsake::TPFClass AClass, Platform::TObject* Obj);

  bool SwapEncryptionRemote();
  void SendEncryptedMagic(bool Value);
  bool HoldRecordForSwap(TKVIndexObject* ThisIndex);
  void ReleaseSwapHold(TKVIndexObject* ThisIndex, bool KeepOwnLock);
  bool ConvertObjectStream(TKVIndexObject* ThisIndex, bool From);
  Platform::TStream* HoldRegisterLockForCopy(std::unique_ptr<Platform::TStream>& Own);
  void ReleaseRegisterLockForCopy(std::unique_ptr<Platform::TStream>& Own);
  // The part that copies the server's files, over this database's road (DbRemoteFileCopies.cpp).
  TDbServerFileCopies ServerFileCopies();
  // The part that keeps this remote database's records through its server (DbTxnObjects.cpp).
  TDbRemoteRecords RemoteRecords();
  // The record-lock steps over this database's prime index (DbRecordLocks.cpp).
  TDbRecordLocks RecordLocks();

  TSwapTestHook FSwapTestHook;
  std::function<void()> FFreeBlockHeldTestHook;
  bool FCounted = false;
  bool FClosed = false;
  // The fork of the process that made this object, or opened it last (a remote database is
  // made ready without an open) (Platform/ForkGeneration.h).
  unsigned FOpenedInFork = 0;
};

}  // namespace Sharevault
