#pragma once
// What the server checks of a client beyond its access rights, with the wire left as it is:
//
// - TReplayGuard: a start key accepted once is refused for 24 hours. The handshake is XOR
//   obfuscation, so a captured one could otherwise be replayed to open a session.
// - THandshakeRate: at most N handshakes per peer address in any 60 seconds, so nobody can try
//   personalities or keys at speed.
// - IsDottedIPv4: a personality that is an address is the client's own claim, believed only
//   when it is the address the connection really comes from.
// - NewSessionKey: 20 capital letters from the system's cryptographic generator (about 94
//   bits), or the fixed debugging key when a test asks for it.
//
// The guards keep their state under their own mutex: thread-safe. They read the monotonic
// clock (MonotonicClock.h), which tests may replace. NewSessionKey raises what RandomBytes
// raises.

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace Relayhost {

class TReplayGuard {
 public:
  // True when Key was not accepted in the last 24 hours; it is then remembered as accepted.
  bool AcceptOnce(double Key);

 private:
  std::mutex FMutex;
  std::map<std::uint64_t, std::int64_t> FAccepted;  // key bits -> when (ms)
  std::deque<std::pair<std::int64_t, std::uint64_t>> FOrder;
};

class THandshakeRate {
 public:
  explicit THandshakeRate(int PerMinute) : FPerMinute(PerMinute) {}
  // True when Peer may make one more handshake now; the handshake is counted either way.
  bool Allow(const std::string& Peer);

 private:
  std::mutex FMutex;
  int FPerMinute;
  std::map<std::string, std::deque<std::int64_t>> FRecent;
};

bool IsDottedIPv4(std::string_view Text);

inline constexpr int SessionKeyLength = 20;
std::string NewSessionKey(bool Fixed);

}  // namespace Relayhost
