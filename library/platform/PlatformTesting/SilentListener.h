#pragma once
// A TCP listener on loopback that takes connections and never says a word: the server a client
// meets when the program on the port hangs, or is not the one it expects. The system completes
// each connection and keeps what the client writes; nothing is ever read or answered. The
// connections and the port go with the object.

namespace PlatformTesting {

class TSilentListener {
 public:
  // Listens on 127.0.0.1 at a port the system chooses. Throws std::runtime_error when it
  // cannot.
  TSilentListener();
  ~TSilentListener();
  TSilentListener(const TSilentListener&) = delete;
  TSilentListener& operator=(const TSilentListener&) = delete;

  int Port() const { return FPort; }

 private:
  int FFd = -1;
  int FPort = 0;
};

}  // namespace PlatformTesting
