#pragma once
// TTCPRemoteConnection: a remote database's connection over TCP. It opens the socket
// (Socklink::TKVIndyTCPClient), runs the handshake, sends each packed frame, reads the reply
// frame, reassembles replies that come in "Ptd" chunks, and reconnects, with a new handshake,
// when the link is lost.
//
// Reading: one whole frame per read (head, then the body the head announces, within the
// protocol's size cap). A frame whose byte after the body is not ">", a read that fails or
// times out, and a reassembly that fails all close the socket: what is left of that reply on
// the wire must never be taken for the reply to a later request.
//
// Resending: when a written request gets no reply, the server may or may not have performed
// it. Only requests that change nothing on the server are sent again after a reconnect:
// "Bit", "Got", "Pot", "Cit", "FtB", "Lrt" N, "Rst" N and "Lut" Q. Any other request is not
// repeated (a "Put" of a new object would make a second object): the connection reconnects and
// the send raises "Send Remote Transaction::" + what went wrong. A send makes at most 5 passes
// and at most 5 reconnects.
//
// Ownership: the connection owns its socket; it serves, without owning, the database that owns
// it. One thread uses a connection at a time. Everything runs on the caller's thread.
// Failures raise Platform::Exception with the texts given per operation.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Farvault/TBaseRemoteConnection.h"
#include "Socklink/TKVIndyTCPClient.h"

namespace Farvault {

// How long a reply may keep the caller waiting: up to HeadTries waits of ReadWaitMs each for a
// reply to begin, and ReadWaitMs for each further read of it. By default one wait of 25 s: a
// read that gets nothing in its time ends the wait, the socket is closed, and the request has
// no reply (a handshake then fails at once, naming the server's address and port). StartKey,
// when set, gives the handshake's start key in place of a new random one (tests fix it to
// replay exact bytes).
struct TTCPConnectionSettings {
  int HeadTries = 1;
  int ReadWaitMs = 25000;
  std::function<Platform::TDateTime()> StartKey;
};

class TTCPRemoteConnection : public TBaseRemoteConnection {
  KV_CLASS(TTCPRemoteConnection, TBaseRemoteConnection)

 public:
  // Connects to AServerName (a host name or dotted address) at APort and runs the handshake.
  // ADataBase (may be null) gives the personality and takes the log lines. An address and a
  // port of 1 or more are needed to connect; without them the connection stays closed.
  // Raises "Reconnect Error::" + text when the server cannot be reached or the handshake fails
  // (a server that took the connection but never answered the handshake: "Reconnect
  // Error::No Response From " + database + " (" + address:port + " sent no reply within " +
  // seconds + " s)"), and the resolver's text when the name does not resolve.
  TTCPRemoteConnection(const AnsiString& AServerName, const AnsiString& AdbFileName, int APort,
                       TConnectionOwner* ADataBase, TTCPConnectionSettings ASettings = {});
  ~TTCPRemoteConnection() override;

  // An empty personality, or one that is a dotted address, becomes this machine's address when
  // the server is on the local subnet (IPAddressIsLocalSubnet), else the empty text.
  AnsiString GetPersonality() override;
  // Raises "Rentering Reconnect" when called from within a reconnect, "Reconnect Error::" + text
  // on any failure.
  bool Reconnect(AnsiString& ACurrentTransanction) override;
  // Raises "Send Remote Transaction::" + text: "No Data Write" when no socket could be opened,
  // "Error SendTransaction ReadLoopCount<0" for an empty chunk, "No Reply To " + code (and, when
  // the wait ran out, the address, port and wait) when a request that is not sent twice got no
  // reply, the reassembly's and the transport's texts.
  // During a reconnect's handshake a failure raises "SendTransaction - ReEntry in Reconnect::"
  // + text instead of reconnecting.
  void SendTransaction(const AnsiString& AData, TTransactionTypes& ATrnctType, AnsiString& AKey,
                       AnsiString& ANewData) override;
  bool Connected() override;

  // Reads one reply frame: kind, code and body (unscrambled). Empty code and body when no whole
  // frame ending in ">" came; the socket is then closed. Never raises.
  void ReadATransactionRecord(TTransactionTypes& ATrnctType, AnsiString& AKey,
                              AnsiString& ANewData);
  // Fills in ServerIpAddress and ThisIpAddress from the open socket; True when the server shares
  // this machine's address up to its last dot (a text prefix) or is 127.0.0.1. False without an
  // open socket.
  bool IPAddressIsLocalSubnet();

  Socklink::TKVIndyTCPClient& TCPClient() { return *FTCPClient; }
  const AnsiString& ServerIpAddress() const { return FServerIpAddress; }
  const AnsiString& ThisIpAddress() const { return FThisIpAddress; }

 private:
  // Whether a request may be sent again after its reply was lost.
  bool MayResend(const AnsiString& AFrame) const;
  // Reads "Ptd" frames after the first chunk's body until the reply is whole.
  void ReadChunkedReply(TTransactionTypes& ATrnctType, AnsiString& AKey, AnsiString& ANewData);

  // Why the last read brought no reply, when its wait ran out: "<address>:<port> sent no reply
  // within <n> s"; empty otherwise.
  std::string NoReplyNote() const;

  std::unique_ptr<Socklink::TKVIndyTCPClient> FTCPClient;
  bool FInReconnect = false;
  // The last read's wait ran out (cleared by every read and at a reconnect's start).
  bool FReadTimedOut = false;
  AnsiString FServerIpAddress;
  AnsiString FThisIpAddress;
  TTCPConnectionSettings FSettings;
};

}  // namespace Farvault
