#pragma once
// THttpServer: the small HTTP/1.1 server under the gateway. It serves one kind of request, a
// POST to one path, and holds every peer to limits that no peer can talk it out of:
//
//   body cap     every body, whatever its transfer coding, at most MaxBody bytes: a larger
//                Content-Length is refused (413) as soon as the head is read, a chunk as soon
//                as its size line would pass the cap, before any of its bytes is read. A body
//                in a content coding (gzip, ...) is refused (415).
//   memory       bodies up to SmallBody need nothing more; larger ones together hold at most
//                BodyBudget bytes: a request that would pass it is refused (503) before its
//                body is read, or when a chunk would pass it.
//   deadlines    a request's head must come whole within HeadMs of its first byte (on a new
//                connection: of the accept, its TLS handshake included), its body within
//                BodyMs of the head's end; a connection waits KeepAliveMs at most for the next
//                request, counted from when the peer has taken the whole reply (acknowledged
//                its last byte: a peer still taking a reply is not idle, however slowly it
//                reads). A peer that misses one is closed, however its bytes trickle in, and
//                one that takes nothing of a reply for WriteMs is cut off at once (reset).
//   connections  at most MaxConnections at once, MaxConnectionsPerAddress from one address; one
//                more is closed at once.
//   workers      reading and writing are asynchronous on the server's own thread and never
//                hold a worker: only whole requests go to the Workers threads that answer
//                them, so slow peers cannot occupy any of them. A handler may answer later,
//                from any thread, and give its worker back at once: what must wait for
//                something else (another request of the same client) need hold none. Over
//                plain HTTP the thread that answers writes what the socket takes of the reply
//                at once, never waiting for it; the rest, if any, goes out from the server's
//                thread. A request (or job) that finds every worker busy starts one more, up
//                to MaxWorkers, rather than wait for handlers that may all wait for something
//                else; workers once started stay until the server stops.
//
// A method HTTP does not name is answered 501, any other but a POST to the path 404, and
// malformed heads 400 (HTTP/1.0 and 1.1 are served, "Expect: 100-continue" is answered; an
// HTTP/1.0 peer's connection is kept only when it asks, and the answer says so). Every refusal
// closes the connection, and so does the answer to an HTTP/1.0 request with a transfer coding.
//
// Threads: Start runs the server's thread and its workers; the handler runs on a worker, for
// many requests at once, and so does every job Post is given. Stop (from any other thread)
// closes every connection and joins every thread; a handler or job still running finishes
// first, and the jobs not yet started are dropped. The constructor raises Platform::Exception
// when the address or port cannot be had, or the certificate and key not loaded.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Relayhost {

struct TPeer;

struct THttpLimits {
  std::size_t MaxBody = 48u * 1024u * 1024u;
  std::size_t SmallBody = 256u * 1024u;
  std::size_t BodyBudget = 96u * 1024u * 1024u;
  int HeadMs = 10000;
  int BodyMs = 120000;
  int KeepAliveMs = 5000;
  int WriteMs = 60000;
  int MaxConnections = 512;
  int MaxConnectionsPerAddress = 32;
  // Workers started with the server, and how many there may be at most.
  int Workers = 8;
  int MaxWorkers = 8;
};

struct THttpServerSetup {
  std::string Address = "127.0.0.1";
  int Port = 0;  // 0: any free port
  std::string Path;
  // For https, the certificate chain and key files (PEM); both empty: plain HTTP.
  std::string CertFile;
  std::string KeyFile;
  THttpLimits Limits;
};

class THttpServer {
 public:
  // The answer to one request: the reply's body (status 200), or Failed (status 500). Only its
  // first call counts; it may be called from any thread, and when every copy of it is gone
  // uncalled, the request is answered 500.
  using TReply = std::function<void(std::string Body, bool Failed)>;
  // Takes the body of one request from Peer (it may take the body's bytes: the request holds
  // them no longer) and answers it through Reply, before it returns or later. A handler that
  // raises answers 500.
  using THandler = std::function<void(std::string& Body, const TPeer& Peer, TReply Reply)>;
  // One line for the log, for each peer refused or closed (the log may leave some out).
  using TLogger = std::function<void(const std::string& Line)>;

  THttpServer(THttpServerSetup Setup, THandler Handler, TLogger Log);
  ~THttpServer();
  THttpServer(const THttpServer&) = delete;
  THttpServer& operator=(const THttpServer&) = delete;

  int Port() const { return FPort; }
  void Start();
  void Stop();
  // Runs Job on a worker, after the requests and jobs already waiting for one. False, and Job
  // left as it was, once the server stops.
  bool Post(std::function<void()>& Job);

 private:
  struct TNetwork;
  class TConnection;
  friend class TConnection;
  void AcceptNext();
  void Accepted(std::shared_ptr<TConnection> Connection);
  void Gone(TConnection& Connection);  // on the server's thread
  // The share of the budget for a body of Total bytes, on the server's thread.
  bool Reserve(std::size_t& Held, std::size_t Total);
  void Release(std::size_t& Held);
  void WorkerLoop();

  THttpServerSetup FSetup;
  THandler FHandler;
  TLogger FLog;
  std::unique_ptr<TNetwork> FNet;
  int FPort = 0;
  bool FStopped = false;
  std::thread FThread;
  std::vector<std::thread> FWorkers;
  std::mutex FJobsMutex;
  std::condition_variable FJobsWake;
  std::deque<std::function<void()>> FJobs;
  std::size_t FIdleWorkers = 0;  // workers waiting for a job
  bool FJobsStopping = false;
};

}  // namespace Relayhost
