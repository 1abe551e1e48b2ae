#include "PlatformTesting/TcpSockets.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace PlatformTesting {

namespace {

// The port of an IPv4 address, or 0 when Fd has no such address.
int PortOf(int Fd, bool Peer) {
  sockaddr_in Address{};
  socklen_t Length = sizeof Address;
  const int Result = Peer ? ::getpeername(Fd, reinterpret_cast<sockaddr*>(&Address), &Length)
                          : ::getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Length);
  if (Result != 0 || Address.sin_family != AF_INET) return 0;
  return ntohs(Address.sin_port);
}

}  // namespace

std::vector<TTcpConnection> OpenTcpConnections() {
  std::vector<TTcpConnection> Found;
  std::error_code Error;
  for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd", Error)) {
    const int Fd = std::atoi(Entry.path().filename().c_str());
    // Told by the link's text rather than by a look at the descriptor itself, which a thread
    // checker would take for a use of another thread's socket.
    std::error_code LinkError;
    if (std::filesystem::read_symlink(Entry.path(), LinkError).string().rfind("socket:", 0) != 0)
      continue;
    int Type = 0;
    socklen_t Length = sizeof Type;
    if (::getsockopt(Fd, SOL_SOCKET, SO_TYPE, &Type, &Length) != 0 || Type != SOCK_STREAM) continue;
    TTcpConnection Connection;
    Connection.Fd = Fd;
    Connection.LocalPort = PortOf(Fd, false);
    Connection.PeerPort = PortOf(Fd, true);
    if (Connection.LocalPort == 0 || Connection.PeerPort == 0) continue;
    int On = 0;
    Length = sizeof On;
    Connection.NoDelay = ::getsockopt(Fd, IPPROTO_TCP, TCP_NODELAY, &On, &Length) == 0 && On != 0;
    Found.push_back(Connection);
  }
  return Found;
}

}  // namespace PlatformTesting
