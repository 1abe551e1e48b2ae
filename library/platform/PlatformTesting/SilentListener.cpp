/*
 * Opens a loopback socket, binds and listens, and never calls accept: the system's backlog alone
 * completes the connections. Closing the one descriptor ends it all.
 */
#include "PlatformTesting/SilentListener.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace PlatformTesting {

namespace {

// Connections the system completes before any is taken: more than any test opens.
constexpr int SilentBacklog = 64;

}  // namespace

TSilentListener::TSilentListener() {
  FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed address leaves the port at 0, which asks the system for a free one; getsockname
  // then writes the chosen port into the same Address.
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t Length = sizeof Address;
  if (FFd < 0 || ::bind(FFd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
      ::listen(FFd, SilentBacklog) != 0 ||
      ::getsockname(FFd, reinterpret_cast<sockaddr*>(&Address), &Length) != 0) {
    // The reason is taken before close, which may change errno.
    const std::string Why = std::strerror(errno);
    if (FFd >= 0) ::close(FFd);
    throw std::runtime_error("no silent listener: " + Why);
  }
  FPort = ntohs(Address.sin_port);
}

TSilentListener::~TSilentListener() { ::close(FFd); }

}  // namespace PlatformTesting
