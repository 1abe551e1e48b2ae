#pragma once
// THTTPConnection: a remote database's connection through the server's HTTP gateway. Every
// packed frame goes out as the body of one POST (HttpBody.h) to the gateway's path, and the
// reply's body carries the reply frame. The handshake, the session key and the frames are the
// TCP road's (TBaseRemoteConnection); what the gateway adds is a reference id, handed out with
// the handshake reply and sent back with every later request, and an 8-byte session value in
// front of the handshake reply (non-zero: the connection is up).
//
// Server text: [scheme "://"] host [":" port] ["/" path]. "https://" is TLS with the server's
// certificate verified (port 443 unless given); "http://", any other scheme and a bare host are
// plain HTTP (port 80 unless given). The path defaults to "cgi-bin/Relaygate.exe". Redirects
// are never followed and no proxy is used.
//
// One POST per frame, never repeated and never chunked; a failed POST fails the operation, and
// no reconnect happens on its own. A reply that arrives but cannot be read is no exception: the
// send answers the code "Error" with the body "Exception::" + what was wrong (the remote
// database reports that as a reply of the wrong code). Only a whole frame is read: its size
// field must match the bytes that came, and ">" must end it.
//
// Ownership: owns its HTTP client (made on the first request, kept for the next); serves,
// without owning, the database that owns it. One thread uses a connection at a time; a send or
// a reconnect entered again from within itself (a hook that sends) is refused.
// Failures raise, as each operation says; the texts never carry the personality.

#include <functional>
#include <memory>
#include <string>

#include "Farvault/TBaseRemoteConnection.h"
#include "KVHTTPConnection/HttpBody.h"

namespace httplib {
class ClientImpl;
}

namespace KVHTTPConnection {

using Farvault::TConnectionOwner;
using Wirepact::TTransactionTypes;

// How long a request may take, which certificates an https server's must chain to, and
// (tests only) the handshake's start key in place of a new random one.
struct THTTPConnectionSettings {
  int ConnectTimeoutMs = 30000;
  // The gateway answers when the server has done the work: the longest job it waits for.
  int ReadTimeoutMs = 300000;
  // A handshake waits for no job: a gateway answers it at once, and one that has said nothing
  // in this time is not answering (the TCP road's read wait).
  int HandshakeReadTimeoutMs = 25000;
  // A PEM file of trusted certificates; empty: the system's.
  std::string CaCertFile;
  std::function<Platform::TDateTime()> StartKey;
};

// What a server text names. Text is the whole text, trimmed; ServerName what stands before
// the path (host and port as given); Path has no leading "/".
struct TServerText {
  AnsiString Text;
  AnsiString ServerName;
  AnsiString Host;
  int Port = 80;
  AnsiString Path;
  bool Tls = false;
};
// Raises "Invalid Server Port::" + the text for a port that is no number from 1 to 65535.
TServerText ReadServerText(const AnsiString& AServerName);

// The default settings of connections made by the transport's maker (HttpStartUp).
THTTPConnectionSettings& DefaultHTTPConnectionSettings();

class THTTPConnection : public Farvault::TBaseRemoteConnection {
  KV_CLASS(THTTPConnection, Farvault::TBaseRemoteConnection)

 public:
  // Reads the server text and runs the handshake. Raises what SendTransaction and
  // MakeConnection raise, and "Invalid Server Port::" + the server text for a port that is no
  // number from 1 to 65535.
  THTTPConnection(const AnsiString& AServerName, const AnsiString& AdbFileName,
                  TConnectionOwner* ADataBase, THTTPConnectionSettings ASettings = {});
  ~THTTPConnection() override;

  static AnsiString PackageforHTTP(const AnsiString& AData, int ARefObj) {
    return KVHTTPConnection::PackageforHTTP(AData, ARefObj);
  }
  static AnsiString UnPackageHTTP(const AnsiString& ADataToDecode, int& ARefObj) {
    return KVHTTPConnection::UnPackageHTTP(ADataToDecode, ARefObj);
  }

  // Posts AData, a packed frame, and gives back the reply's kind, code and body (unscrambled;
  // the handshake's without its session value). Raises:
  //   Platform::Exception "Could not open the Host " + host + "::" + text     no connection
  //                                                                            (refused, timed
  //                                                                            out, TLS failed)
  //   Platform::Exception "Could not open the Resource " + host + path + ":: " + text
  //                                                                            request not sent
  //   EInvalidPersistentFileAction "HTTP Failed to Connect to " + host + database file name
  //                                + " (" + host:port + " sent no reply within " + seconds +
  //                                " s)", or " closed the connection without a reply)"
  //                                                                            no status came
  //   EInvalidPersistentFileAction "HTTP Error return no " + status            status not 200
  //   EInvalidPersistentFileAction "HTTP DwErrorCode<>0 :: " + text            other failures
  //   Platform::Exception "Rentering SendTransaction"                          re-entered
  void SendTransaction(const AnsiString& AData, TTransactionTypes& ATrnctType, AnsiString& AKey,
                       AnsiString& ANewData) override;
  // Drops the session, closes the client and runs a new handshake; a pending frame's body is
  // re-scrambled in place for the new session key. The result is the handshake's. Raises what
  // the handshake raises, and "Rentering Reconnect" when entered from within itself.
  bool Reconnect(AnsiString& ACurrentTransanction) override;
  // True while a handshake's session value is not 0.
  bool Connected() override;
  // Closes the HTTP client; the next request opens a new one.
  void CloseInternetHandles();

  const AnsiString& HostAddress() const { return FHostAddress; }
  const AnsiString& DataBaseAppFile() const { return FDataBaseAppFile; }
  // The server text as given, trimmed: scheme, host, port and path.
  const AnsiString& ServerText() const { return FServerText; }
  bool UsesTls() const { return FTls; }
  Platform::TDateTime SessionKey() const { return FSessionKey; }
  int RefObjId() const { return FRefObjId; }

 private:
  // Sends one body and gives back the reply's body: the steps that raise.
  std::string Post(const AnsiString& ABody);
  // Reads a reply's body into kind, code and body; never raises.
  void DecodeReply(const std::string& AReply, TTransactionTypes& ATrnctType, AnsiString& AKey,
                   AnsiString& ANewData);

  std::unique_ptr<httplib::ClientImpl> FClient;
  AnsiString FServerText;
  AnsiString FHostAddress;
  AnsiString FDataBaseAppFile;
  Platform::TDateTime FSessionKey = 0;
  int FRefObjId = 0;
  bool FTls = false;
  bool FInSend = false;
  bool FInReconnect = false;
  THTTPConnectionSettings FSettings;
};

}  // namespace KVHTTPConnection
