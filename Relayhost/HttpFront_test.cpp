// The host's HTTP gateway, in this process and as the relayhost program: the body form both
// ways (checked by the tests' own codec), sessions by reference id, whole long replies, expiry,
// and the library's HTTP connection talking to it, over https too.

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "KVHTTPConnection/HttpBody.h"
#include "KVHTTPConnection/THTTPConnection.h"
#include "KVHTTPConnection/TlsTesting.h"
#include "Platform/Clock.h"
#include "Platform/MonotonicClock.h"
#include "Relayhost/HostTestSupport.h"
#include "Wirepact/TransactionFrame.h"

namespace {

using Relayhost::THost;
using RelayhostTesting::FreshStartKey;
using RelayhostTesting::HostTest;
using RelayhostTesting::THttpWireClient;
using RelayhostTesting::TWireClient;
using Wirepact::TRemoteDb;
using Wirepact::TTransactionData;
using Wirepact::TTransactionTypes;

// A database stand-in that presents the client personality the access rights admit.
class TClientOwner : public Farvault::TConnectionOwner {
 public:
  virtual ~TClientOwner() = default;
  Bytewell::AnsiString ConnectionPersonality() const override {
    return RelayhostTesting::ClientPersonality;
  }
  void LogATransmissionMessage(const Bytewell::AnsiString&) override {}
};

class HttpGateway : public HostTest {
 protected:
  std::unique_ptr<THost> StartGateway(
      const std::function<void(Relayhost::THostOptions&)>& Adjust = {},
      const std::function<void(THost&)>& BeforeStart = {}) {
    auto Host = StartHost(
        [&](Relayhost::THostOptions& O) {
          O.TcpPort = -1;
          O.HttpPort = 0;
          if (Adjust) Adjust(O);
        },
        BeforeStart);
    HttpPort = Host->HttpPort();
    return Host;
  }

  std::unique_ptr<THttpWireClient> Admitted() {
    auto Client = std::make_unique<THttpWireClient>(HttpPort);
    EXPECT_EQ(Client->Handshake(RelayhostTesting::ClientPersonality, "clients.vdb", FreshStartKey())
                  .substr(0, 2),
              "DS");
    return Client;
  }

  TClientOwner Owner;
};

TEST_F(HttpGateway, HandshakeGivesASessionValueAndAnIdThatLaterRequestsUse) {
  auto Host = StartGateway();
  EXPECT_EQ(Host->TcpPort(), -1);
  const double Before = Platform::Now();
  auto Client = Admitted();
  EXPECT_TRUE(std::regex_match(Client->SessionKey, std::regex("[A-Z]{20}"))) << Client->SessionKey;
  EXPECT_GE(Client->SessionValue, Before);
  EXPECT_LE(Client->SessionValue, Platform::Now());
  EXPECT_GE(Client->RefId, 1);

  const RelayhostTesting::TFrame Total = Client->Request("Got", "");
  EXPECT_EQ(Total.Code, "Got");
  EXPECT_TRUE(std::regex_match(Total.Body, std::regex("[0-9]+"))) << Total.Body;

  // Another client's session has an id of its own.
  auto Second = Admitted();
  EXPECT_NE(Second->RefId, Client->RefId);
  EXPECT_EQ(Host->HttpPort(), HttpPort);

  // An id nobody was given is no session.
  const int Good = Client->RefId;
  Client->RefId = Good ^ 0x5A5A5;
  const RelayhostTesting::TFrame Stranger = Client->Request("Got", "");
  EXPECT_EQ(Stranger.Code, "Err");
  EXPECT_EQ(Stranger.Body, "Error: Txn=Got::Unknown session");
  Client->RefId = Good;
  EXPECT_EQ(Client->Request("Got", "").Code, "Got");
}

TEST_F(HttpGateway, RepliesAreWholeHowEverLongAndBadBodiesGetErr) {
  auto Host = StartGateway({}, RelayhostTesting::ServePatternedReplies);
  auto Client = Admitted();
  const RelayhostTesting::TFrame Long = Client->Request("Pot", "250000");
  EXPECT_EQ(Long.Code, "Pot");
  ASSERT_EQ(Long.Body.size(), 250000u);
  for (std::size_t I = 0; I < Long.Body.size(); I += 9973)
    ASSERT_EQ(Long.Body[I], RelayhostTesting::PatternByte(I)) << I;

  const struct {
    const char* What;
    std::string Body;
  } Bad[] = {
      {"no markers", "Got"},
      {"not Base64 of a frame", "<HTTP><BODY>AAAAAAAAAAAAAAAAAAAAAAAA</BODY></HTTP>"},
      {"frame cut short",
       RelayhostTesting::HttpBody(RelayhostTesting::Frame("Got", "").substr(0, 8), Client->RefId)},
      {"size field too large",
       RelayhostTesting::HttpBody("<" + RelayhostTesting::Le32(5) + "Got>", Client->RefId)},
  };
  for (const auto& Case : Bad) {
    const auto [Status, Reply] = Client->Post(Case.Body);
    EXPECT_EQ(Status, 200) << Case.What;
    int RefId = -1;
    const RelayhostTesting::TFrame Frame =
        RelayhostTesting::SplitFrame(RelayhostTesting::FrameOfHttpBody(Reply, RefId));
    EXPECT_EQ(Frame.Code, "Err") << Case.What;
    EXPECT_EQ(Frame.Body, "Error: Txn=::No transaction") << Case.What;
    EXPECT_EQ(RefId, 0) << Case.What;
  }
  // Other methods and paths are no gateway.
  EXPECT_EQ(httplib::Client("127.0.0.1", HttpPort).Get("/cgi-bin/Relaygate.exe")->status, 404);
  EXPECT_EQ(httplib::Client("127.0.0.1", HttpPort).Post("/other", "x", "text/plain")->status, 404);
}

TEST_F(HttpGateway, AReplyTheSocketCannotTakeAtOnceComesWholeAndTheConnectionServesOn) {
  // 6 MB (8 MB in Base64) to a client that holds little unread: more than the server's socket
  // takes before the client reads, so the reply goes out in parts as the client reads it.
  auto Host = StartGateway({}, RelayhostTesting::ServePatternedReplies);
  auto Session = Admitted();
  TWireClient Raw(HttpPort, "", 65536);
  const std::size_t Lengths[] = {6000000, 10};
  // Both asked and read before either is decoded: the connection's next request comes well
  // within the gateway's keep-alive, however long the decoding takes.
  std::vector<RelayhostTesting::THttpAnswer> Answers;
  for (const std::size_t Length : Lengths) {
    const std::string Body = RelayhostTesting::HttpBody(
        RelayhostTesting::Frame("Pot", std::to_string(Length), Session->SessionKey),
        Session->RefId);
    Raw.Send("POST /cgi-bin/Relaygate.exe HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
             std::to_string(Body.size()) + "\r\n\r\n" + Body);
    Answers.push_back(RelayhostTesting::ReadHttpAnswer(Raw, 60000));
    ASSERT_EQ(Answers.back().Status(), "200") << Length;
  }
  for (std::size_t Each = 0; Each < Answers.size(); ++Each) {
    const std::size_t Length = Lengths[Each];
    int RefId = 0;
    const RelayhostTesting::TFrame Reply =
        RelayhostTesting::SplitFrame(RelayhostTesting::FrameOfHttpBody(Answers[Each].Body, RefId));
    EXPECT_EQ(Reply.Code, "Pot");
    EXPECT_EQ(RefId, Session->RefId);
    const std::string Plain = RelayhostTesting::Xor(Reply.Body, Session->SessionKey);
    ASSERT_EQ(Plain.size(), Length);
    for (std::size_t I = 0; I < Plain.size(); I += 9973)
      ASSERT_EQ(Plain[I], RelayhostTesting::PatternByte(I)) << I;
    EXPECT_EQ(Plain.back(), RelayhostTesting::PatternByte(Length - 1));
  }
}

// The request of Session for a patterned reply of Length bytes, as one POST.
std::string PatternRequest(const THttpWireClient& Session, std::size_t Length) {
  const std::string Body = RelayhostTesting::HttpBody(
      RelayhostTesting::Frame("Pot", std::to_string(Length), Session.SessionKey), Session.RefId);
  return "POST /cgi-bin/Relaygate.exe HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
         std::to_string(Body.size()) + "\r\n\r\n" + Body;
}

// Whether Body is the gateway's patterned reply of Length bytes to Session.
void ExpectPatternReply(const THttpWireClient& Session, const std::string& Body,
                        std::size_t Length) {
  int RefId = 0;
  const RelayhostTesting::TFrame Reply =
      RelayhostTesting::SplitFrame(RelayhostTesting::FrameOfHttpBody(Body, RefId));
  EXPECT_EQ(Reply.Code, "Pot");
  EXPECT_EQ(RefId, Session.RefId);
  const std::string Plain = RelayhostTesting::Xor(Reply.Body, Session.SessionKey);
  ASSERT_EQ(Plain.size(), Length);
  for (std::size_t I = 0; I < Plain.size(); I += 9973)
    ASSERT_EQ(Plain[I], RelayhostTesting::PatternByte(I)) << I;
  EXPECT_EQ(Plain.back(), RelayhostTesting::PatternByte(Length - 1));
}

// A peer still taking a long reply is not idle: the gateway's keep-alive counts from when the
// peer has taken the whole reply, not from when the last of it was handed to the socket. The
// client takes all but the end of a reply of several megabytes through a small receive buffer,
// stops for many times the keep-alive, sends its next request and reads on: the reply comes
// whole, and the next one after it on the same connection.
TEST_F(HttpGateway, APeerStillTakingALongReplyKeepsItsConnection) {
  auto Host = StartGateway([](Relayhost::THostOptions& O) { O.HttpKeepAliveMs = 200; },
                           RelayhostTesting::ServePatternedReplies);
  auto Session = Admitted();
  TWireClient Raw(HttpPort, "", 65536);
  const std::size_t Length = 6000000;
  Raw.Send(PatternRequest(*Session, Length));
  RelayhostTesting::THttpAnswer Answer;
  std::string Byte;
  while (!Answer.Head.ends_with("\r\n\r\n")) {
    ASSERT_TRUE(Raw.ReadExact(Byte, 1, 60000));
    Answer.Head += Byte;
  }
  ASSERT_EQ(Answer.Status(), "200") << Answer.Head;
  const std::size_t Whole = std::stoul(Answer.Header("Content-Length"));
  const std::size_t End = 512 * 1024;
  ASSERT_GT(Whole, End);
  ASSERT_TRUE(Raw.ReadExact(Answer.Body, Whole - End, 60000));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  Raw.Send(PatternRequest(*Session, 10));
  std::string Rest;
  ASSERT_TRUE(Raw.ReadExact(Rest, End, 60000)) << "the reply was cut short";
  ExpectPatternReply(*Session, Answer.Body + Rest, Length);
  const RelayhostTesting::THttpAnswer Next = RelayhostTesting::ReadHttpAnswer(Raw, 60000);
  ASSERT_EQ(Next.Status(), "200") << "the next request was not answered";
  ExpectPatternReply(*Session, Next.Body, 10);
}

// A peer that stops taking a reply is cut off once it has taken nothing of it for the write
// limit, whether the reply is still being written or its last bytes wait in the socket, and
// the system keeps none of it for the peer: what the peer reads afterwards ends short.
TEST_F(HttpGateway, APeerThatStopsTakingAReplyIsCutOff) {
  auto Host = StartGateway([](Relayhost::THostOptions& O) { O.HttpWriteMs = 500; },
                           RelayhostTesting::ServePatternedReplies);
  auto Session = Admitted();
  int Cut = 0;
  for (const std::size_t Length : {300000u, 6000000u}) {
    TWireClient Raw(HttpPort, "", 16384);
    Raw.Send(PatternRequest(*Session, Length));
    ++Cut;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      const std::string Log = LogText();
      int Lines = 0;
      for (std::size_t At = Log.find("reply not taken for 500 ms"); At != std::string::npos;
           At = Log.find("reply not taken for 500 ms", At + 1))
        ++Lines;
      if (Lines >= Cut) break;
      ASSERT_LT(std::chrono::steady_clock::now(), Deadline) << Length << "\n" << Log;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const RelayhostTesting::THttpAnswer Answer = RelayhostTesting::ReadHttpAnswer(Raw, 10000);
    EXPECT_TRUE(Answer.Head.empty() || Answer.Body == "(cut short)") << Length;
  }
  // The gateway serves on.
  EXPECT_EQ(Session->Request("Got", "").Code, "Got");
}

// Requests of the test's "Lut" that wait until Release: each holds its worker meanwhile, as a
// request waiting for another session's lock does.
class TWaitingRequests : public std::enable_shared_from_this<TWaitingRequests> {
 public:
  void ServeOn(THost& Host) {
    Host.SetTestHandler(TTransactionTypes::LkUkInxRc,
                        [Self = shared_from_this()](TRemoteDb&, TTransactionData& Txn) {
                          std::unique_lock<std::mutex> Hold(Self->FMutex);
                          ++Self->FWaiting;
                          Self->FChanged.notify_all();
                          Self->FChanged.wait(Hold, [&] { return Self->FReleased; });
                          Txn.ResponseData = "waited";
                          Txn.SetEvent();
                          return true;
                        });
  }
  // Whether Count requests wait now (within a minute).
  bool Waiting(int Count) {
    std::unique_lock<std::mutex> Hold(FMutex);
    return FChanged.wait_for(Hold, std::chrono::seconds(60), [&] { return FWaiting >= Count; });
  }
  void Release() {
    const std::lock_guard<std::mutex> Hold(FMutex);
    FReleased = true;
    FChanged.notify_all();
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  int FWaiting = 0;
  bool FReleased = false;
};

// Clients that keep their connections open between requests hold no worker of the gateway, and
// sessions whose requests wait (for another session's lock, say) hold one each, but never all:
// with as many of either as the gateway starts workers with, one more client is admitted and
// served at once, and the waiting requests are answered once they may go on.
TEST_F(HttpGateway, ClientsKeepingConnectionsOrWaitingLeaveTheGatewayToOneMore) {
  const auto Waits = std::make_shared<TWaitingRequests>();
  constexpr int Workers = 2;
  auto Host = StartGateway([](Relayhost::THostOptions& O) { O.HttpWorkers = Workers; },
                           [&](THost& H) { Waits->ServeOn(H); });
  // Whatever happens, the waits end before the gateway stops.
  const struct TReleased {
    TWaitingRequests& Waits;
    ~TReleased() { Waits.Release(); }
  } Released{*Waits};
  std::vector<std::unique_ptr<THttpWireClient>> Keeping;
  for (int I = 0; I < Workers; ++I) {
    Keeping.push_back(Admitted());
    EXPECT_EQ(Keeping.back()->Request("Got", "").Code, "Got");
  }
  std::vector<std::unique_ptr<THttpWireClient>> Sessions;
  std::vector<std::unique_ptr<TWireClient>> Posts;
  for (int I = 0; I < Workers; ++I) {
    Sessions.push_back(Admitted());
    Posts.push_back(std::make_unique<TWireClient>(HttpPort));
    const std::string Body = RelayhostTesting::HttpBody(
        RelayhostTesting::Frame("Lut", "", Sessions.back()->SessionKey), Sessions.back()->RefId);
    Posts.back()->Send(
        "POST /cgi-bin/Relaygate.exe HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
        std::to_string(Body.size()) + "\r\n\r\n" + Body);
  }
  ASSERT_TRUE(Waits->Waiting(Workers));

  auto OneMore = Admitted();
  EXPECT_EQ(OneMore->Request("Got", "").Code, "Got");
  for (const auto& Client : Keeping) EXPECT_EQ(Client->Request("Got", "").Code, "Got");

  Waits->Release();
  for (std::size_t I = 0; I < Posts.size(); ++I) {
    const RelayhostTesting::THttpAnswer Answer = RelayhostTesting::ReadHttpAnswer(*Posts[I], 60000);
    ASSERT_EQ(Answer.Status(), "200") << I;
    int RefId = 0;
    const RelayhostTesting::TFrame Reply =
        RelayhostTesting::SplitFrame(RelayhostTesting::FrameOfHttpBody(Answer.Body, RefId));
    EXPECT_EQ(Reply.Code, "Lut") << I;
    EXPECT_EQ(RelayhostTesting::Xor(Reply.Body, Sessions[I]->SessionKey), "waited") << I;
  }
}

TEST_F(HttpGateway, TheTestsCodecAndTheLibrarysReadEachOthersBodies) {
  const std::string Frame = RelayhostTesting::Frame("Put", std::string(300, '\xC3'), "KEY");
  // The library's body, read by the tests' codec, and the other way round.
  int RefId = 0;
  EXPECT_EQ(RelayhostTesting::FrameOfHttpBody(
                KVHTTPConnection::PackageforHTTP(Bytewell::AnsiString(std::string_view(Frame)), 77)
                    .ToStdString(),
                RefId),
            Frame);
  EXPECT_EQ(RefId, 77);
  EXPECT_EQ(KVHTTPConnection::UnPackageHTTP(
                Bytewell::AnsiString(std::string_view(RelayhostTesting::HttpBody(Frame, 0))), RefId)
                .ToStdString(),
            Frame);
  EXPECT_EQ(RefId, 0);
  EXPECT_EQ(RelayhostTesting::HttpBody(Frame, 77),
            KVHTTPConnection::PackageforHTTP(Bytewell::AnsiString(std::string_view(Frame)), 77)
                .ToStdString());
}

TEST_F(HttpGateway, ARefusalCarriesNoSessionAndAReconnectEndsTheOldSession) {
  auto Host = StartGateway();
  THttpWireClient Refused(HttpPort);
  EXPECT_EQ(Refused.Handshake("NOBODYKNOWN1", "clients.vdb", FreshStartKey()), "U");
  EXPECT_EQ(Refused.SessionValue, 0.0);
  EXPECT_EQ(Refused.RefId, 0);

  auto Client = Admitted();
  const int First = Client->RefId;
  ASSERT_EQ(Client->Handshake(RelayhostTesting::ClientPersonality, "clients.vdb", FreshStartKey())
                .substr(0, 2),
            "DS");
  EXPECT_NE(Client->RefId, First);
  EXPECT_NE(LogText().find("session end 127.0.0.1:"), std::string::npos) << LogText();
  // The old id is gone; the new one serves.
  const int New = Client->RefId;
  Client->RefId = First;
  EXPECT_EQ(Client->Request("Got", "").Code, "Err");
  Client->RefId = New;
  EXPECT_EQ(Client->Request("Got", "").Code, "Got");
}

TEST_F(HttpGateway, ASessionIdleForTooLongIsNoLongerServed) {
  std::atomic<std::int64_t> Clock{1000000};
  Platform::SetMonotonicClock([&Clock] { return Clock.load(); });
  auto Host = StartGateway([](Relayhost::THostOptions& O) {
    O.HttpIdleMs = 60000;
    O.FreshSessionMs = 10000;
  });
  // Until its first request a session has only the short limit.
  auto Client = Admitted();
  auto Silent = Admitted();
  Clock += 9000;
  EXPECT_EQ(Client->Request("Got", "").Code, "Got");
  Clock += 2000;
  EXPECT_EQ(Silent->Request("Got", "").Body, "Error: Txn=Got::Unknown session");
  Clock += 57000;
  EXPECT_EQ(Client->Request("Got", "").Code, "Got");
  Clock += 59000;  // idle time counts from the last request
  EXPECT_EQ(Client->Request("Got", "").Code, "Got");
  Clock += 61000;
  const RelayhostTesting::TFrame Late = Client->Request("Got", "");
  EXPECT_EQ(Late.Code, "Err");
  EXPECT_EQ(Late.Body, "Error: Txn=Got::Unknown session");
  EXPECT_NE(LogText().find("session expired 127.0.0.1:"), std::string::npos) << LogText();
  Host->Stop();
  Platform::SetMonotonicClock({});
}

TEST_F(HttpGateway, TheLibrarysConnectionTalksToTheGateway) {
  auto Host = StartGateway();
  KVHTTPConnection::THTTPConnectionSettings Settings;
  Settings.ConnectTimeoutMs = 10000;
  Settings.ReadTimeoutMs = 30000;
  KVHTTPConnection::THTTPConnection Connection(Bytewell::AnsiString(GatewayUrl().c_str()),
                                               "clients.vdb", &Owner, Settings);
  ASSERT_TRUE(Connection.Connected());
  EXPECT_NE(Connection.SessionKey(), 0.0);
  EXPECT_GE(Connection.RefObjId(), 1);
  EXPECT_EQ(Connection.RandomKey().GetLength(), 20);

  Wirepact::TTransactionTypes Kind{};
  Bytewell::AnsiString Code;
  Bytewell::AnsiString Body;
  Connection.SendTransaction(Wirepact::PackTransaction("Got", Connection.RandomKey()), Kind, Code,
                             Body);
  EXPECT_EQ(Code, Bytewell::AnsiString("Got"));
  EXPECT_TRUE(std::regex_match(Body.ToStdString(), std::regex("[0-9]+"))) << Body.ToStdString();
}

TEST_F(HttpGateway, HttpsWorksWithTheServersAuthorityAndFailsWithAnother) {
  const KVHTTPConnectionTesting::TTestCertificate Server =
      KVHTTPConnectionTesting::MakeTestCertificate(Dir.Path(), "server");
  const KVHTTPConnectionTesting::TTestCertificate Other =
      KVHTTPConnectionTesting::MakeTestCertificate(Dir.Path(), "other");
  auto Host = StartGateway([&](Relayhost::THostOptions& O) {
    O.TlsCertFile = Server.CertFile;
    O.TlsKeyFile = Server.KeyFile;
  });
  const std::string Secure =
      "https://127.0.0.1:" + std::to_string(HttpPort) + "/cgi-bin/Relaygate.exe";
  KVHTTPConnection::THTTPConnectionSettings Settings;
  Settings.CaCertFile = Server.CertFile;
  KVHTTPConnection::THTTPConnection Connection(Bytewell::AnsiString(Secure.c_str()), "clients.vdb",
                                               &Owner, Settings);
  EXPECT_TRUE(Connection.Connected());

  Settings.CaCertFile = Other.CertFile;
  try {
    KVHTTPConnection::THTTPConnection Wrong(Bytewell::AnsiString(Secure.c_str()), "clients.vdb",
                                            &Owner, Settings);
    FAIL() << "connected with an authority that signed nothing of the server's";
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(
        E.Message().rfind("Could not open the Host 127.0.0.1::Server certificate not trusted", 0),
        0u)
        << E.Message();
  }
  // Plain HTTP to the https front gets no session either.
  EXPECT_THROW(KVHTTPConnection::THTTPConnection(Bytewell::AnsiString(GatewayUrl().c_str()),
                                                 "clients.vdb", &Owner, Settings),
               Platform::Exception);
}

TEST_F(HttpGateway, TheProgramPrintsItsHttpPortAndServesTheGateway) {
  auto Program = std::make_unique<PlatformTesting::TProgramUnderTest>(
      Arguments({"--http-port", "0", "--http-path", "/gw/relay"}));
  const std::string TcpLine = Program->ReadLine(60000);
  EXPECT_EQ(TcpLine.rfind("tcp-port ", 0), 0u) << TcpLine;
  const std::string HttpLine = Program->ReadLine(60000);
  ASSERT_EQ(HttpLine.rfind("http-port ", 0), 0u) << HttpLine;
  THttpWireClient Client(std::stoi(HttpLine.substr(10)), "/gw/relay");
  EXPECT_EQ(Client.Handshake(RelayhostTesting::ClientPersonality, "clients.vdb", FreshStartKey())
                .substr(0, 2),
            "DS");
  EXPECT_EQ(Client.Request("Got", "").Code, "Got");
  Program->Terminate();
  EXPECT_EQ(Program->Wait(30000), 0);
  EXPECT_NE(LogText().find("gateway on http://127.0.0.1:"), std::string::npos) << LogText();
}

}  // namespace
