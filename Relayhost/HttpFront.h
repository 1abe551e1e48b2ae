#pragma once
// THttpFront: the host's HTTP gateway. Every request is a POST to one path whose body holds one
// frame in the HTTP body form (KVHTTPConnection/HttpBody.h); the reply, always status 200, holds
// the answering frame in the same form, whole (long replies are never cut into chunks here).
//
//   "Sct"        runs the handshake. Admitted: a new session with a random reference id
//                (1 to 2^31-1, unique among live sessions) and the session value, the gateway's
//                clock as a date-time (never 0); the reply's body is those 8 bytes, then the
//                handshake reply, and the body form carries the id. Refused: the 8 bytes are 0
//                and the id is 0. An "Sct" carrying the id of a live session of the same peer
//                address ends that session once its start key is proved (the client's
//                reconnect); one that fails leaves it as it was. At the session cap, or past
//                the gateway's share of it, the handshake is refused like any other: "U".
//   other kinds  go to the session the body's reference id names; an unknown id, or one idle
//                for longer than the idle limit (30 minutes; 30 seconds for a session that has
//                made no request since its handshake), is answered "Err".
//
// A body that holds no whole frame is answered "Err". What reaches the gateway has passed the
// server's limits (HttpServer.h): bodies above 48 MiB, in whatever transfer coding, are refused
// (status 413) before they are read, slow peers are closed at their deadlines, and the memory
// of large bodies in flight together is bounded.
//
// The reference id is the session's only credential on the wire: it is random, expires when
// idle, and handshakes are rate-limited per address by the host. Plain HTTP shows it (and the
// scrambled bodies) to anyone on the path: serve the gateway behind https (a certificate and
// key given to the front) wherever the network is not trusted.
//
// Threads: the HTTP server's workers answer requests at once; requests of one session are
// answered one at a time, in the order they came, and a session holds at most one worker: its
// further requests (a reconnect's handshake and its end among them) wait in its own queue, not
// in a worker, and the server may start one worker more for each session the front may hold
// (THttpLimits::MaxWorkers, set by the host), so that sessions waiting for locks, however many,
// keep no other client from being served.
// Start runs the server; Stop (from any other thread) stops it, waits for its threads and ends
// every session. The constructor raises Platform::Exception when the address or port cannot be
// had or the certificate not loaded.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Bytewell/AnsiString.h"
#include "Relayhost/HttpServer.h"
#include "Wirepact/TransactionTypes.h"

namespace Relayhost {

class THost;
struct TPeer;
struct TSession;

// What the front is given: where it listens, its path, and for https the certificate chain
// and key files (both empty: plain HTTP).
struct THttpFrontSetup {
  std::string Address = "127.0.0.1";
  int Port = 0;
  std::string Path = "/cgi-bin/Relaygate.exe";
  std::string CertFile;
  std::string KeyFile;
  // How long a session may stay idle before its id is no longer taken; one that has made no
  // request since its handshake, only FreshLimitMs.
  std::int64_t IdleLimitMs = 30 * 60 * 1000;
  std::int64_t FreshLimitMs = 30 * 1000;
  // What the server holds every peer to (HttpServer.h); the body cap is 48 MiB, room for a
  // whole frame of the protocol's largest body (32 MiB) in Base64.
  THttpLimits Limits;
};

class THttpFront {
 public:
  THttpFront(THost& Host, THttpFrontSetup Setup);
  ~THttpFront();
  THttpFront(const THttpFront&) = delete;
  THttpFront& operator=(const THttpFront&) = delete;

  int Port() const { return FPort; }
  void Start();
  void Stop();
  // The number of live sessions (expired ones are counted until a sweep).
  int SessionCount();
  // Ends the sessions idle past their limit (every request sweeps, and the host's timer).
  void SweepExpired();

  // Answers one request body from Peer through AReply, now or once the request's session is
  // free; what the server's handler calls.
  void Answer(const Bytewell::AnsiString& ABody, const TPeer& APeer, THttpServer::TReply AReply);

 private:
  struct TGatewaySession;
  using TSessionPtr = std::shared_ptr<TGatewaySession>;
  // AInSlot: the session in whose turn the handshake runs (a reconnect's), else empty.
  Bytewell::AnsiString Handshake(int ARefId, const Bytewell::AnsiString& AFrame, const TPeer& APeer,
                                 const TSessionPtr& AInSlot);
  Bytewell::AnsiString Request(TGatewaySession& ASession, int ARefId,
                               Wirepact::TTransactionTypes AKind, const Bytewell::AnsiString& ACode,
                               const Bytewell::AnsiString& ABody);
  // A live session by id; none for an unknown id or one whose end is under way.
  TSessionPtr Find(int ARefId);
  int NewRefId();
  // Runs ATask in the session's turn: at once on this thread when nothing of the session runs,
  // else after what is queued for it, on a worker.
  void InTurn(const TSessionPtr& ASession, std::function<void()> ATask);
  void NextInTurn(const TSessionPtr& ASession);
  // Takes the session out of use and ends it in its turn; false when its end was under way.
  bool End(const TSessionPtr& ASession);
  // Answers AReply with what AWork gives, or 500 when it raises.
  void Reply(const THttpServer::TReply& AReply, const TPeer& APeer,
             const std::function<Bytewell::AnsiString()>& AWork);
  // Ends the session now (in its turn, or once no worker runs) and forgets it.
  void EndNow(const TSessionPtr& ASession);

  THost& FHost;
  THttpFrontSetup FSetup;
  std::unique_ptr<THttpServer> FServer;
  int FPort = 0;
  std::mutex FMutex;  // guards FSessions
  std::map<int, TSessionPtr> FSessions;
  std::atomic<bool> FStopping{false};
  bool FStopped = false;
};

}  // namespace Relayhost
