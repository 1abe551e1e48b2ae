#pragma once
// TTcpFront: the host's TCP front. It listens on one address and port, gives every accepted
// connection a thread of its own, reads whole frames from it and hands them to the host.
//
// Frame reading never trusts the peer: the head's size is checked against the protocol's cap
// (before a handshake is accepted, against the handshake's far smaller one, HostLimits.h) and
// the body's buffer grows with the bytes that arrive, never to the announced size ahead of
// them; a frame that stalls half-read for FrameIdleMs, a head that does not start with "<", a
// body not followed by ">", or a size over the cap closes the connection. A connection's first frame must be the handshake ("Sct"): anything else is
// answered "Err" and the connection closed, as is every request after a refused handshake. A
// later "Sct" on an admitted connection ends its session and runs a new handshake.
// At most MaxSessions connections are served at once; one more is closed at once.
//
// Threads: Start runs the acceptor on a thread of its own; Stop (from any other thread) stops
// accepting, closes every connection and joins every thread. The constructor raises
// Platform::Exception when the address or port cannot be had.

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Relayhost {

class THost;

class TTcpFront {
 public:
  TTcpFront(THost& Host, const std::string& Address, int Port);
  ~TTcpFront();
  TTcpFront(const TTcpFront&) = delete;
  TTcpFront& operator=(const TTcpFront&) = delete;

  int Port() const { return FPort; }
  void Start();
  void Stop();

 private:
  struct TListener;
  class TConnection;
  void Accepted(std::shared_ptr<TConnection> Connection);
  void AcceptNext();
  void ReapFinished();

  THost& FHost;
  std::unique_ptr<TListener> FListener;
  int FPort = 0;
  std::thread FAcceptThread;
  std::mutex FMutex;
  std::list<std::shared_ptr<TConnection>> FConnections;
  std::atomic<bool> FStopping{false};
};

}  // namespace Relayhost
