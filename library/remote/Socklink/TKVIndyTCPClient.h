#pragma once
// TKVIndyTCPClient: the client socket of a remote database's TCP connection. It connects to one
// address and port, writes whole frames, reads exactly one reply frame at a time and tells the
// addresses at both ends. Everything the connection needs of the socket stack goes through
// here: no code above this unit touches a socket.
//
// The socket is blocking; every wait for the peer is bounded by a time-out, checked by polling
// the socket's handle, so that a silent server never holds the caller for longer than asked.
// A read takes what the socket has at once (up to 16 KiB) and polls only when nothing has come;
// the bytes past the frame asked for are kept, with the socket, for the next read.
// While a socket is connected it counts in Wirepact::StreamCount.
//
// Ownership: the client owns its socket; Close (or destruction) releases it, and Activate opens
// a new one. One thread uses a client at a time.
// Failures raise Platform::Exception: the socket stack's own texts for a refused connection or
// an unresolved name, "ReadOneTransaction::" + text for a frame that cannot be read.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace Socklink {

using Bytewell::AnsiString;
using Bytewell::Byte;
using Platform::UnicodeString;

// The two addresses of a connected socket, dotted IPv4 texts.
struct TSocketBinding {
  AnsiString LocalAddress;
  AnsiString PeerAddress;
};

class TKVIndyTCPClient;
using TKVIndyTCPEvent = std::function<void(TKVIndyTCPClient* Sender)>;

class TKVIndyTCPClient {
 public:
  TKVIndyTCPClient();
  ~TKVIndyTCPClient();
  TKVIndyTCPClient(const TKVIndyTCPClient&) = delete;
  TKVIndyTCPClient& operator=(const TKVIndyTCPClient&) = delete;

  const UnicodeString& Address() const { return fAddress; }
  int Port() const { return fPort; }
  // Both close an open connection first: the next Activate goes to the new place.
  void SetAddress(const UnicodeString& AAddress);
  void SetPort(int APort);

  // Kept for the connection's use; the client itself never calls it.
  TKVIndyTCPEvent OnDisconnect;
  // Kept for the connection's use (-1 until set); no operation of the client reads it.
  int MaxTcpBuffRead() const { return fMaxTcpBuffRead; }
  void SetMaxTcpBuffRead(int AValue) { fMaxTcpBuffRead = AValue; }

  // Connected.
  bool GetActive() const;
  // True: Activate; False: Close.
  void SetActive(bool AValue);
  // Connects unless connected already, and only with an address and a port of 1 or more.
  // The result is GetActive afterwards. A refused or timed-out connect raises.
  bool Activate();
  // Disconnects; True when the client is no longer connected. Never raises.
  bool Close();

  // Sends all bytes of AData; the result is the number handed over (0 when not connected).
  // A broken connection raises.
  int Write(const AnsiString& AData);

  // Reads exactly one frame into ABuffer (its contents replaced): the 8-byte head, then the
  // body and end byte the head announces, each read waiting at most AClientWait ms for the
  // peer. The head's size is checked against the protocol's cap before anything is allocated.
  // The result is the frame's length. Raises "ReadOneTransaction::" + the failure's text:
  // "Read Less Than MinTransactionSz::" + count when fewer than 8 bytes came, the head's
  // decoding failure, or "Read Less Than TransactionSz::" + count when the rest fell short.
  int ReadOneTransaction(std::vector<Byte>& ABuffer, int AClientWait);

  // True as soon as bytes (or the peer's end of stream) can be read, bytes read ahead among
  // them, waiting at most AWaitTime ms (a wait of 0 or less still looks once, for 1 ms). False
  // when not connected.
  bool WaitForData(int AWaitTime);

  // The peer's dotted address; without a connection, the address resolved from Address.
  AnsiString RemoteAddress();
  // This end's dotted address; empty without a connection.
  AnsiString LocalAddress();
  // BindingIsLocal of the connection; False without one.
  bool CallOnLocalSubNet();
  // The peer counts as local when it is 127.0.0.1, or when its address begins with the local
  // address up to, not including, the local address's last dot. A text prefix: 192.168.10.5
  // counts as local to 192.168.1.7. No binding: False.
  static bool BindingIsLocal(const TSocketBinding* ABinding);

  static std::vector<Byte> RawToByteArray(const AnsiString& AData);

 private:
  struct TSocket;

  std::unique_ptr<TSocket> FIdTCPCon;
  UnicodeString fAddress;
  int fPort = 0;
  int fMaxTcpBuffRead = -1;
};

// The dotted IPv4 address of a host name or address. Raises the resolver's text when the name
// does not resolve.
AnsiString DecodeIpAddress(const AnsiString& AHost);

// True when AText, trimmed, is a dotted IPv4 address. A text whose first "." is its first
// character (or that has none) is refused at once. AAddress is left as it is.
bool IsIPAddress(AnsiString& AAddress, const UnicodeString& AText);

}  // namespace Socklink
