#pragma once
// TKVClientSocket: the query client's blocking TCP socket, every wait bounded. Connect, write,
// read what comes within a wait (in short slices, so that the owner can break off a wait), and
// close gracefully: send shut down first, then what the peer still sends read until it closes
// (bounded), so the peer sees an orderly end.
//
// Ownership: owns its socket. One thread uses it (the query client's worker); nothing here
// raises: failures come back as error codes.

#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace KVIntnet {

class TKVClientSocket {
 public:
  explicit TKVClientSocket(std::string AName);
  ~TKVClientSocket();  // closes gracefully when open
  TKVClientSocket(const TKVClientSocket&) = delete;
  TKVClientSocket& operator=(const TKVClientSocket&) = delete;

  const std::string& Name() const { return FName; }
  bool IsOpen() const;
  // Connects to a dotted address or a host name; waits at most ATimeoutMs.
  std::error_code Connect(const std::string& AHost, int APort, int ATimeoutMs);
  // Writes all of AData; the count written.
  std::size_t Write(const std::string& AData, std::error_code& AError);
  // What arrives within AWaitMs (empty when nothing came). Stops early, empty, when ABreak
  // answers true (asked every few milliseconds). AError is eof when the peer closed; the socket
  // is then closed.
  std::string Read(int AWaitMs, const std::function<bool()>& ABreak, std::error_code& AError);
  // Shuts down sending, reads until the peer closes (at most AWaitMs), and closes. True when the
  // shut-down worked.
  bool CloseGracefully(int AWaitMs = 2000);
  // Whether a read's error is the peer's orderly end.
  static bool IsEndOfStream(const std::error_code& AError);
  void Close();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  std::string FName;
};

}  // namespace KVIntnet
