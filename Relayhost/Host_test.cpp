// The host in this process, with handlers of the tests' own making: how replies are packed,
// cut into chunks and turned into error replies.

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/Delay.h"
#include "Platform/Exception.h"
#include "Relayhost/HostTestSupport.h"
#include "Sharevault/EngineClasses.h"

namespace {

using Relayhost::THost;
using RelayhostTesting::HostTest;
using Wirepact::TRemoteDb;
using Wirepact::TTransactionData;
using Wirepact::TTransactionTypes;

using HostInProcess = HostTest;

TEST_F(HostInProcess, LongRepliesComeInChunksOfAtMost100000Bytes) {
  auto Host = StartHost({}, RelayhostTesting::ServePatternedReplies);
  auto Client = Admitted();
  const struct {
    int TextLength;  // the reply text, code included
    std::vector<std::uint32_t> Chunks;
  } Cases[] = {
      {250000, {100005, 100000, 50001}},
      {100000, {100006}},  // exactly one chunk's worth: first and last at once
      {99999, {}},         // under the limit: one whole frame
  };
  for (const auto& Case : Cases) {
    std::vector<std::uint32_t> Chunks;
    const RelayhostTesting::TFrame Reply =
        Client->Request("Pot", std::to_string(Case.TextLength - 3), &Chunks);
    EXPECT_EQ(Reply.Code, "Pot");
    ASSERT_EQ(Reply.Body.size(), static_cast<std::size_t>(Case.TextLength - 3));
    for (std::size_t I = 0; I < Reply.Body.size(); I += 9973)
      ASSERT_EQ(Reply.Body[I], RelayhostTesting::PatternByte(I)) << I;
    EXPECT_EQ(Chunks, Case.Chunks) << Case.TextLength;
  }
}

TEST_F(HostInProcess, HandlerSeesThePlainBodyAndTheSessionObject) {
  std::string Seen;
  bool CallerIsSession = false;
  auto Host = StartHost({}, [&](THost& H) {
    H.SetTestHandler(TTransactionTypes::PutObj, [&](TRemoteDb&, TTransactionData& Txn) {
      Seen = Txn.TrnData.ToStdString();
      CallerIsSession = dynamic_cast<Sharevault::TKVSessionObj*>(Txn.Caller()) != nullptr;
      Txn.ResponseData = Bytewell::AnsiString("ok");
      Txn.SetEvent();
      return true;
    });
  });
  auto Client = Admitted();
  const RelayhostTesting::TFrame Reply = Client->Request("Put", std::string("body\0bytes", 10));
  EXPECT_EQ(Reply.Code, "Put");
  EXPECT_EQ(Reply.Body, "ok");
  EXPECT_EQ(Seen, std::string("body\0bytes", 10));
  EXPECT_TRUE(CallerIsSession);
}

TEST_F(HostInProcess, FramesThatComeInOneWriteAreAnsweredEachInTurn) {
  // Whatever one read of the socket takes past a frame belongs to the frames after it: small
  // ones, and one larger than a read takes at once, cut anywhere by the reads.
  auto Host = StartHost({}, [&](THost& H) {
    H.SetTestHandler(TTransactionTypes::PutObj, [&](TRemoteDb&, TTransactionData& Txn) {
      const std::string Body = Txn.TrnData.ToStdString();
      Txn.ResponseData =
          Bytewell::AnsiString(std::to_string(Body.size()) + ":" + Body.substr(0, 4));
      Txn.SetEvent();
      return true;
    });
  });
  auto Client = Admitted();
  const std::vector<std::string> Bodies = {"abcd", std::string(40000, 'x') + "tail",
                                           std::string("efgh\0", 6), "ijkl"};
  std::string Together;
  for (const std::string& Body : Bodies)
    Together += RelayhostTesting::Frame("Put", Body, Client->SessionKey);
  Client->Send(Together);
  for (const std::string& Body : Bodies) {
    const RelayhostTesting::TFrame Reply = Client->ReadFrame();
    EXPECT_EQ(Reply.Code, "Put");
    EXPECT_EQ(RelayhostTesting::Xor(Reply.Body, Client->SessionKey),
              std::to_string(Body.size()) + ":" + Body.substr(0, 4));
  }
}

TEST_F(HostInProcess, FailuresOfAHandlerComeBackAsErrorReplies) {
  auto Host = StartHost(
      [](Relayhost::THostOptions& O) {
        // A handler that never signals is waited for 5 periods of 10 ms, not 25 of 500.
        O.WaitPeriodMs = 10;
        O.MaxWaitMs = 50;
      },
      [](THost& H) {
        H.SetTestHandler(TTransactionTypes::PopObj, [](TRemoteDb&, TTransactionData&) -> bool {
          throw Platform::Exception("ProcessPopStmTxn::Index out of range");
        });
        H.SetTestHandler(TTransactionTypes::GetRegObj,
                         [](TRemoteDb&, TTransactionData&) { return false; });
        H.SetTestHandler(TTransactionTypes::DelObj,
                         [](TRemoteDb&, TTransactionData&) { return true; });
        // Answered with an error reply of its own: passed on as it is.
        H.SetTestHandler(TTransactionTypes::LkUkInxRc, [](TRemoteDb&, TTransactionData& Txn) {
          Txn.SetError(Bytewell::AnsiString(" Txn=Lut::O::Locked"));
          return true;
        });
        // A kind without a handler.
        H.SetTestHandler(TTransactionTypes::GetClsIdx, {});
      });
  auto Client = Admitted();
  const struct {
    const char* Code;
    std::string Body;
    const char* Error;
  } Cases[] = {
      {"Pot", "7", "Error: Txn=Pot::ProcessPopStmTxn::Index out of range"},
      {"Lrt", "L", "Error: Txn=Lrt::Lock Failed"},
      {"Dot", "123", "Error: Txn=Dot::Wait Failed - Key=Dot TimeOut=50 msec  Trn Size:3"},
      {"Lut", "x", "Error: Txn=Lut::O::Locked"},
      {"Cit", "12", "Error: Txn=Cit::Transaction not served"},
  };
  for (const auto& Case : Cases) {
    const RelayhostTesting::TFrame Reply = Client->Request(Case.Code, Case.Body);
    EXPECT_EQ(Reply.Code, "Err") << Case.Code;
    EXPECT_EQ(Reply.Body, Case.Error);
  }
  // The session goes on after each of them.
  EXPECT_EQ(Client->Request("Got", "").Code, "Got");
}

// The timer stays out of the way of the tests that call it themselves.
void NoTimer(Relayhost::THostOptions& O) { O.TimerMs = 3600000; }

TEST_F(HostInProcess, SessionEndGivesUpTheRegisterLockItTook) {
  std::atomic<int> Held{-1};
  // The engine's retries for a held lock file pass at once.
  Platform::SetDelay([](std::int64_t) {});
  auto Host = StartHost(NoTimer, [&](THost& H) {
    H.SetTestHandler(TTransactionTypes::GetRegObj, [](TRemoteDb& Db, TTransactionData& Txn) {
      std::unique_ptr<Platform::TStream> Lock;
      if (!Db.LoadRegisterList(Lock, true)) return false;
      Db.TakeRemoteLock(std::move(Lock), Txn.Caller());
      Txn.SetEvent();
      return true;
    });
    // The probe is a register-list request: it meets the database object that keeps the
    // register lock, whichever of the host's objects on the database that is.
    H.SetTestHandler(TTransactionTypes::GetLkFl, [&](TRemoteDb& Db, TTransactionData& Txn) {
      Held = Db.HoldsRemoteLock() ? 1 : 0;
      Txn.SetEvent();
      return true;
    });
  });
  auto Watcher = Admitted();  // keeps the database open
  {
    auto Locker = Admitted();
    EXPECT_EQ(Locker->Request("Lrt", "L").Code, "Lrt");
    // A second session cannot take what the first holds.
    EXPECT_EQ(Watcher->Request("Lrt", "L").Body, "Error: Txn=Lrt::Lock Failed");
    Watcher->Request("Blt", "");
    EXPECT_EQ(Held, 1);
    Locker->Send(RelayhostTesting::Frame("Sct", ""));  // a new handshake ends the session
    EXPECT_EQ(Locker->ReadFrame().Code, "Sct");
  }
  // The session ends as its connection closes, which the reply does not wait for.
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    Watcher->Request("Blt", "");
    if (Held == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < Deadline);
  EXPECT_EQ(Held, 0);
  EXPECT_EQ(Watcher->Request("Lrt", "L").Code, "Lrt");
}

TEST_F(HostInProcess, TimerRollsALargeLogOnceADay) {
  auto Host = StartHost(NoTimer);
  auto Client = Admitted();
  const auto Rolled = [this] {
    int Count = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(Served())) {
      const std::string Name = Entry.path().filename().string();
      if (Name.size() == std::string("Clients123456789.log").size() &&
          Name.rfind("Clients", 0) == 0)
        ++Count;
    }
    return Count;
  };
  const std::string Log = Served() + "/Clients.log";
  Host->TimerTick();  // releases what the admission left held, and logs that
  PlatformTesting::WriteFileBytes(Log, std::string(200001, 'x'));
  Host->TimerTick();  // the day the database was opened: its opening looked already
  EXPECT_EQ(Rolled(), 0);

  const double Tomorrow = std::floor(Platform::Now()) + 1.5;
  Platform::SetClock([Tomorrow] { return Tomorrow; });
  Host->TimerTick();
  Platform::SetClock(nullptr);
  EXPECT_LT(std::filesystem::file_size(Log), 1000u);
  EXPECT_EQ(Rolled(), 1);
  EXPECT_NE(LogText().find("rolled the log of CLIENTS"), std::string::npos);
}

// Session objects are stored in the database and taken again by the next run: the database
// holds one per session that was open at once, however often the server starts. A holding of
// the whole-database lock left by an earlier run's session is cleared when the database opens.
TEST_F(HostInProcess, SessionObjectsAreStoredOnceAndAnEarlierRunsHoldingsCleared) {
  Platform::SetDelay([](std::int64_t) {});
  const std::string Base = Served() + "/Clients";
  const auto StoredSessions = [&] {
    Sharevault::TKVMultiUserDBObjectFile Local;
    Local.Open(Bytewell::AnsiString(Base.c_str()), Sharevault::DbOpenReadWrite);
    std::vector<std::int32_t> Numbers;
    for (bool First = true;; First = false) {
      auto* Found =
          Local.NextPrevObjectByClass(Sharevault::TKVSessionObj::ClassRef(), false, false, First);
      if (Found == nullptr) return Numbers;
      Numbers.push_back(Found->index());
    }
  };
  // Whether this process, as any local process, can take the register lock now.
  const auto LocalGetsTheRegisterLock = [&] {
    Sharevault::TKVMultiUserDBObjectFile Local;
    Local.Open(Bytewell::AnsiString(Base.c_str()), Sharevault::DbOpenReadWrite);
    std::unique_ptr<Platform::TStream> Lock;
    try {
      return Local.LoadRegisterList(Lock, true);
    } catch (const Platform::Exception&) {
      return false;
    }
  };

  {
    auto Host = StartHost(NoTimer);
    auto A = Admitted();
    auto B = Admitted();
    EXPECT_EQ(A->Request("Got", "").Code, "Got");
    EXPECT_EQ(B->Request("Got", "").Code, "Got");
  }
  const std::vector<std::int32_t> Stored = StoredSessions();
  ASSERT_EQ(Stored.size(), 2u);

  // A local process records a ten-minute holding for the first session, as a server that
  // died while that session held the lock leaves it.
  {
    Sharevault::TKVMultiUserDBObjectFile Local;
    Local.Open(Bytewell::AnsiString(Base.c_str()), Sharevault::DbOpenReadWrite);
    Sharevault::TKVMultiUserDbBaseObj* Session =
        Local.ReadFOByIndexASClass(Stored[0], Sharevault::TKVSessionObj::ClassRef());
    ASSERT_NE(Session, nullptr);
    Local.SetLockIdObject(Session);
    std::unique_ptr<Platform::TStream> Lock;
    ASSERT_TRUE(Local.LoadRegisterList(Lock, true, 600));
    Lock.reset();
    Local.SetLockIdObject(nullptr);
  }
  EXPECT_FALSE(LocalGetsTheRegisterLock());

  {
    auto Host = StartHost(NoTimer);
    auto A = Admitted();
    EXPECT_EQ(A->Request("Got", "").Code, "Got");
    EXPECT_TRUE(LocalGetsTheRegisterLock());
  }
  EXPECT_EQ(StoredSessions(), Stored);
}

}  // namespace
