#pragma once
// TRemoteDb: the database object with which a server performs its clients' transactions. It is
// an ordinary multi-user database (opened by the host with the inherited two-phase Open, mode
// 16) with a table of handlers by transaction kind, the register lock a remote session may
// hold between its requests, and the class functions of the connection handshake.
//
// The handshake ("Sct"), as the server sees it. The client sends
//   scramble(PersonalityAsTransactionData(personality) + FileNameAsTransactionData(file), key)
// where key is an 8-byte start key (a date-time double, little-endian) and scramble XORs data
// byte i with key byte i mod 8. Since the data begins with the client's personality marker, the
// server recovers the key by XOR-ing the first 16 received bytes with each candidate marker:
// the right candidate gives the same 8 bytes twice. Only a key above 4.0 is taken.
//
// THIS IS OBFUSCATION, NOT AUTHENTICATION. One captured handshake gives the start key, the
// personality and, from the reply, the session key of the whole connection; a captured
// handshake can be replayed. Run the TCP road on a trusted network or inside a tunnel, and the
// HTTP road behind https.
//
// Access rights come from the access-rights file (AccessRightsFile.h) beside the server
// program, read anew on every call. Its [AUTHORIZE] keys are tried exactly as written, because
// the marker bytes must match what the client sends, while database sections are compared in
// capitals: a personality with lower-case letters must be spelled in [AUTHORIZE] as the client
// spells it.
//
// Threads: the class functions keep no state and are thread-safe; they raise as stated per
// function. An instance has no lock of its own: like every database object it is used by one
// thread at a time, and its host runs no two handlers, nor a handler and the lock watch, on it
// at once. A host may open several instances on the same files and run requests of different
// sessions on them at once: they exclude each other through the files, as processes do, and
// share what they know of the sessions through one TRemoteSessions (ShareSessions). Sessions
// are named by the host's session objects, which the instance never owns.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/DateTime.h"
#include "Platform/PlatformText.h"
#include "Platform/TStream.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Wirepact/RemoteSessions.h"
#include "Wirepact/TransactionData.h"
#include "Wirepact/TransactionTypes.h"

namespace Wirepact {

using Bytewell::AnsiString;

class TRemoteDb : public Sharevault::TKVMultiUserDBObjectFile {
  KV_CLASS(TRemoteDb, Sharevault::TKVMultiUserDBObjectFile)

 public:
  // The handler of one transaction kind: performs ATxnObj on ADb, writes its reply (or calls
  // SetError) and signals. It answers False only for a refusal it leaves unsignalled, which the
  // host turns into the error reply "Lock Failed"; whatever it raises the host answers with the
  // exception's text.
  using THandler = std::function<bool(TRemoteDb& ADb, TTransactionData& ATxnObj)>;
  using THandlerTable = std::array<THandler, TransactionTypeCount>;

  TRemoteDb();
  // Frees FRemoteLockRegStream first (closing the lock file gives up a register lock still held
  // for a session), then closes the database.
  ~TRemoteDb() override;

  // ---- Executor ------------------------------------------------------------------------
  // The handlers the executor has, by kind; an empty entry is a kind it does not perform (the
  // host answers "Err"). Every new instance starts with this table.
  static THandlerTable ExecutorHandlers();
  // The handler in force for AKind (empty when none).
  const THandler& HandlerFor(TTransactionTypes AKind) const;
  // Puts AHandler in force for AKind on this instance (an empty one removes it).
  void SetHandler(TTransactionTypes AKind, THandler AHandler);

  // "F" when building the indexes failed while the prime index was rebuilt, else "S": the
  // second character of the handshake reply.
  char IndexStateChar() const { return FFailedtoBuildIndexes ? 'F' : 'S'; }

  // ---- Sessions ------------------------------------------------------------------------
  // A session starts without locks: a whole-database lock the control object records for the
  // session object AControlObj (a stored object: its number names the session) is cleared and
  // stored, and AControlObj becomes the lock-id object. Raises the control object's
  // "NewSession::" failures.
  void NewSessionNoLocks(Platform::TObject* AControlObj);
  // A session has ended: the register lock it holds is given up, the records it was last
  // shown locked by a lock id bound to it are unlocked (those alone are read: no walk of the
  // prime index), its ids are unbound, and it is no longer the lock-id object. Never raises:
  // failures are logged, and one record that cannot be unlocked keeps no other locked.
  void EndSession(Platform::TObject* ASession);
  // Gives up whatever the session objects stored in the database still hold from an earlier
  // run of a server (each as NewSessionNoLocks does), and leaves no lock-id object. The host
  // calls it when it opens the database. Answers their object numbers, in number order.
  std::vector<std::int32_t> ClearStaleSessions();
  // Binds a client's process lock id to the session that uses it. False when another session
  // holds it already; 0 is never bound (True).
  bool BindSessionLockId(Platform::TObject* ASession, std::uint32_t ALockId);
  // The record of the sessions this instance serves; its own until ShareSessions gives it the
  // one of every instance on the same files.
  TRemoteSessions& Sessions() { return *FSessions; }
  void ShareSessions(std::shared_ptr<TRemoteSessions> ASessions) {
    FSessions = std::move(ASessions);
  }
  // Whether this instance keeps anything for ASession between its requests: the register lock
  // (its lock file, or a bulk update it started) or the hold of a supplementary index file.
  // Such a session's requests must come to this instance.
  bool HoldsFor(Platform::TObject* ASession);
  // Whether it holds a supplementary index file for any session.
  bool HoldsIndexFiles() const;
  // The session that holds the register lock for a remote client (nullptr when none).
  Platform::TObject* RemoteLockOwner() const { return FRemoteLockOwner; }
  bool HoldsRemoteLock() const { return FRemoteLockRegStream != nullptr; }
  // Hands the open, exclusively held lock file to ASession as its register lock.
  void TakeRemoteLock(std::unique_ptr<Platform::TStream> ALockStream, Platform::TObject* ASession);

  // A restarted server's session AControlObj takes over the register lock the control object
  // records for it: AControlObj becomes the lock-id object and, when it is the recorded
  // holder, the lock file is held for it again. Logs "No FDBRemControlObj" without a control
  // object, "No AControlObj" when AControlObj is not a stored object, and
  // "RecoverSessionBasedLocks::" + the failure's text; never raises.
  void RecoverSessionBasedLocks(Platform::TObject* AControlObj);
  // The session that holds the register lock (its lock file, or a bulk update it started);
  // nullptr when none does.
  Platform::TObject* LockHolder();

  // ---- Handlers of the register list and the prime index ---------------------------------
  // Each performs ATxnObj, whose Caller is the client's session, writes the reply and
  // signals, or makes the error reply " Txn=" + code + "::" + text. The register lock a
  // session holds is its own: another session's request that needs it is refused as
  // contention, and no other session's request releases it.
  //
  // "Bit": the highest object number, decimal, the index list first brought up to the
  // client's highest number when it differs; a number below 0 (or none) reads nothing.
  void ProcessBuildIndexTxn(TTransactionData& ATxnObj);
  // "Sit": the end of a client's bulk update (the prime index written, "RemoteWriteIndexFile
  // not Bulk update" outside one), or of a session-based lock.
  void ProcessPutIndexFileTxn(TTransactionData& ATxnObj);
  // "Blt": the client's register list replaces the server's only when it extends it and the
  // session holds the register lock ("Register Lists Differ", "Register Lock not Held"); then
  // every lock of the session is released, whatever happened before.
  void ProcessBuildNewLockFileTxn(TTransactionData& ATxnObj);
  // "Lrt": the register list, "L" taking the register lock for the session ("LE" a bulk
  // update) and "N" giving it up. False, unsignalled, when the lock was asked for and not had
  // (the host answers "Lock Failed"); a failure in making the reply is an error reply.
  bool ProcessGetRegObjTxnCanLock(TTransactionData& ATxnObj);
  // "Got": the number of objects, decimal; a failure reaches the host.
  void ProcessGetTotalObjects(TTransactionData& ATxnObj);
  // "Rot": registers a class (under the register lock, taken for the request unless the
  // session holds it) and answers the register list; a class listed already takes no lock.
  // The list is written and the session's lock file given up in every case.
  void ProcessRegisterNewObjectTxn(TTransactionData& ATxnObj);

  // ---- Handlers of records --------------------------------------------------------------
  // The client's process lock id (offset 28 of the serial form) is bound to the first session
  // that uses it: a request carrying an id bound to another live session gets the error reply
  // with state "O" and "Lock Id held by another session".
  //
  // "Lut": the lock state or the record; a forced release waits at most 60 seconds and is
  // logged with both ids; a failure's reply carries the state.
  void ProcessLockUnlockIndexTxn(TTransactionData& ATxnObj);
  // "Pot": the record's serial form and packed stream; a body too short for a serial form
  // reaches the host.
  void ProcessPopStmTxn(TTransactionData& ATxnObj);
  // "Put": stores the client's stream; numbers past the list are made only while the session
  // holds the register lock or runs a bulk update. A body too short for a serial form
  // reaches the host.
  void ProcessPutStmTxn(TTransactionData& ATxnObj);
  // "Dot": deletes the object.
  void ProcessDelObjTransaction(TTransactionData& ATxnObj);
  // "Cit": one step of a client's class walk (the engine's RemoteNextPrevByClass); a malformed
  // request gets the error reply "Bad Sz".
  void ProcessNextPrevByClass(TTransactionData& ATxnObj);
  // "Rst": a client's key list request (the engine's RemoteUpdateSupplementaryIndex); a locking
  // read holds the index file for this session alone, and an update is taken whatever its date
  // only from the session that holds the whole-database lock.
  void ProcessRefreshSupIndexListTxn(TTransactionData& ATxnObj);
  // The 24-byte record of AIndex's object as it lies in the prime index file now (zeros for
  // nullptr); the index object's copy is neither used nor changed. Raises "Failed to Read
  // LatestIndex " + number when the whole record cannot be read.
  Sharevault::RObjRef LatestIndexRecord(Sharevault::TKVIndexObject* AIndex);

  // ---- Handlers of commands, server files and e-mail (RemoteDbActionHandlers.cpp) -------
  // "Smp": the command's answer (DoSimpleRemoteAction); a refusal or failure reaches the host.
  // "SetEncrypted" is accepted only from the session that holds the bulk update,
  // "ForceIndexRebuild" only while no other session is open here (and, as the engine checks,
  // no other process has the database open).
  void ProcessSimpleRemoteActionTxn(TTransactionData& ATxnObj);
  // "FtB": a block of a file of the database folder (ServeFileTransferBlock).
  void ProcessFileTransferBlock(TTransactionData& ATxnObj);
  // "Edb": the database's files mailed, only to a destination the access rights list in
  // [EMAIL]; any refusal or failure is the fixed error reply ":: Unable to Email Db", its
  // reason logged here only.
  void ProcessEmailRemoteDb(TTransactionData& ATxnObj);
  // "Eml": the sender started for the pending jobs; otherwise the fixed error reply "No Job
  // Started", its reason logged here only.
  void ProcessEmailFromRemoteDb(TTransactionData& ATxnObj);
  // The access-rights file whose [EMAIL] section names the addresses a client may have the
  // database mailed to (the host's own); AuthoriseFileName until set.
  void SetAccessRightsFile(const Platform::UnicodeString& AFileName) {
    FAccessRightsFile = AFileName;
  }

  // ---- Lock watch ----------------------------------------------------------------------
  // Sets the deadline of the session's register lock: now + 20 minutes for a bulk update,
  // else now + 10 seconds. A later call replaces it.
  void StartWatchTimerEvent(bool ABulk);
  // Releases the session's locks when forced or once the deadline has passed: logs
  // "TimerEventCheckReleaseLocks Locks Released", frees the lock stream, clears the lock-id
  // object and the deadline. Nothing happens while nothing is held. Never raises.
  void TimerEventCheckReleaseLocks(bool AForceRelease);
  Platform::TDateTime LockTimeOut() const { return FLockTimeOut; }

  // ---- Handshake (class functions) -----------------------------------------------------
  // "Pr^~}" + APersonality + "e~}^" when APersonality has at least 8 characters, else the fixed
  // "Pr^~}NO PERSONALITYe~}^".
  static AnsiString PersonalityAsTransactionData(const AnsiString& APersonality);
  // "fn^~}" + AFileName + "e~}^".
  static AnsiString FileNameAsTransactionData(const AnsiString& AFileName);
  // The bytes between the first "Pr^~}" of AData and the first "e~}^" after it; empty when
  // either is missing or nothing lies between. The searches stop at a zero byte.
  static AnsiString PersonalityFromTransactionData(const AnsiString& AData);
  // The same between "fn^~}" and the next "e~}^".
  static AnsiString FileNameFromTransactionData(const AnsiString& AData);

  // The access-rights file: the running program's full path with its extension changed to
  // ".vsa" (added when it has none); empty when the system cannot name the program.
  static Platform::UnicodeString AuthoriseFileName();

  // The server's side of the handshake, over the request body AData: True when the client may
  // use the database it names.
  //   AKey: the start key found (NonAuthStartupKey when none; a refusal is scrambled with it).
  //   ADbFileName: the file name the client sent, or "No Db Found" when no start key was found,
  //     or "No Authorise File::" + the file's name when there is no access-rights file.
  //   ACurrentPersonality: the client's personality in capitals (empty when no key was found).
  // When a key is found, AData is unscrambled in place: the caller's text holds the plain
  // handshake data afterwards.
  // Raises "RecoverStartupKey::[DATABASES] Database not Known::" + the database's bare name
  // in capitals when [DATABASES] does not list it, and the platform's stream exceptions when
  // the access-rights file exists but cannot be read.
  static bool RecoverStartupKey(AnsiString& AData, const AnsiString& ADefaultPersonality,
                                Platform::TDateTime& AKey, AnsiString& ADbFileName,
                                AnsiString& ACurrentPersonality);
  // The same with the access-rights file named by the caller (a host's own setting) in place
  // of AuthoriseFileName.
  static bool RecoverStartupKey(AnsiString& AData, const AnsiString& ADefaultPersonality,
                                const Platform::UnicodeString& ARightsFileName,
                                Platform::TDateTime& AKey, AnsiString& ADbFileName,
                                AnsiString& ACurrentPersonality);

  // The start key that the first 16 bytes ALocalKeyRecord of a request would carry if the
  // client's personality were APersonality; NonAuthStartupKey when they do not fit it.
  static Platform::TDateTime TestConnectionData(const AnsiString& ALocalKeyRecord,
                                                const AnsiString& APersonality);

  // A session that was open when another switched the encryption was told the old state at
  // its handshake, and would read and store objects and keys under it: its requests that carry
  // stored data ("Lut", "Pot", "Put", "Cit", "Rst") are answered with the error reply
  // "Encryption changed: connect again" until it ends. True when ATxnObj was answered so.
  bool RefuseIfEncryptionChanged(TTransactionData& ATxnObj);

  // A data file name as the access rights know it: without folder (of either separator) and
  // extension, ASCII letters in capitals.
  static AnsiString BareDatabaseName(const AnsiString& AFileName);

 protected:
  // The lock file held open exclusively while a remote session holds the register lock; owned.
  std::unique_ptr<Platform::TStream> FRemoteLockRegStream;
  // When the lock watch releases the session's locks; 0 when none is pending.
  Platform::TDateTime FLockTimeOut = 0;
  // The session that took FRemoteLockRegStream or started the bulk update; identity only.
  Platform::TObject* FRemoteLockOwner = nullptr;

 private:
  // Where a session's holdings in the control object are given up.
  void ReleaseControlObjectHoldings(Platform::TObject* ASession);
  // Writes the register list back through the session's lock file and closes it, which ends
  // the register lock and the holding the control object records for the session.
  void GiveUpRemoteLock();
  // Releases every lock of the session that holds the register lock: its recorded holding
  // (through the control object, which also ends a bulk update's lock), its lock file, the
  // lock-id object and the deadline. A control object that fails to release is logged and
  // dropped, and the lock file closed all the same. Never raises.
  void ReleaseHeldLocks();
  // A control object dropped after a failed release is found again by a walk of its class;
  // every operation on the register lock calls this first. Never raises.
  void FindDroppedControlObject();
  // While another session's bulk update runs, record locks are neither taken nor checked: a
  // "Put" or "Dot" of a record whose lock on file is not the requesting client's raises
  // "Attempt to Write Object Locked by other User" here instead.
  void RefuseLockedDuringOthersBulk(const AnsiString& ABody, Platform::TObject* ACaller);
  // The error reply " Txn=" + code + "::" + AText.
  static void ReplyError(TTransactionData& ATxnObj, const std::string& AText);

  THandlerTable FHandlers;
  // Set when a failed release dropped the control object, until it is found again.
  bool FControlObjectDropped = false;
  Platform::UnicodeString FAccessRightsFile;
  // What the server knows of the sessions, shared by every instance on the same files.
  std::shared_ptr<TRemoteSessions> FSessions = std::make_shared<TRemoteSessions>();
};

}  // namespace Wirepact
