#pragma once
// A loopback transport for the engine's remote road, before any network exists.
//
// TLoopbackClientDb is a remote database object (it opens no file) whose DispatchTransaction
// hands each request text to an answering function, in the same process, and treats the reply
// as a remote client treats a frame's reply: a reply of another code than the request's
// (an error reply is "Err") raises "DispatchTransaction::" + request code + "<>" + reply code
// + " Result=" + the reply rendered readably, and is logged locally. Every request text is
// kept, so a test can compare the bytes the engine sent.
//
// TLoopbackExecutor is the answering side: it performs each request with the engine's own
// operations on a second database object opened on real files, as a server's executor does,
// and answers with the reply body or an error reply " Txn=" + code + "::" + message (for
// "Lut": " Txn=Lut::" + state character + "::" + message). It serves one client session and
// keeps that session's hold on the server's lock file. "Smp", "FtB" and "Rst" are the engine's
// own (DoSimpleRemoteAction, ServeFileTransferBlock, RemoteUpdateSupplementaryIndex); "Eml" and
// "Edb" are answered with an error reply.
//
// Ownership: the client owns its answering function; the executor refers to the server
// database, which must outlive it, and the client's answering function to the executor.
// Threads: one thread, as the database objects. Test support: kept for the executor's own tests
// to run the same roads against the real handlers.

#include <functional>
#include <memory>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/TStream.h"
#include "Sharevault/TKVMultiUserDBObjectFile.h"

namespace SharevaultTesting {

using Bytewell::AnsiString;

// One reply: its 3-character code and its body.
struct TTxnReply {
  AnsiString Code;
  AnsiString Body;
};

// Answers one request text (code and body).
using TTxnAnswer = std::function<TTxnReply(const AnsiString& Request)>;

class TLoopbackClientDb : public Sharevault::TKVMultiUserDBObjectFile {
  KV_CLASS(TLoopbackClientDb, Sharevault::TKVMultiUserDBObjectFile)

 public:
  // Logs into LogFileName. Sends nothing until Connect.
  TLoopbackClientDb(TTxnAnswer Answer, const AnsiString& LogFileName);
  // Unlocks what it still holds while its transport exists.
  ~TLoopbackClientDb() override;

  // What a remote client does after its handshake: reads the register list from the server
  // and bars the control object's class from encryption.
  void Connect();
  AnsiString DispatchTransaction(const AnsiString& TxnText) override;

  const std::vector<AnsiString>& Requests() const { return FRequests; }
  void ClearRequests() { FRequests.clear(); }
  void SetRemoteLog(bool Value) { FLog.SetCopiesToServer(Value); }

 private:
  TTxnAnswer FAnswer;
  std::vector<AnsiString> FRequests;
};

class TLoopbackExecutor {
 public:
  explicit TLoopbackExecutor(Sharevault::TKVMultiUserDBObjectFile& Server);
  ~TLoopbackExecutor();
  TLoopbackExecutor(const TLoopbackExecutor&) = delete;
  TLoopbackExecutor& operator=(const TLoopbackExecutor&) = delete;

  TTxnReply Answer(const AnsiString& Request);
  // An answering function for a client, bound to this executor.
  TTxnAnswer AsAnswer() {
    return [this](const AnsiString& Request) { return Answer(Request); };
  }
  // The session holds the server's lock file open (the register lock).
  bool HoldsSessionLock() const { return FSessionLock != nullptr; }

 private:
  AnsiString RegisterListText();
  void ReleaseSessionLock();
  AnsiString Bit(const AnsiString& Body);
  AnsiString Sit();
  AnsiString Blt(const AnsiString& Body);
  AnsiString Lrt(const AnsiString& Body);
  AnsiString Rot(const AnsiString& Body);
  AnsiString Lut(const AnsiString& Body, char& State);
  AnsiString Pot(const AnsiString& Body);
  AnsiString Put(const AnsiString& Body);
  AnsiString Dot(const AnsiString& Body);
  AnsiString Smp(const AnsiString& Body);

  Sharevault::TKVMultiUserDBObjectFile& FServer;
  std::unique_ptr<Platform::TStream> FSessionLock;
};

}  // namespace SharevaultTesting
