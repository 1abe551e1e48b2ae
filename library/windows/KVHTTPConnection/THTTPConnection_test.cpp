/*
 * Drives the connection against a scripted local gateway, or in one case a bare socket, and checks
 * both what the caller gets back and what went over the wire. A gateway is given its replies in
 * advance, and opening a connection uses up the first one, because the constructor runs the
 * handshake. Later sends and reconnects take the replies that follow, so a script's order has to
 * match the order of requests in its test. Failures are compared by their exact message. The
 * transport registration used near the end is shared by the whole process, so that test undoes it
 * before it ends.
 */
#include "KVHTTPConnection/THTTPConnection.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include <gtest/gtest.h>

#include "Farvault/HttpConnectionMaker.h"
#include "KVHTTPConnection/HttpStartUp.h"
#include "KVHTTPConnection/KVHTTPConnectionTestSupport.h"
#include "Keepsake/EInvalidPersistentFileAction.h"
#include "PlatformTesting/TempDir.h"
#include "Wirepact/TransactionFrame.h"

namespace {

using namespace KVHTTPConnection;
using namespace KVHTTPConnectionTesting;
using Wirepact::TTransactionTypes;

// One reply as SendTransaction hands it back, with the code and body turned into std::string so
// that expectations compare and print them directly.
struct TReply {
  TTransactionTypes Kind{};
  std::string Code;
  std::string Body;
};

// Packs Text with the key the connection holds at that moment, so it works only after a handshake
// has set that key. Text starts with the three-letter code and the rest is the body: "Pot1" is
// code "Pot" with body "1", and "Got" has an empty body.
TReply Send(THTTPConnection& Connection, const std::string& Text) {
  TReply Reply;
  AnsiString Code;
  AnsiString Body;
  Connection.SendTransaction(
      Wirepact::PackTransaction(AnsiString(std::string_view(Text)), Connection.RandomKey()),
      Reply.Kind, Code, Body);
  Reply.Code = Code.ToStdString();
  Reply.Body = Body.ToStdString();
  return Reply;
}

// Turns a raised Platform::Exception into its text. An action that raises nothing gives "no
// failure", which then shows up as a plain mismatch in the expectation. Exceptions of other types
// pass through to the test framework. The exception's class is lost here, so tests that care about
// it use their own try block.
template <typename F>
std::string FailureOf(F Action) {
  try {
    Action();
  } catch (const Platform::Exception& E) {
    return E.Message();
  }
  return "no failure";
}

// The path is the one the https tests hand to their gateways explicitly.
std::string Url(const TScriptedGateway& Gateway, const std::string& Scheme = "http") {
  return Scheme + "://127.0.0.1:" + std::to_string(Gateway.Port()) + "/gate/x.exe";
}

// The handshake runs inside this call, so its failures are raised from here and no connection
// comes back. No database owns the connection, and "clients.vdb" is the file name that reappears
// in the "Failed to Connect" texts.
std::unique_ptr<THTTPConnection> Open(const std::string& Server,
                                      THTTPConnectionSettings Settings = TestSettings()) {
  return std::make_unique<THTTPConnection>(AnsiString(std::string_view(Server)),
                                           AnsiString("clients.vdb"), nullptr, std::move(Settings));
}

TEST(HttpServerText, NamesHostPortPathAndWhetherTlsIsUsed) {
  const struct {
    const char* Text;
    const char* ServerName;
    const char* Host;
    int Port;
    const char* Path;
    bool Tls;
  } Cases[] = {
      {"http://127.0.0.1:8080/cgi-bin/Relaygate.exe", "127.0.0.1:8080", "127.0.0.1", 8080,
       "cgi-bin/Relaygate.exe", false},
      {"  http://gate.example/db/gw.cgi  ", "gate.example", "gate.example", 80, "db/gw.cgi", false},
      {"gate.example", "gate.example", "gate.example", 80, "cgi-bin/Relaygate.exe", false},
      {"gate.example:81", "gate.example:81", "gate.example", 81, "cgi-bin/Relaygate.exe", false},
      {"gate.example/", "gate.example", "gate.example", 80, "cgi-bin/Relaygate.exe", false},
      {"https://gate.example/gw", "gate.example", "gate.example", 443, "gw", true},
      {"HTTPS://gate.example:8443", "gate.example:8443", "gate.example", 8443,
       "cgi-bin/Relaygate.exe", true},
      {"ftp://gate.example/gw", "gate.example", "gate.example", 80, "gw", false},
  };
  // The table pins the defaults: no port gives 80, or 443 with https; a missing path or a lone "/"
  // gives the standard one. The scheme is matched without regard to case, and an unknown one such
  // as ftp is dropped and treated as plain HTTP. ServerName keeps a port only when the text had
  // one.
  for (const auto& Case : Cases) {
    const TServerText Server = ReadServerText(AnsiString(Case.Text));
    EXPECT_EQ(Server.ServerName.ToStdString(), Case.ServerName) << Case.Text;
    EXPECT_EQ(Server.Host.ToStdString(), Case.Host) << Case.Text;
    EXPECT_EQ(Server.Port, Case.Port) << Case.Text;
    EXPECT_EQ(Server.Path.ToStdString(), Case.Path) << Case.Text;
    EXPECT_EQ(Server.Tls, Case.Tls) << Case.Text;
  }
  // No digits, the values just outside 1 to 65535, and digits followed by a letter are all
  // refused. The message repeats the whole text, path included, as "h:8x/p" shows.
  for (const char* Bad : {"gate.example:", "gate.example:0", "gate.example:65536", "h:8x/p"})
    EXPECT_EQ(FailureOf([&] { ReadServerText(AnsiString(Bad)); }),
              std::string("Invalid Server Port::") + Bad);
}

TEST(HttpConnection, HandshakeGivesSessionAndIdWhichLaterRequestsCarry) {
  TScriptedGateway Gateway({{200, AdmittingReply()},
                            {200, Package(RawFrame("Got", Xor("42", TestSessionKey)), TestRefId)}});
  auto Connection = Open(Url(Gateway));
  EXPECT_TRUE(Connection->Connected());
  EXPECT_EQ(Connection->SessionKey(), TestSessionValue);
  EXPECT_EQ(Connection->RefObjId(), TestRefId);
  EXPECT_EQ(Connection->RandomKey(), AnsiString(TestSessionKey));
  EXPECT_FALSE(Connection->NotAuthorized());

  const TReply Got = Send(*Connection, "Got");
  EXPECT_EQ(Got.Kind, TTransactionTypes::GetTotalObj);
  EXPECT_EQ(Got.Code, "Got");
  EXPECT_EQ(Got.Body, "42");

  // Starts at -1 so that the 0 expected below must have been read from the request: before the
  // first handshake there is no id to send.
  int RefId = -1;
  const std::string First = Gateway.FrameOf(0, RefId);
  EXPECT_EQ(RefId, 0);
  // Five bytes stand before the code, so the code is at 5 and the body at 8. Taking 9 off the
  // length below leaves out those 8 leading bytes and the single end byte.
  EXPECT_EQ(First.substr(5, 3), "Sct");
  // The handshake request's body is scrambled with the start key only.
  const std::string Request = Xor(First.substr(8, First.size() - 9), Le64(TestStartKey));
  // Xor with the same key undoes itself, so readable text here shows that the start key was the
  // one used.
  EXPECT_EQ(Request.substr(0, 5), "Pr^~}");
  const std::string Second = Gateway.FrameOf(1, RefId);
  EXPECT_EQ(RefId, TestRefId);
  // An empty body has nothing to scramble, so the frame can be compared whole.
  EXPECT_EQ(Second, RawFrame("Got", ""));
  // Every request names the client as the gateway's logs should show it.
  EXPECT_EQ(Gateway.UserAgents(), (std::vector<std::string>{"KV Database", "KV Database"}));
}

TEST(HttpConnection, RepliesThatAreNotWholeFramesGiveTheCodeError) {
  // This frame is 12 bytes: 5 in front, 3 of code, 3 of body and the end byte. The sizes in the
  // expected texts count the bytes that came: 10 with two cut off, 12 with the end byte replaced,
  // 13 with one added.
  const std::string Good = RawFrame("Pot", Xor("abc", TestSessionKey));
  const struct {
    const char* What;
    std::string Reply;
    const char* Body;
  } Cases[] = {
      {"no markers", "<html>gateway error</html>", "Exception::No Transaction In HTTP Reply"},
      {"cut short", Package(Good.substr(0, Good.size() - 2), TestRefId),
       "Exception::Transaction Not Whole Sz=10"},
      {"no end byte", Package(Good.substr(0, Good.size() - 1) + "#", TestRefId),
       "Exception::Transaction Not Whole Sz=12"},
      {"longer than its size", Package(Good + "x", TestRefId),
       "Exception::Transaction Not Whole Sz=13"},
      {"unknown code", Package(RawFrame("Zzz", ""), TestRefId),
       "Exception::DecodeTransactionStart::DecodeTransactionType::<Zzz>"},
      {"handshake without its session value", Package(RawFrame("Sct", "DS"), TestRefId),
       "Exception::No Session Value In Handshake Reply"},
  };
  std::deque<TScriptedReply> Script{{200, AdmittingReply()}};
  // Replies are queued in table order behind the handshake's, and the loop below sends once per
  // case in the same order. One connection serves them all, so each case also shows that the bad
  // reply before it left the connection usable.
  for (const auto& Case : Cases) Script.push_back({200, Case.Reply});
  TScriptedGateway Gateway(Script);
  auto Connection = Open(Url(Gateway));
  for (const auto& Case : Cases) {
    const TReply Reply = Send(*Connection, "Pot1");
    EXPECT_EQ(Reply.Kind, TTransactionTypes::FlgError) << Case.What;
    EXPECT_EQ(Reply.Code, "Error") << Case.What;
    EXPECT_EQ(Reply.Body, Case.Body) << Case.What;
  }
  // Nothing of a failed reply is taken: the session stays as the handshake left it.
  EXPECT_EQ(Connection->RefObjId(), TestRefId);
  EXPECT_EQ(Connection->SessionKey(), TestSessionValue);
}

// The body is put in the frame unscrambled while a session key is in force. Had the connection
// unscrambled it, the text would come back garbled.
TEST(HttpConnection, AnErrorReplyIsReadAsItCameNotUnscrambled) {
  TScriptedGateway Gateway(
      {{200, AdmittingReply()}, {200, Package(RawFrame("Err", "Error: Txn=Dot::Busy"), 0)}});
  auto Connection = Open(Url(Gateway));
  const TReply Reply = Send(*Connection, "Dot12");
  EXPECT_EQ(Reply.Kind, TTransactionTypes::FlgError);
  EXPECT_EQ(Reply.Code, "Err");
  EXPECT_EQ(Reply.Body, "Error: Txn=Dot::Busy");
}

TEST(HttpConnection, HttpFailuresRaiseThePartsTexts) {
  {
    TScriptedGateway Gateway({{404, "not here"}});
    const std::string Server = Url(Gateway);
    // Caught by its own class, since FailureOf would check only the text. The 404 answers the
    // handshake, so the constructor is what raises.
    try {
      Open(Server);
      FAIL() << "no failure";
    } catch (const Keepsake::EInvalidPersistentFileAction& E) {
      EXPECT_EQ(E.Message(), "HTTP Error return no 404");
    }
  }
  {
    TScriptedGateway Gateway({{200, AdmittingReply()}, {500, ""}});
    auto Connection = Open(Url(Gateway));
    EXPECT_EQ(FailureOf([&] { Send(*Connection, "Got"); }), "HTTP Error return no 500");
  }
  // A gateway is opened only to learn a free port, then destroyed at the end of the block, so that
  // nothing listens there when the connection is tried.
  int ClosedPort = 0;
  {
    TScriptedGateway Gone({});
    ClosedPort = Gone.Port();
  }
  EXPECT_EQ(FailureOf([&] { Open("http://127.0.0.1:" + std::to_string(ClosedPort) + "/g"); }),
            "Could not open the Host 127.0.0.1::Connection refused");
}

// A server that takes the handshake's request and closes without a status line, or never
// answers it: the failure names the server's address and port and what it did; a handshake
// waits only its own short time for an answer.
TEST(HttpConnection, AServerThatClosesOrNeverAnswersGivesFailedToConnectNamingIt) {
  for (const bool Answers : {false, true}) {
    SCOPED_TRACE(Answers ? "closes" : "never answers");
    asio::io_context Io;
    // Port 0 lets the system choose a free one. The acceptor already listens before the thread
    // starts, so the client can connect even if accept has not run yet.
    asio::ip::tcp::acceptor Listener(Io, {asio::ip::make_address_v4("127.0.0.1"), 0});
    const int Port = Listener.local_endpoint().port();
    std::thread Server([&] {
      asio::ip::tcp::socket Socket(Io);
      Listener.accept(Socket);
      // The whole request is taken (it ends with its body's end marker); then the door
      // closes, or stays open, silent, until the client gives up and closes it.
      std::string Request;
      char Buffer[4096];
      asio::error_code Error;
      // When the server is to close, the loop ends at the request's end marker and the socket
      // closes as the thread's function returns. When it is to stay silent, only a read error ends
      // the loop, which comes once the client gives up.
      while (!Error && (!Answers || Request.find("</BODY></HTTP>") == std::string::npos))
        Request.append(Buffer, Socket.read_some(asio::buffer(Buffer), Error));
    });
    THTTPConnectionSettings Settings = TestSettings();
    // A minute for the closing server keeps a timeout from being mistaken for the close. The
    // silent one gets 300 ms, which the message reports as 1 s.
    Settings.HandshakeReadTimeoutMs = Answers ? 60000 : 300;
    const std::string Where = "127.0.0.1:" + std::to_string(Port);
    try {
      Open("http://" + Where + "/g", Settings);
      // FAIL would return from the test and skip the join below, and destroying a thread that is
      // still joinable ends the program.
      ADD_FAILURE() << "no failure";
    } catch (const Keepsake::EInvalidPersistentFileAction& E) {
      EXPECT_EQ(E.Message(), "HTTP Failed to Connect to 127.0.0.1clients.vdb (" + Where +
                                 (Answers ? " closed the connection without a reply)"
                                          : " sent no reply within 1 s)"));
    }
    // The thread uses the acceptor and the io_context by reference, so it must finish before they
    // go out of scope.
    Server.join();
  }
}

// The second handshake reply is scrambled with the start key again, not with the first session's
// key, and brings a new key, id and session value. The pending frame must end up identical to one
// packed afresh with the new key.
TEST(HttpConnection, ReconnectRunsANewHandshakeAndRescramblesThePendingFrame) {
  const std::string SecondKey = "OTHERKEY";
  TScriptedGateway Gateway(
      {{200, AdmittingReply()},
       {200,
        Package(RawFrame("Sct", Le64(45001.0) + Xor("DS" + SecondKey, Le64(TestStartKey))), 99)}});
  auto Connection = Open(Url(Gateway));
  AnsiString Pending = Wirepact::PackTransaction(AnsiString("Potbody"), Connection->RandomKey());
  EXPECT_TRUE(Connection->Reconnect(Pending));
  EXPECT_EQ(Connection->RefObjId(), 99);
  EXPECT_EQ(Connection->SessionKey(), 45001.0);
  EXPECT_EQ(Pending,
            Wirepact::PackTransaction(AnsiString("Potbody"), AnsiString(SecondKey.c_str())));
  // The new handshake went out with the id of the session it replaces.
  int RefId = 0;
  EXPECT_EQ(Gateway.FrameOf(1, RefId).substr(5, 3), "Sct");
  EXPECT_EQ(RefId, TestRefId);
}

// A connection whose handshake, once armed, tries to reconnect from within itself.
class TReentering : public THTTPConnection {
 public:
  using THTTPConnection::THTTPConnection;
  // The handshake asks for the personality, which makes this a way into a running Reconnect. Armed
  // is cleared first so that the attempt is made once, and FailureOf swallows the refusal so that
  // the outer handshake can carry on.
  AnsiString GetPersonality() override {
    if (Armed) {
      Armed = false;
      Seen = FailureOf([this] {
        AnsiString None;
        Reconnect(None);
      });
    }
    return THTTPConnection::GetPersonality();
  }
  bool Armed = false;
  std::string Seen;
};

TEST(HttpConnection, AReconnectEnteredFromWithinItselfIsRefused) {
  TScriptedGateway Gateway({{200, AdmittingReply()}, {200, AdmittingReply()}});
  TReentering Connection(AnsiString(std::string_view(Url(Gateway))), "clients.vdb", nullptr,
                         TestSettings());
  // Armed only after construction, so the constructor's handshake runs undisturbed and the attempt
  // falls inside the Reconnect below.
  Connection.Armed = true;
  AnsiString None;
  EXPECT_TRUE(Connection.Reconnect(None));
  EXPECT_EQ(Connection.Seen, "Rentering Reconnect");
  EXPECT_TRUE(Connection.Connected());
  // One request from the constructor and one from the outer Reconnect: the refused call posted
  // nothing.
  EXPECT_EQ(Gateway.Bodies().size(), 2u);
}

// A refusal is a well-formed reply with session value 0, so the constructor raises nothing and
// callers have to ask NotAuthorized or Connected.
TEST(HttpConnection, ARefusalLeavesTheConnectionDown) {
  TScriptedGateway Gateway(
      {{200, Package(RawFrame("Sct", Le64(0) + Xor("U", Le64(TestStartKey))), 0)}});
  auto Connection = Open(Url(Gateway));
  EXPECT_TRUE(Connection->NotAuthorized());
  EXPECT_FALSE(Connection->Connected());
}

TEST(HttpConnection, HttpsVerifiesTheServersCertificate) {
  PlatformTesting::TTempDir Dir;
  const TTestCertificate Server = MakeTestCertificate(Dir.Path(), "server");
  // Same subject and address as the first certificate but a different key, so trusting it does not
  // vouch for the server.
  const TTestCertificate Other = MakeTestCertificate(Dir.Path(), "other");
  {
    TScriptedGateway Gateway({{200, AdmittingReply()}}, "/gate/x.exe", &Server);
    auto Connection = Open(Url(Gateway, "https"), TestSettings(Server.CertFile));
    EXPECT_TRUE(Connection->UsesTls());
    EXPECT_TRUE(Connection->Connected());
  }
  {
    TScriptedGateway Gateway({{200, AdmittingReply()}}, "/gate/x.exe", &Server);
    EXPECT_EQ(FailureOf([&] { Open(Url(Gateway, "https"), TestSettings(Other.CertFile)); }),
              "Could not open the Host 127.0.0.1::Server certificate not trusted (self-signed "
              "certificate)");
    // The check fails before the request is sent, so no frame reaches a server that was not
    // verified.
    EXPECT_TRUE(Gateway.Bodies().empty());
  }
}

TEST(HttpConnection, TheStartUpRegistersTheTransportWithTheRemoteDatabase) {
  // Holds only while nothing else in the process has registered the transport, which is why
  // HttpShutDown is called below.
  EXPECT_FALSE(Farvault::HttpConnectionAvailable());
  EXPECT_EQ(FailureOf([] { Farvault::MakeHttpConnection("http://h/p", "db", nullptr); }),
            "No HTTP transport in this program");
  HttpStartUp();
  // The maker takes no settings argument, so the test settings go in through the shared defaults,
  // and they stay changed after this test.
  DefaultHTTPConnectionSettings() = TestSettings();
  TScriptedGateway Gateway({{200, AdmittingReply()}});
  const auto Connection = Farvault::MakeHttpConnection(AnsiString(std::string_view(Url(Gateway))),
                                                       AnsiString("clients.vdb"), nullptr);
  EXPECT_EQ(Connection->ClassName(), "THTTPConnection");
  EXPECT_TRUE(Farvault::IsHttpConnection(Connection.get()));
  EXPECT_FALSE(Farvault::IsHttpConnection(nullptr));
  EXPECT_TRUE(Connection->Connected());
  HttpShutDown();
  EXPECT_FALSE(Farvault::HttpConnectionAvailable());

  EXPECT_TRUE(Farvault::WantsHttpConnection(false, "http://h/p"));
  EXPECT_TRUE(Farvault::WantsHttpConnection(true, "h"));
  EXPECT_FALSE(Farvault::WantsHttpConnection(false, "h:80/p"));
}

}  // namespace
