// The relayhost program against peers that do not play by the protocol, on loopback: frames
// announced and never sent, handshakes that never end, strangers' handshakes, and what each
// costs the server in memory and in places for well-behaved clients.

#include <chrono>
#include <thread>

#include "Relayhost/HostLimits.h"
#include "Relayhost/HostTestSupport.h"
#include "Sharevault/TransactionCodes.h"

namespace {

using RelayhostTesting::Frame;
using RelayhostTesting::FreshStartKey;
using RelayhostTesting::HostTest;
using RelayhostTesting::Le32;
using RelayhostTesting::TWireClient;

using HostilePeers = HostTest;

using RelayhostTesting::Contains;

using RelayhostTesting::PeakResidentKiB;
using RelayhostTesting::ResidentKiB;

TEST_F(HostilePeers, BeforeAHandshakeOnlyAFrameOfAHandshakesSizeIsTaken) {
  auto Program = StartProgram({"--frame-idle-ms", "30000"});
  // Larger than any handshake: closed unanswered, whether the body comes or is only announced.
  TWireClient Sent(Port);
  Sent.Send(Frame("Sct", std::string(Relayhost::MaxHandshakeBodySize + 1, 'x')));
  EXPECT_TRUE(Sent.ClosedByServer());
  TWireClient Announced(Port);
  Announced.Send("<" + Le32(1024 * 1024) + "Got");
  EXPECT_TRUE(Announced.ClosedByServer(5000));
  EXPECT_TRUE(Contains(LogText(), ": frame of 8193 bytes before a handshake")) << LogText();
  EXPECT_TRUE(Contains(LogText(), ": frame of 1048576 bytes before a handshake")) << LogText();

  // A handshake of the largest size is still read and answered.
  TWireClient Largest(Port);
  Largest.Send(Frame("Sct", std::string(Relayhost::MaxHandshakeBodySize, 'x')));
  EXPECT_EQ(Largest.ReadFrame().Code, "Sct");
}

TEST_F(HostilePeers, AnnouncedFramesCostMemoryOnlyAsTheirBytesArrive) {
  auto Program = StartProgram({"--frame-idle-ms", "30000"});
  // Admitted sessions may send large frames; one of 300000 bytes comes in pieces and is served.
  auto Large = Admitted();
  EXPECT_EQ(Large->Request("Lsd", std::string(300000, 'L')).Code, "Lsd");

  const long Before = ResidentKiB(Program->Pid());
  ASSERT_GT(Before, 0);
  std::vector<std::unique_ptr<TWireClient>> Clients;
  for (int I = 0; I < 40; ++I) {
    Clients.push_back(Admitted());
    Clients.back()->Send("<" + Le32(Sharevault::MaxTransactionBodySize) + "Put");
  }
  // 40 frames of 32 MiB made room for ahead of their bytes would take 1.25 GiB.
  const long Grown = PeakResidentKiB(Program->Pid(), 2000) - Before;
  if (RelayhostTesting::MemoryIsMeasurable) {
    EXPECT_LT(Grown, 128 * 1024) << Grown << " KiB more resident memory";
  }
  // The sessions are still served once their frames are given up.
  EXPECT_EQ(Large->Request("Got", "").Code, "Got");
}

}  // namespace

TEST_F(HostilePeers, AConnectionHasAFewSecondsForItsWholeHandshakeHoweverItsBytesTrickle) {
  auto Program = StartProgram({"--handshake-ms", "1000", "--frame-idle-ms", "5000"});
  // The frame idle limit is met by every byte; the deadline counts from the accept.
  TWireClient Idle(Port, "127.0.0.2");
  TWireClient Trickle(Port, "127.0.0.2");
  const std::string Handshake =
      TWireClient::HandshakeRequest("TESTCLIENT01", "clients.vdb", FreshStartKey());
  bool Closed = false;
  const auto Start = std::chrono::steady_clock::now();
  for (std::size_t I = 0; I < Handshake.size() && !Closed; ++I) {
    try {
      Trickle.Send(Handshake.substr(I, 1));
    } catch (const std::runtime_error&) {
      Closed = true;  // the server has closed it
    }
    Closed = Closed || Trickle.ClosedByServer(150);
  }
  EXPECT_TRUE(Closed);
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
  EXPECT_TRUE(Idle.ClosedByServer());
  EXPECT_TRUE(Contains(LogText(), "closed 127.0.0.2:")) << LogText();
  EXPECT_TRUE(Contains(LogText(), ": no handshake within 1000 ms")) << LogText();
}

TEST_F(HostilePeers, ConnectionsWithoutAHandshakeNeverTakeAnAdmittedClientsPlace) {
  auto Program = StartProgram({"--handshake-ms", "60000", "--frame-idle-ms", "60000"});
  // Eight idle sockets from one address are all it may hold; the ninth is closed at once.
  std::vector<std::unique_ptr<TWireClient>> Idle;
  for (int I = 0; I < 8; ++I) Idle.push_back(std::make_unique<TWireClient>(Port, "127.0.0.2"));
  TWireClient Ninth(Port, "127.0.0.2");
  EXPECT_TRUE(Ninth.ClosedByServer());
  EXPECT_TRUE(Contains(LogText(), ": 8 connections without a handshake from its address already"))
      << LogText();
  // Others, from other addresses, still come in, and trickling ones hold no place either.
  for (int I = 0; I < 8; ++I) {
    Idle.push_back(std::make_unique<TWireClient>(Port, "127.0.0.3"));
    Idle.back()->Send("<");
  }
  // Every session place is still there for admitted clients.
  std::vector<std::unique_ptr<TWireClient>> Clients;
  for (int I = 0; I < 64; ++I) Clients.push_back(Admitted());
  for (const auto& Client : Clients) ASSERT_EQ(Client->Request("Got", "").Code, "Got");
  // The idle ones were kept all along: none was closed to make room.
  EXPECT_FALSE(Idle.front()->ClosedByServer(200));
}

TEST_F(HostilePeers, AFailedHandshakeWithALiveSessionsIdLeavesTheSessionAsItWas) {
  auto Program = StartProgramWithGateway();
  RelayhostTesting::THttpWireClient Victim(HttpPort);
  ASSERT_EQ(Victim.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()).substr(0, 2), "DS");
  ASSERT_EQ(Victim.Request("Got", "").Code, "Got");
  // From the victim's own address (a shared one), with its id: garbage, a personality the
  // rights refuse, and a replay of the victim's own handshake.
  RelayhostTesting::THttpWireClient Stranger(HttpPort);
  Stranger.RefId = Victim.RefId;
  int ReplyId = -1;
  const RelayhostTesting::TFrame Garbage =
      Stranger.PostFrame(Frame("Sct", std::string(40, '\x5A')), Victim.RefId, ReplyId);
  EXPECT_EQ(Garbage.Code, "Sct");
  EXPECT_EQ(ReplyId, 0);
  EXPECT_EQ(Stranger.Handshake("OTHERCLIENT1", "clients.vdb", FreshStartKey()), "U");
  EXPECT_EQ(Victim.Request("Got", "").Code, "Got");
  EXPECT_FALSE(Contains(LogText(), "session end")) << LogText();
  // The victim's own reconnect still replaces its session.
  const int Old = Victim.RefId;
  ASSERT_EQ(Victim.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()).substr(0, 2), "DS");
  EXPECT_NE(Victim.RefId, Old);
  EXPECT_TRUE(Contains(LogText(), "session end")) << LogText();
}

TEST_F(HostilePeers, AtTheSessionCapBothFrontsRefuseWithUAndNeitherLocksOutTheOther) {
  auto Program = StartProgramWithGateway();
  // With both fronts served, each may hold three quarters of the 64 places.
  std::vector<std::unique_ptr<RelayhostTesting::THttpWireClient>> Http;
  for (int I = 0; I < 48; ++I) {
    Http.push_back(std::make_unique<RelayhostTesting::THttpWireClient>(HttpPort));
    ASSERT_EQ(Http.back()->Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()).substr(0, 2),
              "DS")
        << I;
  }
  RelayhostTesting::THttpWireClient HttpTooMany(HttpPort);
  EXPECT_EQ(HttpTooMany.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()), "U");
  EXPECT_EQ(HttpTooMany.RefId, 0);
  EXPECT_TRUE(Contains(LogText(),
                       ": 48 sessions served over HTTP already, the rest kept for the other front"))
      << LogText();
  // TCP clients still find their places, up to the cap of both fronts together.
  std::vector<std::unique_ptr<TWireClient>> Tcp;
  for (int I = 0; I < 16; ++I) Tcp.push_back(Admitted());
  TWireClient TcpTooMany(Port);
  EXPECT_EQ(TcpTooMany.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()), "U");
  EXPECT_TRUE(Contains(LogText(), ": 64 sessions served already")) << LogText();
  // Nothing of the reason reaches a client.
  EXPECT_EQ(Tcp.front()->Request("Got", "").Code, "Got");
  EXPECT_EQ(Http.front()->Request("Got", "").Code, "Got");
}

TEST_F(HostilePeers, SessionsThatNeverMakeARequestAreEndedSoon) {
  auto Program = StartProgram({"--http-port", "0", "--fresh-session-ms", "1000"});
  const std::string Line = Program->ReadLine(60000);
  ASSERT_EQ(Line.rfind("http-port ", 0), 0u) << Line;
  HttpPort = std::stoi(Line.substr(10));
  // Every HTTP place taken by sessions that never come back, and a TCP one as well.
  std::vector<std::unique_ptr<RelayhostTesting::THttpWireClient>> Gone;
  for (int I = 0; I < 48; ++I) {
    Gone.push_back(std::make_unique<RelayhostTesting::THttpWireClient>(HttpPort));
    ASSERT_EQ(Gone.back()->Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()).substr(0, 2),
              "DS");
  }
  auto SilentTcp = Admitted();
  auto Working = Admitted();
  ASSERT_EQ(Working->Request("Got", "").Code, "Got");
  EXPECT_TRUE(SilentTcp->ClosedByServer());
  EXPECT_TRUE(Contains(LogText(), ": no request within 1000 ms of the handshake")) << LogText();
  // The gateway's places come free again without any request sweeping them.
  bool Admitted = false;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!Admitted && std::chrono::steady_clock::now() < Deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (Contains(LogText(), "session expired")) {
      RelayhostTesting::THttpWireClient Next(HttpPort);
      Admitted =
          Next.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()).substr(0, 2) == "DS";
    }
  }
  EXPECT_TRUE(Admitted);
  EXPECT_EQ(Gone.front()->Request("Got", "").Body, "Error: Txn=Got::Unknown session");
  // A session that has made a request keeps its connection.
  EXPECT_EQ(Working->Request("Got", "").Code, "Got");
}
