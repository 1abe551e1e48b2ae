// The relayhost program's HTTP gateway against peers that do not play by HTTP, on loopback:
// bodies past the cap in every transfer coding, many large bodies at once, and peers that send
// their requests a byte at a time; what each costs the server and whether well-behaved clients
// are still answered.

#include <atomic>
#include <chrono>
#include <thread>

#include "Relayhost/HostTestSupport.h"

namespace {

using RelayhostTesting::FreshStartKey;
using RelayhostTesting::HostTest;
using RelayhostTesting::PeakResidentKiB;
using RelayhostTesting::ResidentKiB;
using RelayhostTesting::THttpWireClient;
using RelayhostTesting::TWireClient;

constexpr std::size_t MiB = 1024 * 1024;
constexpr std::size_t BodyCap = 48 * MiB;

using RelayhostTesting::Contains;

std::string Hex(std::size_t Value) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%zX", Value);
  return Text;
}

std::string PostHead(const std::string& Headers) {
  return "POST /cgi-bin/Relaygate.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n" + Headers + "\r\n";
}

// The status of the reply the connection reads next ("413"); empty when none comes in time.
std::string StatusOf(TWireClient& Client) {
  std::string Line;
  if (!Client.ReadExact(Line, 12)) return "";
  return Line.rfind("HTTP/1.1 ", 0) == 0 ? Line.substr(9, 3) : Line;
}

// Sends Count chunks of one MiB on Client, until the server stops taking them; how many MiB
// went out.
std::size_t SendChunks(TWireClient& Client, std::size_t Count) {
  const std::string Chunk = Hex(MiB) + "\r\n" + std::string(MiB, 'Q') + "\r\n";
  for (std::size_t I = 0; I < Count; ++I) {
    try {
      Client.Send(Chunk);
    } catch (const std::runtime_error&) {
      return I;
    }
  }
  return Count;
}

class HostileHttpPeers : public HostTest {
 protected:
  std::unique_ptr<PlatformTesting::TProgramUnderTest> StartGateway(
      std::vector<std::string> Extra = {}) {
    Extra.insert(Extra.begin(), {"--http-port", "0"});
    auto Program = StartProgram(Extra);
    const std::string Line = Program->ReadLine(60000);
    EXPECT_EQ(Line.rfind("http-port ", 0), 0u) << Line;
    HttpPort = std::stoi(Line.substr(10));
    return Program;
  }

  // A well-behaved client's handshake and request over the gateway.
  void ServesAWellBehavedClient() {
    THttpWireClient Client(HttpPort);
    ASSERT_EQ(Client.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()).substr(0, 2), "DS");
    EXPECT_EQ(Client.Request("Got", "").Code, "Got");
  }
};

TEST_F(HostileHttpPeers, BodiesOverTheCapAreRefusedBeforeTheyAreRead) {
  auto Program = StartGateway();
  const struct {
    const char* What;
    std::string Request;
    const char* Status;
  } Cases[] = {
      {"announced length", PostHead("Content-Length: " + std::to_string(BodyCap + 1) + "\r\n"),
       "413"},
      {"one chunk", PostHead("Transfer-Encoding: chunked\r\n") + Hex(BodyCap + 1) + "\r\n", "413"},
      {"compressed body", PostHead("Content-Encoding: gzip\r\nContent-Length: 100\r\n"), "415"},
      // A client that asks first is told to go on only when its body would be taken.
      {"asked first, over the cap",
       PostHead("Expect: 100-continue\r\nContent-Length: " + std::to_string(BodyCap + 1) + "\r\n"),
       "413"},
      {"asked first, within the cap",
       PostHead("Expect: 100-continue\r\nContent-Length: " + std::to_string(BodyCap) + "\r\n"),
       "100"},
  };
  // Nothing of the body is sent: the refusal comes without it.
  for (const auto& Case : Cases) {
    TWireClient Client(HttpPort);
    Client.Send(Case.Request);
    EXPECT_EQ(StatusOf(Client), Case.Status) << Case.What;
  }

  // Chunks of a MiB each, 200 of them: taken up to the cap, then no more.
  const long Before = ResidentKiB(Program->Pid());
  TWireClient Flood(HttpPort);
  Flood.Send(PostHead("Transfer-Encoding: chunked\r\n"));
  const std::size_t Sent = SendChunks(Flood, 200);
  EXPECT_LT(Sent, 64u) << "MiB taken in chunks";
  const long Grown = ResidentKiB(Program->Pid()) - Before;
  if (RelayhostTesting::MemoryIsMeasurable) {
    EXPECT_LT(Grown, 128 * 1024) << Grown << " KiB more resident memory";
  }
  EXPECT_TRUE(Contains(LogText(), ": body over 50331648 bytes")) << LogText();
  ServesAWellBehavedClient();
}

TEST_F(HostileHttpPeers, LargeBodiesInFlightTogetherHaveABoundedMemory) {
  auto Program = StartGateway();
  const long Before = ResidentKiB(Program->Pid());
  // Eight peers, each in the middle of a body of 40 MiB, none of them ending it.
  std::vector<std::unique_ptr<TWireClient>> Peers;
  std::vector<std::thread> Senders;
  std::atomic<int> Refused{0};
  for (int I = 0; I < 8; ++I) {
    Peers.push_back(std::make_unique<TWireClient>(HttpPort, "127.0.0." + std::to_string(2 + I)));
    Peers.back()->Send(PostHead("Transfer-Encoding: chunked\r\n"));
  }
  for (auto& Peer : Peers)
    Senders.emplace_back([&Peer, &Refused] {
      if (SendChunks(*Peer, 40) < 40) ++Refused;
    });
  for (std::thread& Sender : Senders) Sender.join();
  const long Grown = PeakResidentKiB(Program->Pid(), 500) - Before;
  if (RelayhostTesting::MemoryIsMeasurable) {
    EXPECT_LT(Grown, 256 * 1024) << Grown << " KiB more resident memory";
  }
  EXPECT_GE(Refused, 1);
  EXPECT_TRUE(Contains(LogText(), ": large bodies in flight use the whole budget")) << LogText();

  // Once they are gone, a large body of a well-behaved client is taken again.
  Peers.clear();
  THttpWireClient Client(HttpPort);
  ASSERT_EQ(Client.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()).substr(0, 2), "DS");
  bool Served = false;
  // The server sees the peers go on its own time; until then the budget may still be spent.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Served && std::chrono::steady_clock::now() < Deadline) {
    try {
      Served = Client.Request("Lsd", std::string(2 * MiB, 'L')).Code == "Lsd";
    } catch (const std::runtime_error&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  EXPECT_TRUE(Served);
}

TEST_F(HostileHttpPeers, SlowPeersHoldNoWorkerAndAreClosedAtTheirDeadlines) {
  auto Program = StartGateway({"--http-head-ms", "1000", "--http-body-ms", "1500"});
  // Sixteen peers sending their heads, four their bodies, a byte every 100 ms: each byte comes
  // well within any idle limit, and none would ever end.
  std::vector<std::unique_ptr<TWireClient>> Slow;
  for (int I = 0; I < 20; ++I) Slow.push_back(std::make_unique<TWireClient>(HttpPort, "127.0.0.2"));
  for (int I = 16; I < 20; ++I)
    Slow[static_cast<std::size_t>(I)]->Send(PostHead("Content-Length: 1000\r\n"));
  std::atomic<int> Open{20};
  std::atomic<bool> Quit{false};
  std::thread Trickle([&] {
    const std::string Head =
        PostHead("Content-Length: 10\r\nX-Pad: " + std::string(4000, 'p') + "\r\n");
    std::vector<bool> Closed(Slow.size(), false);
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    for (std::size_t Byte = 0; !Quit && Open > 0 && std::chrono::steady_clock::now() < End;
         ++Byte) {
      for (std::size_t I = 0; I < Slow.size(); ++I) {
        if (Closed[I]) continue;
        try {
          Slow[I]->Send(I < 16 ? Head.substr(Byte % Head.size(), 1) : "b");
        } catch (const std::runtime_error&) {
          Closed[I] = true;
          --Open;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  const auto Start = std::chrono::steady_clock::now();
  ServesAWellBehavedClient();
  ServesAWellBehavedClient();
  const auto Took = std::chrono::steady_clock::now() - Start;
  // Every slow peer is closed by its deadline, long before its request could end.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Open > 0 && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Quit = true;
  Trickle.join();
  EXPECT_LT(Took, std::chrono::seconds(15));
  EXPECT_EQ(Open, 0);
  EXPECT_TRUE(Contains(LogText(), ": no request head within 1000 ms")) << LogText();
  EXPECT_TRUE(Contains(LogText(), ": no request body within 1500 ms")) << LogText();
}

TEST_F(HostileHttpPeers, OneAddressHoldsOnlyItsShareOfConnections) {
  auto Program = StartGateway({"--http-connections-per-address", "4"});
  std::vector<std::unique_ptr<TWireClient>> Idle;
  for (int I = 0; I < 4; ++I) Idle.push_back(std::make_unique<TWireClient>(HttpPort, "127.0.0.2"));
  TWireClient Fifth(HttpPort, "127.0.0.2");
  EXPECT_TRUE(Fifth.ClosedByServer());
  EXPECT_TRUE(Contains(LogText(), ": 4 HTTP connections from its address already")) << LogText();
  ServesAWellBehavedClient();
}

// What a request must say and how its connection goes on, by the rules of HTTP/1.1, as a peer
// reads the answers: each request on a connection of its own, then, where the connection stays
// open, the same request again.
TEST_F(HostileHttpPeers, RequestsAndConnectionsFollowTheRulesOfHttp) {
  auto Program = StartGateway();
  const std::string Path = "/cgi-bin/Relaygate.exe";
  // A body with no frame in it: answered 200, with an "Err" frame.
  const std::string Length = "Content-Length: 1\r\n\r\nx";
  const std::string Chunked = "Transfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n";
  const struct {
    const char* What;
    std::string Request;
    const char* Status;
    const char* Connection;  // what the answer says of the connection
    bool StaysOpen;
  } Cases[] = {
      {"HTTP/1.1", "POST " + Path + " HTTP/1.1\r\nHost: h\r\n" + Length, "200", "", true},
      {"HTTP/1.1, chunked", "POST " + Path + " HTTP/1.1\r\nHost: h\r\n" + Chunked, "200", "", true},
      {"no host", "POST " + Path + " HTTP/1.1\r\n" + Length, "400", "close", false},
      {"two hosts", "POST " + Path + " HTTP/1.1\r\nHost: h\r\nHost: h\r\n" + Length, "400", "close",
       false},
      {"NUL in a header value",
       "POST " + Path + " HTTP/1.1\r\nHost: h\r\nX-Note: a" + std::string(1, '\0') + "b\r\n" +
           Length,
       "400", "close", false},
      {"bare CR in a header value",
       "POST " + Path + " HTTP/1.1\r\nHost: h\r\nX-Note: a\rb\r\n" + Length, "400", "close", false},
      {"bare CR in a chunk line",
       "POST " + Path +
           " HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n1;e\r\r\nx\r\n0\r\n\r\n",
       "400", "close", false},
      {"unknown method", "BREW " + Path + " HTTP/1.1\r\nHost: h\r\n" + Length, "501", "close",
       false},
      {"HTTP/1.0", "POST " + Path + " HTTP/1.0\r\n" + Length, "200", "close", false},
      {"HTTP/1.0, kept", "POST " + Path + " HTTP/1.0\r\nConnection: keep-alive\r\n" + Length, "200",
       "keep-alive", true},
      {"HTTP/1.0 with a transfer coding",
       "POST " + Path + " HTTP/1.0\r\nConnection: keep-alive\r\n" + Chunked, "200", "close", false},
  };
  for (const auto& Case : Cases) {
    TWireClient Client(HttpPort);
    for (int Time = 0; Time < (Case.StaysOpen ? 2 : 1); ++Time) {
      Client.Send(Case.Request);
      const RelayhostTesting::THttpAnswer Answer = RelayhostTesting::ReadHttpAnswer(Client);
      EXPECT_EQ(Answer.Status(), Case.Status) << Case.What << " " << Time;
      EXPECT_EQ(Answer.Header("Connection"), Case.Connection) << Case.What << " " << Time;
    }
    if (!Case.StaysOpen) {
      EXPECT_TRUE(Client.ClosedByServer()) << Case.What;
    }
  }
  EXPECT_TRUE(Contains(LogText(), ": a method or transfer coding not implemented")) << LogText();
}

}  // namespace
