// A remote database through the relayhost program's HTTP gateway: the server text picks the
// transport, the session lives by its reference id, error replies and refusals read as over
// TCP; and the probe a client runs before it opens.

#include <cstdlib>
#include <memory>
#include <string>

#include "Farvault/TKVMultiUserDBRemote.h"
#include "KVHTTPConnection/HttpStartUp.h"
#include "KVHTTPConnection/THTTPConnection.h"
#include "Platform/Delay.h"
#include "Relayhost/HostTestSupport.h"
#include "Sharevault/TransactionTextParts.h"

namespace {

using Bytewell::AnsiString;
using Farvault::TKVMultiUserDBRemote;

// Each test runs against its own freshly started server program with the gateway on, and reaches
// it through clients that Open builds. The clients are locals of the test bodies, so they are gone
// before TearDown stops the program.
class RemoteOverHttp : public RelayhostTesting::RemoteClientTest {
 protected:
  void SetUp() override {
    RemoteClientTest::SetUp();
    Server = StartProgramWithGateway();
  }
  void TearDown() override {
    // The program goes before the base class tears down what its own SetUp made, the reverse of
    // the order in SetUp.
    Server.reset();
    RemoteClientTest::TearDown();
  }

  // The port argument stays 0 and Http is false by default, so the server text alone must carry
  // transport, host and port. A refused personality still returns an object, so callers check
  // Opened(); a missing transport throws out of Create.
  std::unique_ptr<TKVMultiUserDBRemote> Open(const std::string& ServerText, bool Http = false,
                                             const char* Personality = "TESTCLIENT01",
                                             std::uint16_t Mode = Sharevault::DbOpenReadWrite) {
    auto Db = std::make_unique<TKVMultiUserDBRemote>();
    // Set before Create so that the first open already goes out under this name; on an open
    // database the same call starts a new session.
    Db->SetPersonality(AnsiString(Personality));
    Db->Create(AnsiString("C:\\Data\\Clients.VDB"), Mode, AnsiString(),
               AnsiString(ServerText.c_str()), 0, Http);
    return Db;
  }

  std::unique_ptr<PlatformTesting::TProgramUnderTest> Server;
};

TEST_F(RemoteOverHttp, TheServerTextOrTheFlagPicksTheGatewayAndTheSessionServes) {
  auto Db = Open(GatewayUrl());
  ASSERT_TRUE(Db->Opened());
  EXPECT_TRUE(Db->IsHttpConnection());
  // The name keeps the port as host:port, even though ServerPort also gives it as a number.
  EXPECT_EQ(Db->ServerName(), AnsiString(("127.0.0.1:" + std::to_string(HttpPort)).c_str()));
  EXPECT_EQ(Db->ServerPort(), HttpPort);
  EXPECT_EQ(Db->ServerDbName(), AnsiString("C:\\Data\\Clients.VDB"));
  const auto* Connection =
      dynamic_cast<const KVHTTPConnection::THTTPConnection*>(Db->ConnectionObj());
  // The pointer cast gives null for any other transport, so the test must stop here before the
  // reads below.
  ASSERT_NE(Connection, nullptr);
  EXPECT_NE(Connection->SessionKey(), 0.0);
  EXPECT_GE(Connection->RefObjId(), 1);
  EXPECT_EQ(Db->DispatchTransaction(AnsiString("Got")), AnsiString("2"));
  EXPECT_FALSE(Db->DispatchTransaction(AnsiString("LrtN")).IsEmpty());

  // Without a scheme the flag asks for the gateway; the path defaults to the gateway's.
  auto ByFlag = Open("127.0.0.1:" + std::to_string(HttpPort), true);
  ASSERT_TRUE(ByFlag->Opened());
  EXPECT_TRUE(ByFlag->IsHttpConnection());

  // The TCP road is still the TCP road.
  auto ByTcp = std::make_unique<TKVMultiUserDBRemote>();
  ByTcp->SetPersonality(AnsiString("TESTCLIENT01"));
  ByTcp->Create(AnsiString("Clients.VDB"), Sharevault::DbOpenReadWrite, AnsiString(),
                AnsiString("127.0.0.1"), Port, false);
  EXPECT_FALSE(ByTcp->IsHttpConnection());
}

TEST_F(RemoteOverHttp, ErrorRepliesRefusalsAndANewPersonalityReadAsOverTcp) {
  auto Db = Open(GatewayUrl());
  // The error reply surfaces as an exception whose text FailureOf returns, with the client's own
  // prefix in front.
  EXPECT_EQ(FailureOf([&] { Db->DispatchTransaction(AnsiString("Sit")); }),
            "DispatchTransaction::Sit<>Err Result=Error: Txn=Sit::RemoteWriteIndexFile not Bulk "
            "update");
  EXPECT_TRUE(Db->Opened());

  // The number is copied out before the reconnect, because the connection object may not outlive
  // it.
  const int FirstId =
      dynamic_cast<const KVHTTPConnection::THTTPConnection&>(*Db->ConnectionObj()).RefObjId();
  Db->SetPersonality(AnsiString("TESTCLIENT01"));
  ASSERT_TRUE(Db->Opened());
  EXPECT_NE(dynamic_cast<const KVHTTPConnection::THTTPConnection&>(*Db->ConnectionObj()).RefObjId(),
            FirstId);
  // The session the reconnect left was ended by the gateway, not left to expire.
  EXPECT_EQ(Sharevault::TxnDecimalOr(Db->DispatchTransaction(AnsiString("Got")), 0), 2);

  auto Refused = Open(GatewayUrl(), false, "OTHERCLIENT1");
  // The refusal does not throw during the open; it shows here and in the failure of the next
  // transaction.
  EXPECT_FALSE(Refused->Opened());
  EXPECT_EQ(FailureOf([&] { Refused->DispatchTransaction(AnsiString("Got")); }),
            "DispatchTransaction::Db Not Available");

  // The expected text also proves that the open succeeded, since a refused one would answer "Db
  // Not Available".
  auto ReadOnly = Open(GatewayUrl(), false, "TESTCLIENT01", Sharevault::DbOpenReadOnly);
  EXPECT_EQ(FailureOf([&] { ReadOnly->DispatchTransaction(AnsiString("LrtL")); }),
            "DispatchTransaction::Read Only Database");
}

TEST_F(RemoteOverHttp, AGatewayTextWithoutTheTransportIsRefusedNotTakenForAHostName) {
  KVHTTPConnection::HttpShutDown();
  EXPECT_EQ(FailureOf([&] { Open(GatewayUrl()); }), "No HTTP transport in this program");
}

TEST_F(RemoteOverHttp, ConfirmServerAtAnswersForAListeningPortOnly) {
  // Starts non-empty so that the check below proves a successful probe clears the text.
  AnsiString Error("stale");
  EXPECT_TRUE(TKVMultiUserDBRemote::ConfirmServerAt("127.0.0.1", Port, 5, Error));
  EXPECT_EQ(Error, AnsiString());
  Server->Terminate();
  // Waiting for the exit ensures the port is closed before the second probe, which could otherwise
  // still connect.
  ASSERT_EQ(Server->Wait(30000), 0);
  EXPECT_FALSE(TKVMultiUserDBRemote::ConfirmServerAt("127.0.0.1", Port, 5, Error));
  EXPECT_FALSE(Error.IsEmpty());
}

}  // namespace
