#pragma once
// TTcpFront: the host's TCP front. It listens on one address and port, gives every accepted
// connection a thread of its own, reads whole frames from it and hands them to the host.
//
// Frame reading never trusts the peer: the head's size is checked against the protocol's cap
// (before a handshake is accepted, against the handshake's far smaller one, HostLimits.h) and
// the body's buffer grows with the bytes that arrive, never to the announced size ahead of
// them; a frame that stalls half-read for FrameIdleMs, a head that does not start with "<", a
// body not followed by ">", or a size over the cap closes the connection. A connection's first
// frame must be the handshake ("Sct"): anything else is answered "Err" and the connection closed,
// as is every request after a refused handshake. A later "Sct" on an admitted connection runs a new
// handshake, whose session replaces the old one once the client has proved its start key.
//
// Connections not yet admitted are kept apart: at most MaxUnadmitted at once and
// MaxUnadmittedPerAddress from one address (one more is closed at once), each with HandshakeMs
// from its accept to its whole handshake, however its bytes trickle in. They never take an
// admitted client's place: the host's session cap counts admitted sessions only, and refuses
// a handshake past it with "U". A session that makes no request within FreshSessionMs of its
// handshake is closed; once it has made one it may wait as long as it likes.
//
// Threads: Start runs the acceptor on a thread of its own; Stop (from any other thread) stops
// accepting, closes every connection and joins every thread. The constructor raises
// Platform::Exception when the address or port cannot be had.

#include <atomic>
#include <list>
#include <map>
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
  // From a connection's thread: admitted by a handshake; gone.
  void Admit(TConnection& Connection);
  void Left(TConnection& Connection);
  void Unadmitted(TConnection& Connection);  // under FMutex
  void AcceptNext();
  void ReapFinished();

  THost& FHost;
  std::unique_ptr<TListener> FListener;
  int FPort = 0;
  std::thread FAcceptThread;
  std::mutex FMutex;
  std::list<std::shared_ptr<TConnection>> FConnections;
  int FUnadmitted = 0;
  std::map<std::string, int> FUnadmittedFrom;
  std::atomic<bool> FStopping{false};
};

}  // namespace Relayhost
