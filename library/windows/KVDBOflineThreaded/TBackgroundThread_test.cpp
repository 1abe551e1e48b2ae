// The background thread of a remote database against the server's core in process: its own
// connection (never anonymous, over HTTP at the gateway's own path), its queue, requests
// abandoned rather than freed under a waiting caller, error replies that are not counted, and
// stops that end while the server holds a request or was never reached.

#include "KVDBOflineThreaded/TBackgroundThread.h"

#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "KVDBOflineThreaded/OfflineHostTestSupport.h"
#include "KVDBOflineThreaded/TThrdAltDb.h"
#include "Relayhost/Host.h"
#include "Wirepact/RemoteDb.h"

namespace {

using Bytewell::AnsiString;
using KVDBOflineThreaded::TBackgroundThread;
using KVDBOflineThreaded::TBGTransactionData;
using KVDBOflineThreadedTesting::TGate;
using Wirepact::TRemoteDb;
using Wirepact::TTransactionData;
using Wirepact::TTransactionTypes;

using OfflineThread = KVDBOflineThreadedTesting::OfflineHostTest;

// Simple actions wait at Gate on the server, then answer "done".
std::unique_ptr<Relayhost::THost> HoldingSimpleActions(OfflineThread& Test, TGate& Gate);

TEST_F(OfflineThread, OfflineObjIsMadeOnceAndTheThreadsConnectionHasNone) {
  auto Host = StartHost();
  auto Db = OpenRemote();
  Sharevault::TOffLineSupportBase* Support = Db->OfflineObj();
  ASSERT_NE(dynamic_cast<KVDBOflineThreaded::TOffLineSupport*>(Support), nullptr);
  EXPECT_EQ(Db->OfflineObj(), Support);
  // Nothing runs until the support is first used.
  EXPECT_EQ(SupportOf(*Db)->ExistingThread(), nullptr);

  KVDBOflineThreaded::TThrdAltDb Alt;
  EXPECT_EQ(Alt.OfflineObj(), nullptr);
  EXPECT_TRUE(Alt.Logon(AnsiString("anyone"), AnsiString()));

  // Without the unit's start-up a remote database has no offline support.
  KVDBOflineThreaded::KVDBOflineThreadedShutDown();
  auto Plain = OpenRemote();
  EXPECT_EQ(Plain->OfflineObj(), nullptr);
}

TEST_F(OfflineThread, ConnectsWithThePersonalityOverHttpAtTheGatewaysOwnPath) {
  auto Host = StartHost([](Relayhost::THostOptions& O) {
    O.HttpPort = 0;
    O.HttpPath = "/gateway/Other.cgi";
    // An anonymous first handshake would be refused.
    O.RefuseAnonymous = true;
  });
  auto Db =
      OpenRemote("http://127.0.0.1:" + std::to_string(Host->HttpPort()) + "/gateway/Other.cgi");
  ASSERT_TRUE(Db->Opened());
  TBackgroundThread* Thread = SupportOf(*Db)->BackgroundThread();
  EXPECT_FALSE(Thread->AltDbMissing()) << Thread->ConnectFailure();
  EXPECT_TRUE(Thread->Connected());

  auto Request = SimpleRequest(*Db, "NoSuchCommand");
  ASSERT_TRUE(Thread->AddTransaction(Request));
  EXPECT_FALSE(Settled(*Request));  // an error reply: abandoned, not answered
  EXPECT_EQ(Thread->ErrorCount(), 0);
}

std::unique_ptr<Relayhost::THost> HoldingSimpleActions(OfflineThread& Test, TGate& Gate) {
  return Test.StartHostFor([&Gate](Relayhost::THost& H) {
    H.SetTestHandler(TTransactionTypes::SmpAct, [&Gate](TRemoteDb&, TTransactionData& Txn) {
      Gate.Enter();
      Txn.ResponseData = AnsiString("done");
      Txn.SetEvent();
      return true;
    });
  });
}

TEST_F(OfflineThread, ReplacingTheQueueWakesAWaitingCallerAsAbandoned) {
  TGate Gate;
  auto Host = HoldingSimpleActions(*this, Gate);
  auto Db = OpenRemote();
  TBackgroundThread* Thread = SupportOf(*Db)->BackgroundThread();
  ASSERT_FALSE(Thread->AltDbMissing());

  auto Working = SimpleRequest(*Db, "EmailProcessStillActive");
  ASSERT_TRUE(Thread->AddTransaction(Working));
  ASSERT_TRUE(Gate.WaitEntered());  // the thread is in its exchange
  auto Waiting = SimpleRequest(*Db, "EmailProcessStillActive");
  ASSERT_TRUE(Thread->AddTransaction(Waiting));
  bool WaiterAnswered = true;
  std::thread Caller([&] { WaiterAnswered = Settled(*Waiting); });

  auto Replacement = SimpleRequest(*Db, "EmailProcessStillActive");
  Thread->ReplaceQueue(Replacement);
  Caller.join();
  EXPECT_FALSE(WaiterAnswered);
  EXPECT_TRUE(Waiting->Abandoned());

  Gate.Open();
  ASSERT_TRUE(Settled(*Working));
  EXPECT_EQ(Working->ResponseData, AnsiString("done"));
  ASSERT_TRUE(Settled(*Replacement));
  EXPECT_EQ(Replacement->ResponseData, AnsiString("done"));
  EXPECT_EQ(Gate.Entered(), 2);
}

TEST_F(OfflineThread, ErrorRepliesEndTheirRequestOnlyAndAreNotCounted) {
  auto Host = StartHost();
  auto Db = OpenRemote();
  TBackgroundThread* Thread = SupportOf(*Db)->BackgroundThread();
  ASSERT_FALSE(Thread->AltDbMissing());
  std::shared_ptr<TBGTransactionData> Last;
  for (int I = 0; I < 12; ++I) {
    Last = SimpleRequest(*Db, "NoSuchCommand" + std::to_string(I));
    ASSERT_TRUE(Thread->AddTransaction(Last)) << I;
  }
  EXPECT_FALSE(Settled(*Last));
  EXPECT_TRUE(Last->Abandoned());
  EXPECT_EQ(Thread->ErrorCount(), 0);
  EXPECT_FALSE(Thread->Terminated());
  EXPECT_TRUE(Thread->AddTransaction(SimpleRequest(*Db, "NoSuchCommand")));
}

TEST_F(OfflineThread, StoppingWhileTheServerHoldsTheRequestEndsWithinTheConnectionsWait) {
  TGate Gate;
  auto Host = HoldingSimpleActions(*this, Gate);
  auto Db = OpenRemote();
  KVDBOflineThreaded::TOffLineSupport* Support = SupportOf(*Db);
  Farvault::TTCPConnectionSettings Short;
  // One wait, long enough for the thread's handshake on a loaded machine under a sanitizer,
  // bounds how long the stop below can take.
  Short.HeadTries = 1;
  Short.ReadWaitMs = 3000;
  Support->SetThreadConnectionSettings(Short);
  TBackgroundThread* Thread = Support->BackgroundThread();
  ASSERT_FALSE(Thread->AltDbMissing());
  auto Held = SimpleRequest(*Db, "EmailProcessStillActive");
  ASSERT_TRUE(Thread->AddTransaction(Held));
  auto Queued = SimpleRequest(*Db, "EmailProcessStillActive");
  ASSERT_TRUE(Thread->AddTransaction(Queued));
  ASSERT_TRUE(Gate.WaitEntered());

  // The database goes with its support: the thread is stopped and joined, its connection
  // freed by the thread itself; the caller's requests survive, abandoned.
  Db.reset();
  EXPECT_TRUE(Held->Abandoned());
  EXPECT_TRUE(Queued->Abandoned());
  EXPECT_FALSE(Held->ReplyIn());
  Gate.Open();
}

TEST_F(OfflineThread, AThreadThatNeverConnectedQueuesNothingAndStops) {
  auto Host = StartHost();
  auto Db = OpenRemote();
  KVDBOflineThreaded::TOffLineSupport* Support = SupportOf(*Db);
  Farvault::TTCPConnectionSettings Short;
  Short.HeadTries = 1;
  Short.ReadWaitMs = 300;
  Support->SetThreadConnectionSettings(Short);
  Host.reset();  // the server is gone before the thread connects

  TBackgroundThread* Thread = Support->BackgroundThread();
  EXPECT_TRUE(Thread->AltDbMissing());
  EXPECT_FALSE(Thread->ConnectFailure().empty());
  EXPECT_FALSE(Thread->AddTransaction(SimpleRequest(*Db, "EmailProcessStillActive")));
  EXPECT_FALSE(Support->OLStreamACopyOfFileFromServer(AnsiString("C:\\Data\\x.txt"),
                                                      AnsiString(Dir.File("x.txt"))));
  EXPECT_EQ(Thread->RequestsQueued(), 0);
}

}  // namespace
