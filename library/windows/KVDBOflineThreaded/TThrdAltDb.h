#pragma once
// TThrdAltDb: the background thread's own connection to the server database of a remote
// database: a second remote database object, made and used on the background thread alone.
// It is opened with the main database's personality already set, so that its first handshake
// is the main database's (never anonymous), and over HTTP with the main connection's whole
// server text (scheme, host, port and path), so that a gateway served at another path is
// reached too. It has no offline support of its own.
//
// Ownership: owned by its background thread, which alone frees it. Threads: the background
// thread's. Throws what TKVMultiUserDBRemote throws, except DispatchRequest.

#include "Bytewell/AnsiString.h"
#include "Farvault/TKVMultiUserDBRemote.h"
#include "Farvault/TTCPRemoteConnection.h"

namespace KVDBOflineThreaded {

using Bytewell::AnsiString;

class TBGTransactionData;

// What the background connection is opened with, taken from the main database on the
// caller's thread.
struct TAltDbSettings {
  AnsiString ServerDbName;
  // The TCP server's name, or over HTTP the main connection's whole server text.
  AnsiString ServerName;
  int ServerPort = 0;
  bool Http = false;
  AnsiString EncryptionKey;
  AnsiString Personality;
  Farvault::TTCPConnectionSettings Tcp;

  static TAltDbSettings Of(Farvault::TKVMultiUserDBRemote& AMain);
};

class TThrdAltDb : public Farvault::TKVMultiUserDBRemote {
  KV_CLASS(TThrdAltDb, Farvault::TKVMultiUserDBRemote)

 public:
  TThrdAltDb() = default;

  // Opens the connection (open mode 16) as ASettings say, personality first.
  void Connect(const TAltDbSettings& ASettings);
  Sharevault::TOffLineSupportBase* OfflineObj() override { return nullptr; }
  bool Logon(const AnsiString& AUser, const AnsiString& APassword) override;

  // Copies the server file AServerFileName into the new local file ALocalFileName.
  bool OfflineCopyOfFileFromServer(const AnsiString& AServerFileName,
                                   const AnsiString& ALocalFileName);
  // Sends the request's text and stores the reply in its ResponseData; False, never raising,
  // when the exchange fails (an error reply included).
  bool DispatchRequest(TBGTransactionData& ARequest);
  // The "Smp" text of ACommand.
  AnsiString SimpleActionText(const AnsiString& ACommand) { return SimpleRemoteAction(ACommand); }
};

}  // namespace KVDBOflineThreaded
