#pragma once
// TKVMultiUserDBRemote: the database object an application opens when its database may live
// on a server. Given no server text it is an ordinary local database (opened on its files as
// TKVMultiUserDBObjectFile opens them). Given one it opens no file: it connects over TCP
// (TTCPRemoteConnection) or through the server's HTTP gateway (the HTTP transport registered at
// start-up, HttpConnectionMaker.h), runs the handshake, and from then on every engine request that
// would touch a file arrives at DispatchTransaction, which packs it with the session key,
// sends it, waits for the reply of the same code and hands the reply body to the engine.
//
// Open state: a remote database is open exactly while its connection is connected and
// admitted. A refused handshake ("U") leaves the object alive but closed, without an
// exception; every request then fails "DispatchTransaction::Db Not Available".
//
// Log: a remote database logs locally into the user's data folder (UserDataFolder), in
// "Velmor Solutions/Remote_" + the data file's base name + ".log"; the folder is made
// private to the user. Log lines written during an exchange, and the connection's own lines,
// stay local: they never travel to the server.
//
// Secrets: the personality is the client's credential; texts that would show it show "<***>".
// The send and receive hooks (SetTransactionLogging) see every request and reply in plain
// text, before scrambling and after unscrambling: a debugging aid, to be set only where the
// data may be seen.
//
// Read only: a database created with open mode 17 refuses every request that would change the
// server's files or locks with "Read Only Database", before anything is sent.
//
// Two-phase construction as every database object: construct, then Create. A descendant's
// LoadIndexs (its supplementary indexes) runs inside Create.
// Ownership: the database owns its connection. One thread at a time; every exchange runs on
// the caller's thread. Failures raise Keepsake::EInvalidPersistentFileAction (transport and
// protocol failures with "DispatchTransaction::" in front) and Platform::Exception.

#include <cstdint>
#include <functional>
#include <memory>

#include "Bytewell/AnsiString.h"
#include "Farvault/TBaseRemoteConnection.h"
#include "Farvault/TConnectionOwner.h"
#include "Farvault/TTCPRemoteConnection.h"
#include "Platform/PlatformText.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"
#include "Sharevault/TOffLineSupportBase.h"

namespace Farvault {

// Called with one request text, or one reply body.
using TAccessEachTransactionProc = std::function<void(const AnsiString& AData)>;

class TKVMultiUserDBRemote : public Sharevault::TKVMultiUserDBObjectFile, public TConnectionOwner {
  KV_CLASS(TKVMultiUserDBRemote, Sharevault::TKVMultiUserDBObjectFile)

 public:
  TKVMultiUserDBRemote();
  // Unlocks what it still holds on the server while the connection exists, then closes.
  ~TKVMultiUserDBRemote() override;

  // Opens the database. AEncryptionKey (when not empty) is the key of its stored objects.
  // AServerName empty: the local database AdbFileName in AOpenMode, nothing more. Otherwise a
  // TCP connection to AServerName at APort for the database the server knows as AdbFileName;
  // AHTTP, or a server text holding "://", asks for HTTP: AServerName is then the gateway's
  // text ([scheme "://"] host [":" port] ["/" path]) and APort is not used. Raises the
  // connection's failures ("Reconnect Error::" + text when a TCP server cannot be reached, the
  // HTTP connection's texts, "No HTTP transport in this program" when none was registered) and
  // "RefreshDbInternals::" + text for a failure after the handshake.
  void Create(const AnsiString& AdbFileName, std::uint16_t AOpenMode,
              const AnsiString& AEncryptionKey, const AnsiString& AServerName, int APort,
              bool AHTTP, TTCPConnectionSettings ASettings = {});

  // The transport of every remote request: AData is the 3-character code and the body; the
  // reply body is the result. Failures: see the header comment.
  AnsiString DispatchTransaction(const AnsiString& AData) override;
  // The offline support, made on first use by the maker registered at start-up
  // (OfflineSupportMaker.h) and owned by this database; nullptr when none was registered.
  // Called twice it gives the same object. It is stopped and freed first when the database
  // goes, before the connection.
  Sharevault::TOffLineSupportBase* OfflineObj() override;
  // The database file name as the server knows it; empty when local.
  AnsiString ServerDbName() override;
  AnsiString ServerName() const;
  int ServerPort() const;
  // Whether the connection is the HTTP transport's.
  bool IsHttpConnection() const;
  // Whether a server answers at ACurrentServer on AServerPort, asked before opening: a probe
  // connection opened and closed again (ProbeServerAt). False, with the reason in
  // AErrorResponse, for a port nobody listens on; never raises for an unreachable server.
  static bool ConfirmServerAt(const AnsiString& ACurrentServer, int AServerPort, int ASecondsToWait,
                              AnsiString& AErrorResponse);
  // A descendant's log-on; raises "Abstract Error" here.
  virtual bool Logon(const AnsiString& AUser, const AnsiString& APassword);

  void SetTransactionLogging(TAccessEachTransactionProc AAccessEachTransactionSend,
                             TAccessEachTransactionProc AAccessEachTransactionRx);
  const AnsiString& Personality() const { return FPersonality; }
  // The key Create was given (empty when none), for a second connection of the same
  // application to the same database (the offline support's background connection).
  const AnsiString& CreatedWithKey() const { return FCreatedWithKey; }
  // Stores the personality; with a connection, reconnects with it (a new handshake and a new
  // session key) and then is open or closed as the server answers.
  void SetPersonality(const AnsiString& APersonality);
  // After a handshake: encryption flag, open state, register list, the control object's class
  // kept out of encryption, and the supplementary indexes rebuilt in a bulk update when the
  // server's first index build failed. Raises "RefreshDbInternals::" + text.
  void RefreshDbInternals();
  // Writes AText to the local log only.
  void LogATransmissionMessage(const AnsiString& AText) override;
  AnsiString ConnectionPersonality() const override { return FPersonality; }

  TBaseRemoteConnection* ConnectionObj() const { return FConnectionObj.get(); }

 private:
  // True for a request that changes the server's files or locks.
  static bool IsWrite(const AnsiString& AData);

  std::unique_ptr<TBaseRemoteConnection> FConnectionObj;
  AnsiString FPersonality;
  TAccessEachTransactionProc FAccessEachTransactionSend;
  TAccessEachTransactionProc FAccessEachTransactionRx;
  bool FReadOnly = false;
  AnsiString FCreatedWithKey;
  // Declared last: freed first, while the connection and the database it serves still stand.
  std::unique_ptr<Sharevault::TOffLineSupportBase> FOfflineObj;
};

// The part of APath after its last "/", "\" or ":"; the whole text when it has none.
AnsiString BaseFileName(const AnsiString& APath);
// The folder of the remote database's log: the user's data folder.
Platform::UnicodeString GetMyAppsDataFolder();

// The transport's description, set by FarvaultStartUp and cleared by FarvaultShutDown.
extern AnsiString ServiceDetails;
void FarvaultStartUp();
void FarvaultShutDown();

}  // namespace Farvault
