/*
 * Carries transaction frames to a gateway as HTTP POST requests and turns each reply back into a
 * type, a key and data. The constructor reads the server text and connects at once through
 * Reconnect; afterwards SendTransaction packages a frame, Post exchanges it and DecodeReply takes
 * the answer apart. A handshake reply sets the session value and the reference id that later
 * requests carry, and FRandomKey unscrambles the bodies of ordinary replies. Transport failures
 * raise, while a reply that cannot be read comes back as an error transaction.
 */
#include "KVHTTPConnection/THTTPConnection.h"

#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <httplib.h>

#include "Cipherpad/Scrambler.h"
#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/Exception.h"
#include "Platform/MonotonicClock.h"
#include "Sharevault/EngineUtils.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/TransactionFrame.h"
#include "Wirepact/WireBytes.h"

namespace KVHTTPConnection {

namespace {

using Keepsake::EInvalidPersistentFileAction;
using Platform::Exception;

// A frame: "<", 4-byte body size, 3-byte code, body, ">".
constexpr int FrameHeadSize = 8;
constexpr int FrameOverhead = 9;
// What follows "://" and what follows the host are each cut to this length.
constexpr std::size_t MaxServerTextPart = 1200;
// The gateway takes bodies of up to 48 MiB; a reply is a frame of at most 32 MiB in Base64
// (4/3 of it, plus line ends), so nothing a gateway sends in good faith comes near this.
constexpr std::size_t MaxReplyBytes = 48u * 1024u * 1024u;
// Without a leading slash, like each path ReadServerText yields, because Post puts the slash in
// front.
const char* const DefaultGatewayPath = "cgi-bin/Relaygate.exe";
// How every request names the client to the gateway (and in the web server's logs).
const char* const ClientAgentName = "KV Database";

// Cuts control characters as well as blanks from both ends. The unsigned casts keep bytes above
// 127, which would be negative as signed chars, from being cut too.
std::string Trimmed(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
  return std::string(Text);
}

// Ignores case by setting bit 20 hex, which turns "H" (48) into "h" (68). The length test comes
// first, so that the loop stays inside the text.
bool IsHttpsScheme(std::string_view Scheme) {
  if (Scheme.size() != 5) return false;
  for (std::size_t I = 0; I < 5; ++I)
    if ((Scheme[I] | 0x20) != "https"[I]) return false;
  return true;
}

// The system's text for an error number, as strerror gives it.
std::string SystemText(std::errc Code) {
  return Sharevault::WindowsErrorString(static_cast<int>(Code)).ToStdString();
}

// Whether the body of a frame of this code travels scrambled with the session key.
bool BodyIsScrambled(std::string_view Code) { return Code != "Sct" && Code != "Err"; }

// XORs the body of a packed frame in place with Key.
void ScrambleFrameBody(AnsiString& Frame, const AnsiString& Key) {
  // XOR with the same key undoes itself, so this one routine both scrambles and restores. An empty
  // frame gives -9 here and returns before its code at bytes 5 to 7 is read.
  const int BodyLength = Frame.GetLength() - FrameOverhead;
  if (BodyLength <= 0 || Key.IsEmpty() || !BodyIsScrambled(Frame.View().substr(5, 3))) return;
  Frame.UniqueString();
  Cipherpad::encrypt(static_cast<std::size_t>(BodyLength), Frame.Pointer() + FrameHeadSize,
                     static_cast<std::uint16_t>(Key.GetLength()), Key.Pointer());
}

// Clears a flag when the scope ends, however it ends.
struct TFlagHold {
  // The flag must be false on entry, since the destructor sets it to false and not to its former
  // value; callers therefore test it before they make the hold.
  explicit TFlagHold(bool& AFlag) : Flag(AFlag) { Flag = true; }
  ~TFlagHold() { Flag = false; }
  TFlagHold(const TFlagHold&) = delete;
  TFlagHold& operator=(const TFlagHold&) = delete;
  bool& Flag;
};

}  // namespace

// Splits a server text into its parts. With the https scheme, db:8443/gate/x.exe gives ServerName
// db:8443, Host db, Port 8443 and Path gate/x.exe; without a port it would be 443, or 80 for a
// plain connection.
TServerText ReadServerText(const AnsiString& AServerName) {
  TServerText Result;
  std::string Text = Trimmed(AServerName.View());
  Result.Text = AnsiString(std::string_view(Text));
  if (const std::size_t Scheme = Text.find("://"); Scheme != std::string::npos) {
    Result.Tls = IsHttpsScheme(std::string_view(Text).substr(0, Scheme));
    // The scheme has to go before the search for a slash, or its own slashes would end the host.
    Text = Text.substr(Scheme + 3, MaxServerTextPart);
  }
  std::string Host = Text;
  std::string Path;
  if (const std::size_t Slash = Text.find('/'); Slash != std::string::npos) {
    Host = Text.substr(0, Slash);
    Path = Text.substr(Slash + 1, MaxServerTextPart);
  }
  // Reached with an empty path both when there is no slash and when nothing follows it.
  if (Path.empty()) Path = DefaultGatewayPath;
  Result.ServerName = AnsiString(std::string_view(Host));
  Result.Path = AnsiString(std::string_view(Path));
  Result.Port = Result.Tls ? 443 : 80;
  if (const std::size_t Colon = Host.rfind(':'); Colon != std::string::npos) {
    const std::string_view PortText = std::string_view(Host).substr(Colon + 1);
    int Port = 0;
    const auto [Stop, Error] =
        std::from_chars(PortText.data(), PortText.data() + PortText.size(), Port);
    // The digits must fill everything behind the last colon: an empty port, "80x", 0 and 65536 all
    // raise.
    if (PortText.empty() || Error != std::errc() || Stop != PortText.data() + PortText.size() ||
        Port < 1 || Port > 65535)
      throw Exception("Invalid Server Port::" + Result.Text.ToStdString());
    Result.Port = Port;
    // Only Host loses the port; ServerName was stored above and keeps it.
    Host.resize(Colon);
  }
  Result.Host = AnsiString(std::string_view(Host));
  return Result;
}

THTTPConnectionSettings& DefaultHTTPConnectionSettings() {
  // One object for the whole program, made on the first call and handed out by reference so that
  // callers can change it.
  static THTTPConnectionSettings Settings;
  return Settings;
}

THTTPConnection::THTTPConnection(const AnsiString& AServerName, const AnsiString& AdbFileName,
                                 TConnectionOwner* ADataBase, THTTPConnectionSettings ASettings)
    : FSettings(std::move(ASettings)) {
  FStartKeySource = FSettings.StartKey;
  FDb = ADataBase;
  // Without a database the personality is left as it was.
  if (FDb) FPersonality = FDb->ConnectionPersonality();
  FdbFileName = AdbFileName;

  const TServerText Server = ReadServerText(AServerName);
  FServerText = Server.Text;
  FServerName = Server.ServerName;
  FHostAddress = Server.Host;
  FPort = Server.Port;
  FDataBaseAppFile = Server.Path;
  FTls = Server.Tls;

  AnsiString NoPendingFrame;
  // Must stay last, because connecting already needs the host, port, path and settings stored
  // above. No frame is pending, so both scrambling steps find nothing to do. If this raises,
  // construction fails and no connection object remains.
  Reconnect(NoPendingFrame);
}

THTTPConnection::~THTTPConnection() { CloseInternetHandles(); }

// The next Post builds a new client, so this may be called at any time between requests, also when
// there is none.
void THTTPConnection::CloseInternetHandles() { FClient.reset(); }

// Tells whether a session value is held, not whether a socket is open: a failed Post drops the
// client but leaves this value alone.
bool THTTPConnection::Connected() { return FSessionKey != 0; }

bool THTTPConnection::Reconnect(AnsiString& ACurrentTransanction) {
  if (FInReconnect) throw Exception("Rentering Reconnect");
  const TFlagHold Hold(FInReconnect);
  // Cleared first, so that Connected answers False until a handshake reply has stored a new value.
  FSessionKey = 0;
  // The pending body goes back to plain text; the old key goes with its session.
  ScrambleFrameBody(ACurrentTransanction, FRandomKey);
  FRandomKey = AnsiString();
  CloseInternetHandles();
  const bool Result = MakeConnection();
  // Has to follow MakeConnection, as only then can FRandomKey hold the new session's key; the
  // pending frame then matches the session it will be sent in.
  ScrambleFrameBody(ACurrentTransanction, FRandomKey);
  return Result;
}

void THTTPConnection::SendTransaction(const AnsiString& AData, TTransactionTypes& ATrnctType,
                                      AnsiString& AKey, AnsiString& ANewData) {
  // The results are cleared before anything can fail, so neither an empty request nor an exception
  // leaves values of an earlier call in them.
  ATrnctType = TTransactionTypes{};
  AKey = AnsiString();
  ANewData = AnsiString();
  if (AData.IsEmpty()) return;
  if (FInSend) throw Exception("Rentering SendTransaction");
  const TFlagHold Hold(FInSend);
  const std::string Reply = Post(PackageforHTTP(AData, FRefObjId));
  DecodeReply(Reply, ATrnctType, AKey, ANewData);
}

std::string THTTPConnection::Post(const AnsiString& ABody) {
  const std::string Host = FHostAddress.ToStdString();
  // The client is kept between requests so that its connection can be reused; it is made anew
  // after a close or a failure. What is set in this block stays fixed for the client's life.
  if (!FClient) {
    if (FTls) {
      auto Client = std::make_unique<httplib::SSLClient>(Host, FPort);
      // With no file named, the library falls back on its default trusted certificates.
      if (!FSettings.CaCertFile.empty()) Client->set_ca_cert_path(FSettings.CaCertFile);
      Client->enable_server_certificate_verification(true);
      FClient = std::move(Client);
    } else {
      FClient = std::make_unique<httplib::ClientImpl>(Host, FPort);
    }
    // A redirect is not followed: it arrives with its own status, say 302, and ends in the status
    // error below.
    FClient->set_follow_location(false);
    FClient->set_keep_alive(true);
    // A request goes out as its head and then its body: the body must not wait for the
    // gateway's delayed acknowledgement of the head.
    FClient->set_tcp_nodelay(true);
    FClient->set_connection_timeout(std::chrono::milliseconds(FSettings.ConnectTimeoutMs));
    FClient->set_write_timeout(std::chrono::milliseconds(FSettings.ReadTimeoutMs));
  }
  // A handshake (sent only from within a reconnect) gets the short wait, a request the long.
  const int ReadTimeoutMs =
      FInReconnect ? FSettings.HandshakeReadTimeoutMs : FSettings.ReadTimeoutMs;
  // Set for each request, because one kept client may serve handshakes and ordinary requests
  // alike.
  FClient->set_read_timeout(std::chrono::milliseconds(ReadTimeoutMs));
  const std::string Where = Host + ":" + std::to_string(FPort);

  httplib::Request Request;
  Request.method = "POST";
  Request.path = "/" + FDataBaseAppFile.ToStdString();
  Request.body = ABody.ToStdString();
  Request.set_header("User-Agent", ClientAgentName);
  Request.set_header("Content-Type", "text/plain");
  Request.set_header("Cache-Control", "no-cache");
  Request.set_header("Pragma", "no-cache");
  std::string Reply;
  bool TooLong = false;
  // Collects the reply piece by piece. The limit is tested before a piece is added, so Reply never
  // grows past it; returning false stops the transfer, send then fails, and TooLong selects the
  // message in the default case.
  Request.content_receiver = [&Reply, &TooLong](const char* Data, std::size_t Length, std::uint64_t,
                                                std::uint64_t) {
    if (Reply.size() + Length > MaxReplyBytes) {
      TooLong = true;
      return false;
    }
    Reply.append(Data, Length);
    return true;
  };
  httplib::Response Response;
  httplib::Error Error = httplib::Error::Success;
  const std::int64_t Sent = Platform::MonotonicMilliseconds();
  if (!FClient->send(Request, Response, Error)) {
    // The verify result belongs to the client, so it is fetched before the reset destroys it; for
    // a plain connection it stays X509_V_OK.
    long Verify = X509_V_OK;
    if (const auto* Tls = dynamic_cast<const httplib::SSLClient*>(FClient.get()))
      Verify = Tls->get_openssl_verify_result();
    // The connection is not kept after a failure: the next request starts afresh.
    FClient.reset();
    // Failures to connect or to write raise Exception; those from waiting for the reply onwards
    // raise EInvalidPersistentFileAction. Callers that tell the two apart depend on this split.
    switch (Error) {
      case httplib::Error::Connection:
      case httplib::Error::BindIPAddress:
        throw Exception("Could not open the Host " + Host +
                        "::" + SystemText(std::errc::connection_refused));
      case httplib::Error::ConnectionTimeout:
        throw Exception("Could not open the Host " + Host +
                        "::" + SystemText(std::errc::timed_out));
      case httplib::Error::SSLConnection:
        throw Exception("Could not open the Host " + Host + "::TLS connection failed");
      case httplib::Error::SSLLoadingCerts:
        throw Exception("Could not open the Host " + Host + "::Trusted certificates not loaded");
      case httplib::Error::SSLServerVerification:
        throw Exception("Could not open the Host " + Host + "::Server certificate not trusted (" +
                        X509_verify_cert_error_string(Verify) + ")");
      case httplib::Error::Write:
        throw Exception("Could not open the Resource " + Host + Request.path +
                        ":: " + SystemText(std::errc::broken_pipe));
      case httplib::Error::Read: {
        // The server took the request and said nothing in the wait, or closed without a
        // status line.
        const bool WaitRanOut = Platform::MonotonicMilliseconds() - Sent >= ReadTimeoutMs;
        // The wait is rounded up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2.
        throw EInvalidPersistentFileAction(
            "HTTP Failed to Connect to " + Host + FdbFileName.ToStdString() + " (" + Where +
            (WaitRanOut
                 ? " sent no reply within " + std::to_string((ReadTimeoutMs + 999) / 1000) + " s)"
                 : " closed the connection without a reply)"));
      }
      default:
        throw EInvalidPersistentFileAction(
            "HTTP DwErrorCode<>0 :: " +
            (TooLong ? std::string("Reply longer than 48 MiB") : httplib::to_string(Error)));
    }
  }
  if (Response.status == 0)
    throw EInvalidPersistentFileAction("HTTP Failed to Connect to " + Host +
                                       FdbFileName.ToStdString());
  // Nothing but 200 passes, so other success codes such as 204 raise too.
  if (Response.status != 200)
    throw EInvalidPersistentFileAction("HTTP Error return no " + std::to_string(Response.status));
  return Reply;
}

void THTTPConnection::DecodeReply(const std::string& AReply, TTransactionTypes& ATrnctType,
                                  AnsiString& AKey, AnsiString& ANewData) {
  // Base64 text that does not decode raises inside UnPackageHTTP and is caught here as well, like
  // the checks below.
  try {
    int RefId = 0;
    const AnsiString Frame = UnPackageHTTP(AnsiString(std::string_view(AReply)), RefId);
    if (Frame.IsEmpty()) throw Exception("No Transaction In HTTP Reply");
    // Only a whole frame is read: its size field names exactly the bytes between head and end.
    const int Length = Frame.GetLength();
    // The length is tested first, so that the size field and the last byte can be read. A frame of
    // 11 bytes must state a size of 2.
    if (Length < FrameOverhead || Frame[0] != Sharevault::CTransactionStart ||
        Wirepact::GetUInt32(Frame.Pointer() + 1) != static_cast<std::uint32_t>(Length) - 9 ||
        Frame[Length - 1] != Sharevault::CTransactionEnd)
      throw Exception("Transaction Not Whole Sz=" + std::to_string(Length));
    std::uint32_t Size = 0;
    AnsiString Body;
    Wirepact::DecodeTransactionStart(
        std::span<const Bytewell::Byte>(Frame.Pointer(), static_cast<std::size_t>(Length)),
        Length - 1, Size, ATrnctType, AKey, Body);
    if (ATrnctType == TTransactionTypes::NewCon) {
      // The first 8 bytes are the session value and the rest is passed on untouched: a body of 21
      // bytes leaves 13 for ANewData.
      if (Body.GetLength() < 8) throw Exception("No Session Value In Handshake Reply");
      std::uint64_t Bits = 0;
      // The value is sent low byte first, so reading from byte 7 down leaves byte 0 in the lowest
      // place.
      for (int I = 7; I >= 0; --I) Bits = Bits << 8 | static_cast<Bytewell::Byte>(Body[I]);
      // Stored only after the checks, so a malformed handshake reply changes neither id nor
      // session value. The ids of other replies are ignored.
      FRefObjId = RefId;
      FSessionKey = std::bit_cast<double>(Bits);
      ANewData = AnsiString(Body.View().substr(8));
      return;
    }
    // Error replies travel unscrambled and handshake replies have returned above, which matches
    // BodyIsScrambled on the sending side.
    if (ATrnctType != TTransactionTypes::FlgError && !Body.IsEmpty() && !FRandomKey.IsEmpty()) {
      Body.UniqueString();
      Cipherpad::encrypt(static_cast<std::size_t>(Body.GetLength()), Body.Pointer(),
                         static_cast<std::uint16_t>(FRandomKey.GetLength()), FRandomKey.Pointer());
    }
    ANewData = std::move(Body);
  } catch (const Exception& E) {
    // Overwrites whatever was decoded so far, so the caller sees one uniform error, such as
    // "Exception::No Transaction In HTTP Reply".
    ATrnctType = TTransactionTypes::FlgError;
    AKey = AnsiString("Error");
    ANewData = AnsiString("Exception::" + E.Message());
  }
}

}  // namespace KVHTTPConnection
