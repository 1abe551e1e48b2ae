#pragma once
// THost: the server for remote databases. It admits clients by the access rights, keeps one
// session per admitted connection on a served database, performs each request through the
// database's handler table and answers with whole frames, or with chunks for long replies. Its
// fronts (the TCP front here) only move frames: what a frame means is decided here, the same
// for every front.
//
//   Start: logs the served databases and the access rights' warnings, opens the fronts asked
//          for (TCP, HTTP gateway) and starts the timer (every TimerMs: the lock watch of each open
//          database, and once a day its log rolled when large).
//   Stop:  stops accepting, ends every session (its register and record locks given up),
//          stops the timer, closes the databases. Bounded in time: waits for replies are cut
//          short and sockets closed.
//
// Secrets: the default personality and the session keys are never logged; nor is any
// personality or transaction body. Refusals are logged here with their reason, and the
// client is told only "U".
//
// Threads: one thread per connection (the front's) plus the timer thread call in at once;
// every call on a database runs under that database's mutex. Start raises Platform::Exception
// when a port cannot be had.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Relayhost/Admission.h"
#include "Relayhost/HostLog.h"
#include "Relayhost/HostOptions.h"
#include "Relayhost/ServedDatabases.h"
#include "Wirepact/RemoteDb.h"
#include "Wirepact/TransactionTypes.h"

namespace Relayhost {

using Bytewell::AnsiString;

class TTcpFront;
class THttpFront;

// The options with what they name checked and read.
struct THostSetup {
  THostOptions Options;
  std::vector<std::string> ServedFolders;  // full, resolved paths
  std::string VsaFile;                     // full path
  std::string DefaultPersonality;          // a secret; may be empty (none)
};

// Checks and reads what the options name: every served folder exists, the access rights can
// be read, neither they nor the program (ProgramFile) lie inside a served folder, and the
// default personality file (when given) can be read; without one, the personality comes from
// RELAYHOST_DEFAULT_PERSONALITY. Raises EHostUsage with one line when something is wrong.
THostSetup ResolveHostSetup(const THostOptions& Options, const std::string& ProgramFile);

// Where a connection comes from.
struct TPeer {
  std::string Address;  // dotted IPv4
  int Port = 0;
  std::string Text() const { return Address + ":" + std::to_string(Port); }
};

// The fronts a client comes through. Each may hold at most its share of the sessions
// (THost::FrontShare), so that clients of one front can never take every place.
enum class TFront { Tcp, Http };

// One admitted client on one database.
struct TSession {
  TFront Front = TFront::Tcp;
  std::shared_ptr<TServedDatabase> Database;
  Sharevault::TKVSessionObj* Object = nullptr;  // from the database's pool
  AnsiString Key;                               // scrambles every body of the session
};

class THost {
 public:
  explicit THost(THostSetup Setup);
  ~THost();  // stops
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  void Start();
  void Stop();
  // The fronts' ports; -1 for a front not asked for.
  int TcpPort() const;
  int HttpPort() const;
  THostLog& Log() { return FLog; }
  const THostSetup& Setup() const { return FSetup; }

  // For tests in process: AHandler performs AKind on every database the host opens from now.
  void SetTestHandler(Wirepact::TTransactionTypes AKind, Wirepact::TRemoteDb::THandler AHandler);
  // One round of the timer's work (the timer thread calls it every TimerMs).
  void TimerTick();

  // ---- For the fronts ------------------------------------------------------------------
  // Answers the body of an "Sct" request that came through Front: the reply frame, and the
  // session when admitted. A client that starts a new session in place of one it has (a later
  // handshake on its connection, a reconnect over HTTP) gives EndReplaced, which ends the old
  // one: it is called only once the client has proved its start key and is admitted by the
  // access rights, so that a handshake that fails leaves the old session as it was.
  // A refusal, the session cap included, is "U"; its reason goes only to the log.
  struct THandshakeResult {
    AnsiString Reply;
    std::unique_ptr<TSession> Session;
  };
  THandshakeResult Handshake(AnsiString Body, const TPeer& Peer, TFront Front,
                             const std::function<void()>& EndReplaced = {});
  // Ends a session (nothing when Session is empty).
  void EndSession(std::unique_ptr<TSession>& Session, const TPeer& Peer);
  // The frames answering one request of an admitted session: Body is the request body as it
  // came (scrambled). Waits for the reply at most MaxWaitMs, less when Stopping turns true.
  // A long reply comes in chunks when Chunked, else always as one frame.
  std::vector<AnsiString> Perform(TSession& Session, Wirepact::TTransactionTypes Kind,
                                  const AnsiString& Code, AnsiString Body,
                                  const std::atomic<bool>& Stopping, bool Chunked = true);
  // The error reply frame "Err" + "Error:" + " Txn=" + Code + "::" + Text.
  static AnsiString ErrorFrame(const AnsiString& Code, const std::string& Text);
  bool Stopping() const { return FStopping; }
  // How many sessions Front may hold at once: all MaxSessions when it is the only front, else
  // three quarters of them, the rest kept for the other front.
  int FrontShare(TFront Front) const;
  // The sessions live now through Front.
  int SessionCount(TFront Front);

 private:
  void LogServedDatabases();
  void TimerLoop();
  THandshakeResult Refuse(const TPeer& Peer, const std::string& Reason, double Key);
  // Takes a place for a session of Front; the reason it cannot, else empty.
  std::string TakePlace(TFront Front);
  void GivePlace(TFront Front);

  THostSetup FSetup;
  THostLog FLog;
  TReplayGuard FReplay;
  THandshakeRate FRate;
  std::mutex FHandlersMutex;
  std::vector<std::pair<Wirepact::TTransactionTypes, Wirepact::TRemoteDb::THandler>> FTestHandlers;
  TDatabaseRegistry FRegistry;
  std::unique_ptr<TTcpFront> FTcp;
  std::unique_ptr<THttpFront> FHttp;
  std::mutex FPlacesMutex;
  int FPlaces[2] = {0, 0};  // sessions held, by front

  std::atomic<bool> FStopping{false};
  bool FStarted = false;
  bool FStopped = false;
  std::mutex FTimerMutex;
  std::condition_variable FTimerWake;
  std::thread FTimer;
};

}  // namespace Relayhost
