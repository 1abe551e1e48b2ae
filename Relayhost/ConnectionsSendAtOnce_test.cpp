// Small writes go out at once on every connection between a remote database and the server,
// over TCP and through the HTTP gateway, at both ends. A request or reply written in more than
// one piece (an HTTP head and its body, the frames of a chunked reply) would otherwise wait
// with its second piece for the peer's delayed acknowledgement of the first: tens of
// milliseconds per request on a connection that is otherwise idle.

#include <memory>
#include <string>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "PlatformTesting/TcpSockets.h"
#include "Relayhost/HostTestSupport.h"

namespace {

using Bytewell::AnsiString;
using Farvault::TKVMultiUserDBRemote;

class ConnectionsSendAtOnce : public RelayhostTesting::RemoteClientTest {};

TEST_F(ConnectionsSendAtOnce, OverTcpAndThroughTheGatewayAtBothEnds) {
  const auto Host = StartHost([](Relayhost::THostOptions& Options) { Options.HttpPort = 0; });
  HttpPort = Host->HttpPort();
  const auto Open = [](const std::string& Server, int TcpPort, bool Http) {
    auto Db = std::make_unique<TKVMultiUserDBRemote>();
    Db->SetPersonality(AnsiString(RelayhostTesting::ClientPersonality));
    Db->Create(AnsiString("Clients.VDB"), Sharevault::DbOpenReadWrite, AnsiString(),
               AnsiString(Server.c_str()), TcpPort, Http);
    return Db;
  };
  const auto OverTcp = Open("127.0.0.1", Port, false);
  const auto ThroughGateway = Open("127.0.0.1:" + std::to_string(HttpPort), 0, true);
  ASSERT_TRUE(OverTcp->Opened());
  ASSERT_TRUE(ThroughGateway->Opened());
  EXPECT_FALSE(OverTcp->DispatchTransaction(AnsiString("Got")).IsEmpty());
  EXPECT_FALSE(ThroughGateway->DispatchTransaction(AnsiString("Got")).IsEmpty());

  // Client and server share this process: each connection shows up at both of its ends.
  int ServerEnds[2] = {0, 0};
  int ClientEnds[2] = {0, 0};
  for (const PlatformTesting::TTcpConnection& Connection : PlatformTesting::OpenTcpConnections()) {
    for (const int Front : {0, 1}) {
      const int FrontPort = Front == 0 ? Port : HttpPort;
      if (Connection.LocalPort == FrontPort) {
        ++ServerEnds[Front];
        EXPECT_TRUE(Connection.NoDelay) << "the server's end on port " << FrontPort;
      }
      if (Connection.PeerPort == FrontPort) {
        ++ClientEnds[Front];
        EXPECT_TRUE(Connection.NoDelay) << "the client's end to port " << FrontPort;
      }
    }
  }
  for (const int Front : {0, 1}) {
    EXPECT_GE(ServerEnds[Front], 1) << "front " << Front;
    EXPECT_GE(ClientEnds[Front], 1) << "front " << Front;
  }
}

}  // namespace
