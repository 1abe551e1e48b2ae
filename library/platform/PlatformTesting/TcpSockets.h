#pragma once
// The TCP connections this process holds, for tests of what a program sets on its sockets:
// each connected IPv4 socket among the process's open descriptors, with its two ports and
// whether it sends small writes at once (TCP_NODELAY) rather than holding them back until the
// peer acknowledges what went before.

#include <vector>

namespace PlatformTesting {

struct TTcpConnection {
  int Fd = -1;
  int LocalPort = 0;
  int PeerPort = 0;
  bool NoDelay = false;
};

// Every connected TCP socket of this process (listeners are left out).
std::vector<TTcpConnection> OpenTcpConnections();

}  // namespace PlatformTesting
