#include "KVIntnet/TGeneralTCPIPAccess.h"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "KVIntnet/KVIntnetTestSupport.h"

namespace {

using namespace KVIntnet;
using KVIntnetTesting::TLineServer;
using Platform::TWaitResult;

// Far longer than any run takes: these waits end by the event, not by the clock.
constexpr std::uint32_t LongWait = 60000;

const AnsiString Local("127.0.0.1");

std::string Echo(const std::string& Line) { return "re:" + Line + "\n"; }

TEST(QueryClient, TestPortOnAListeningPortIsTrueAndClosesTheConnectionAgain) {
  TLineServer Server(Echo);
  TGeneralTCPIPAccess Access;
  AnsiString Error("stale");
  EXPECT_TRUE(Access.TestPort(Error, Server.Port(), Local));
  EXPECT_EQ(Error, AnsiString());
  EXPECT_EQ(Server.Accepted.WaitFor(LongWait), TWaitResult::wrSignaled);
  // The close was graceful and is seen by the server while the client lives on.
  EXPECT_EQ(Server.Closed.WaitFor(LongWait), TWaitResult::wrSignaled);
  EXPECT_EQ(Server.Connections(), 1);
}

TEST(QueryClient, TestPortOnAPortNobodyListensOnIsFalseWithTheReason) {
  const int Port = KVIntnetTesting::ClosedPort();
  TGeneralTCPIPAccess Access;
  AnsiString Error;
  EXPECT_FALSE(Access.TestPort(Error, Port, Local));
  EXPECT_EQ(Error.ToStdString(), "Activate Error From <127.0.0.1::" + std::to_string(Port) +
                                     ">::Error Not Known #=10061\r\n");
  // Asked again, it tries again (and fails again): the failure is not a stale answer.
  EXPECT_FALSE(Access.TestPort(Error, Port, Local));
  EXPECT_FALSE(Error.IsEmpty());
  // The same object then finds a server that listens.
  TLineServer Server(Echo);
  EXPECT_TRUE(Access.TestPort(Error, Server.Port(), Local));
  EXPECT_EQ(Error, AnsiString());
}

TEST(QueryClient, AQueryGetsItsReplyAndTextBetweenQueriesComesBackAsExistingText) {
  TLineServer Server(Echo);
  TGeneralTCPIPAccess Access;
  AnsiString Reply;
  AnsiString Error;
  AnsiString Existing;
  ASSERT_TRUE(Access.Query(Reply, Error, Existing, "one\n", Server.Port(), Local))
      << Error.ToStdString();
  EXPECT_EQ(Reply, AnsiString("re:one\n"));
  EXPECT_EQ(Existing, AnsiString());
  EXPECT_EQ(Error, AnsiString());

  // Text the server sends on its own, while no query waits: kept for the next query.
  Server.Send("notice\n");
  for (int I = 0; I < 6000 && !Access.HasMoreText(); ++I)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(Access.HasMoreText());
  ASSERT_TRUE(Access.Query(Reply, Error, Existing, "two\n", Server.Port(), Local));
  EXPECT_EQ(Existing, AnsiString("notice\n"));
  EXPECT_EQ(Reply, AnsiString("re:two\n"));

  // Or taken on its own.
  Server.Send("later\n");
  for (int I = 0; I < 6000 && !Access.HasMoreText(); ++I)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  AnsiString More;
  EXPECT_TRUE(Access.QueryIsThereMore(More));
  EXPECT_EQ(More, AnsiString("later\n"));
  EXPECT_TRUE(Access.QueryIsThereMore(More));
  EXPECT_EQ(More, AnsiString());
  EXPECT_EQ(Server.Connections(), 1);
}

TEST(QueryClient, AReplyThatDoesNotCompleteInTimeGivesTimeoutErrorAndWhatCame) {
  // The reply's first part comes at once; the rest never does.
  TLineServer Server([](const std::string&) { return std::string("part of it"); });
  TGeneralTCPIPAccess Access;
  Access.SetSecondsToWait(2);
  // The worker reads on as long as text may still come: longer than the caller waits.
  Access.SetReadWaitMs(600000);
  Access.NewClientSocket();
  AnsiString Reply;
  AnsiString Error;
  AnsiString Existing;
  EXPECT_FALSE(Access.Query(Reply, Error, Existing, "slow\n", Server.Port(), Local));
  EXPECT_EQ(Error, AnsiString("Timeout Error\r\n"));
  EXPECT_EQ(Reply, AnsiString("part of it"));
}

TEST(QueryClient, AQueryToNobodyFailsWithTheConnectError) {
  const int Port = KVIntnetTesting::ClosedPort();
  TGeneralTCPIPAccess Access(Local, Port);
  AnsiString Reply;
  AnsiString Error;
  AnsiString Existing;
  EXPECT_FALSE(Access.Query(Reply, Error, Existing, "x\n", Port, Local));
  EXPECT_NE(Error.View().find("Activate Error From <127.0.0.1::"), std::string_view::npos)
      << Error.ToStdString();
  TGeneralTCPIPAccess NoHost;
  EXPECT_FALSE(NoHost.Query(Reply, Error, Existing, "x\n", 0, AnsiString()));
  EXPECT_EQ(Error, AnsiString("Unable to Connect Host: Port:0\r\n"));
}

TEST(QueryClient, EndingTheClientClosesItsConnectionAndJoinsItsWorker) {
  TLineServer Server(Echo);
  {
    TGeneralTCPIPAccess Access(Local, Server.Port());
    ASSERT_EQ(Server.Accepted.WaitFor(LongWait), TWaitResult::wrSignaled);
    EXPECT_EQ(Access.Host(), Local);
    EXPECT_EQ(Access.Port(), Server.Port());
  }
  EXPECT_EQ(Server.Closed.WaitFor(LongWait), TWaitResult::wrSignaled);
}

}  // namespace
