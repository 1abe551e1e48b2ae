// Load over the relayhost program: client processes save, update and read back objects of
// their own over TCP while a local process writes the same database on its files; afterwards
// every object holds its own content, numbers are unique, the count is exact and no record is
// left locked. And sessions over TCP and through the HTTP gateway increment one counter beside
// a local process, each increment on a fresh read: the counter ends at exactly the increments
// the database confirmed. bin/relayhost_load is the process of each run (Load/LoadWorker.h,
// Load/LoadCounters.h) and its checker (Load/LoadCheck.h); scripts/load-remote runs the same
// with more processes by hand.

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Relayhost/HostTestSupport.h"
#include "Relayhost/Load/LoadCheck.h"
#include "Relayhost/Load/LoadCounters.h"
#include "Relayhost/Load/LoadRecord.h"
#include "Relayhost/Load/LoadWorker.h"
#include "Sharevault/RObjRef.h"

#ifndef RELAYHOST_LOAD_PROGRAM
#error "RELAYHOST_LOAD_PROGRAM must name the load program"
#endif

namespace {

using PlatformTesting::TProgramUnderTest;

class RemoteLoad : public RelayhostTesting::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    Relayload::RegisterLoadClasses();
  }

  std::string DbBase() const { return Served() + "/Clients"; }

  // A run of bin/relayhost_load with Args; a remote client's log goes into the test's folder.
  std::unique_ptr<TProgramUnderTest> StartRun(const std::vector<std::string>& Args) {
    std::vector<std::string> Argv = {RELAYHOST_LOAD_PROGRAM};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    return std::make_unique<TProgramUnderTest>(
        Argv, std::vector<std::pair<std::string, std::string>>{
                  {"RELAYHOST_LOAD_PERSONALITY", RelayhostTesting::ClientPersonality},
                  {"XDG_DATA_HOME", Dir.File("data")}});
  }

  // Waits for every run (named by Names) to end well. Generous: the runs take seconds; the
  // bound only keeps a hung server from hanging the test.
  static bool AllEndWell(const std::vector<std::unique_ptr<TProgramUnderTest>>& Runs,
                         const std::vector<std::string>& Names) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    bool AllDone = true;
    for (std::size_t I = 0; I < Runs.size(); ++I) {
      const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
          Deadline - std::chrono::steady_clock::now());
      const int Code = Runs[I]->Wait(static_cast<int>(std::max<std::int64_t>(Left.count(), 1)));
      EXPECT_EQ(Code, 0) << Names[I] << ": "
                         << (Code == -1 ? "still running" : Runs[I]->ReadAllErrors(5000));
      AllDone = AllDone && Code == 0;
    }
    return AllDone;
  }
};

TEST_F(RemoteLoad, ClientsOverTcpAndALocalWriterLeaveEveryObjectWhole) {
  constexpr int Clients = 8;
  constexpr int Saves = 50;
  auto Server = StartProgram();
  std::vector<std::string> Owners;
  std::vector<std::unique_ptr<TProgramUnderTest>> Runs;
  for (int I = 1; I <= Clients; ++I) {
    Owners.push_back("client" + std::to_string(I));
    Runs.push_back(StartRun({"client", std::to_string(Port), "C:\\Data\\Clients.VDB", Owners.back(),
                             std::to_string(Saves)}));
  }
  Owners.push_back("local");
  Runs.push_back(StartRun({"local", DbBase(), "local", std::to_string(Saves)}));
  ASSERT_TRUE(AllEndWell(Runs, Owners));
  Server->Terminate();
  ASSERT_EQ(Server->Wait(60000), 0);

  const Relayload::TLoadCheckReport Report = Relayload::CheckLoad(DbBase(), Owners, Saves);
  EXPECT_TRUE(Report.Sound()) << Report.Text();
  EXPECT_EQ(Report.Records, (Clients + 1) * Saves);
  EXPECT_EQ(Report.Objects, Report.Records + Report.ServerObjects);
  EXPECT_EQ(Report.LockedRecords, 0);
}

// One client runs its saves in bulk updates while the others and a local process save new
// objects and update them: their saves wait for each bulk update's end (or are made again
// after a refusal), and afterwards nothing is lost and every client sees every object.
TEST_F(RemoteLoad, ABulkUpdatingClientBesideSavingClientsAndALocalWriterLosesNothing) {
  constexpr int Clients = 4;
  constexpr int Saves = 40;
  auto Server = StartProgram();
  const std::string Db = "C:\\Data\\Clients.VDB";
  std::vector<std::string> Owners = {"bulk"};
  std::vector<std::unique_ptr<TProgramUnderTest>> Runs;
  Runs.push_back(StartRun({"client", std::to_string(Port), Db, "bulk", std::to_string(Saves),
                           "--bulk", "10", "--patient"}));
  for (int I = 1; I <= Clients; ++I) {
    Owners.push_back("client" + std::to_string(I));
    Runs.push_back(StartRun(
        {"client", std::to_string(Port), Db, Owners.back(), std::to_string(Saves), "--patient"}));
  }
  Owners.push_back("local");
  Runs.push_back(StartRun({"local", DbBase(), "local", std::to_string(Saves), "--patient"}));
  ASSERT_TRUE(AllEndWell(Runs, Owners));

  // Every client sees what the files hold: two more clients read every object through the
  // server while it still runs.
  std::vector<std::string> Verify = {"verify", std::to_string(Port), Db, DbBase(),
                                     std::to_string(Saves)};
  Verify.insert(Verify.end(), Owners.begin(), Owners.end());
  std::vector<std::unique_ptr<TProgramUnderTest>> Verifiers;
  Verifiers.push_back(StartRun(Verify));
  Verifiers.push_back(StartRun(Verify));
  EXPECT_TRUE(AllEndWell(Verifiers, {"verifier 1", "verifier 2"}));

  Server->Terminate();
  ASSERT_EQ(Server->Wait(60000), 0);
  const Relayload::TLoadCheckReport Report = Relayload::CheckLoad(DbBase(), Owners, Saves);
  EXPECT_TRUE(Report.Sound()) << Report.Text();
  EXPECT_EQ(Report.Records, static_cast<int>(Owners.size()) * Saves);
  EXPECT_EQ(Report.LockedRecords, 0);
}

// Two sessions over TCP, two through the gateway and a local process increment one counter,
// each increment saved on a fresh read. A save the database confirms must last: another's save
// based on the same read is refused, so the counter holds exactly the confirmed increments,
// however the sessions' requests meet on the server.
TEST_F(RemoteLoad, SessionsAndALocalProcessIncrementingOneCounterLoseNoConfirmedIncrement) {
  // A request through the gateway takes longer than one over TCP: fewer tries there keep the
  // runs side by side for most of their time.
  constexpr int Tries = 1000;
  constexpr int HttpTries = 100;
  std::string Counter;
  {
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(Bytewell::AnsiString(DbBase().c_str()), Sharevault::DbOpenReadWrite);
    Counter = std::to_string(Relayload::MakeCounters(Db, 1).front());
  }
  auto Server = StartProgramWithGateway();
  const std::string Db = "C:\\Data\\Clients.VDB";
  const std::vector<std::string> Names = {"tcp1", "tcp2", "http1", "http2", "local"};
  std::vector<std::unique_ptr<TProgramUnderTest>> Runs;
  for (const std::string& Name : Names) {
    const bool Http = Name.rfind("http", 0) == 0;
    const std::vector<std::string> Counting = {std::to_string(Http ? HttpTries : Tries),
                                               "--counters", Counter, "--tally",
                                               Dir.File(Name + ".tally")};
    std::vector<std::string> Args;
    if (Name.rfind("tcp", 0) == 0) Args = {"client", std::to_string(Port), Db, Name};
    if (Http) Args = {"client", std::to_string(HttpPort), Db, Name, "--http"};
    if (Name == "local") Args = {"local", DbBase(), Name};
    Args.insert(Args.end(), Counting.begin(), Counting.end());
    Runs.push_back(StartRun(Args));
  }
  ASSERT_TRUE(AllEndWell(Runs, Names));
  Server->Terminate();
  ASSERT_EQ(Server->Wait(60000), 0);

  std::vector<std::vector<Relayload::TCounterTally>> Tallies;
  for (const std::string& Name : Names)
    Tallies.push_back(Relayload::ReadTally(Dir.File(Name + ".tally")));
  const Relayload::TCounterCheckReport Report = Relayload::CheckCounters(DbBase(), Tallies);
  EXPECT_TRUE(Report.Sound()) << Report.Text();
  ASSERT_EQ(Report.Counters.size(), 1u) << Report.Text();
  EXPECT_EQ(Report.Counters[0].Tries, 3 * Tries + 2 * HttpTries);
  // Every refusal stands for another's confirmed save: something was always confirmed.
  EXPECT_GT(Report.Counters[0].Confirmed, 0) << Report.Text();
}

// The counter check the test above stands on: a counter below its confirmed increments, one
// above them, and a lock id left on a counter's record are each a fault.
TEST_F(RemoteLoad, TheCounterCheckFindsLostAndUnconfirmedIncrementsAndLeftLocks) {
  std::vector<std::int32_t> Numbers;
  {
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(Bytewell::AnsiString(DbBase().c_str()), Sharevault::DbOpenReadWrite);
    Numbers = Relayload::MakeCounters(Db, 3);
    const Relayload::TCounterRunResult Run = Relayload::RunCounters(Db, Numbers, 7);
    ASSERT_TRUE(Run.Faults.empty()) << Run.Faults.front();
    EXPECT_EQ(Run.Confirmed(), 7);
    EXPECT_EQ(Run.TallyText(), std::to_string(Numbers[0]) + " 3 3\n" + std::to_string(Numbers[1]) +
                                   " 2 2\n" + std::to_string(Numbers[2]) + " 2 2\n");
  }
  const std::string Tally = Dir.File("run.tally");
  PlatformTesting::WriteFileBytes(Tally, std::to_string(Numbers[0]) + " 3 3\n" +
                                             std::to_string(Numbers[1]) + " 3 4\n" +
                                             std::to_string(Numbers[2]) + " 1 2\n");
  const auto Sound = Relayload::CheckCounters(
      DbBase(), {{{Numbers[0], 3, 3}, {Numbers[1], 2, 2}, {Numbers[2], 2, 2}}});
  EXPECT_TRUE(Sound.Sound()) << Sound.Text();

  std::string Index = PlatformTesting::ReadFileBytes(DbBase() + ".VIX");
  const std::size_t LockAt = static_cast<std::size_t>(Numbers[0]) * Sharevault::RObjRefSize + 20;
  ASSERT_LE(LockAt + 4, Index.size());
  Index.replace(LockAt, 4, std::string("\x4D\x00\x00\x00", 4));
  PlatformTesting::WriteFileBytes(DbBase() + ".VIX", Index);
  const auto Report = Relayload::CheckCounters(DbBase(), {Relayload::ReadTally(Tally)});
  const std::string C1 = "counter " + std::to_string(Numbers[1]);
  const std::string C2 = "counter " + std::to_string(Numbers[2]);
  EXPECT_EQ(Report.Faults, (std::vector<std::string>{
                               "object " + std::to_string(Numbers[0]) + ": lock id 77 left in .VIX",
                               C1 + " holds 2, its confirmed increments 3",
                               C2 + " holds 2, its confirmed increments 1"}))
      << Report.Text();
}

// The checker is what the load test stands on: it must see a lock id left in the prime index,
// an update that did not last, an object saved twice and one that is missing.
TEST_F(RemoteLoad, TheCheckerFindsLeftLocksLostUpdatesAndMissingObjects) {
  constexpr int Saves = 6;
  {
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(Bytewell::AnsiString(DbBase().c_str()), Sharevault::DbOpenReadWrite);
    const Relayload::TLoadRunResult Run = Relayload::RunLoad(Db, "w", Saves);
    ASSERT_TRUE(Run.Faults.empty()) << Run.Faults.front();
    EXPECT_EQ(Run.Saves, 2 * Saves - 1);
    EXPECT_EQ(Run.Reads, 2 * Saves - 1 + Saves);
  }
  const Relayload::TLoadCheckReport Before = Relayload::CheckLoad(DbBase(), {"w"}, Saves);
  ASSERT_TRUE(Before.Sound()) << Before.Text();
  ASSERT_EQ(Before.Records, Saves);
  const std::int32_t First = Before.Objects - Saves + 1;  // w#0

  {
    Sharevault::TKVMultiUserDBObjectFile Db;
    Db.Open(Bytewell::AnsiString(DbBase().c_str()), Sharevault::DbOpenReadWrite);
    // w#0 back at version 0, and w#5 saved over with a second copy of w#4.
    auto* Zero = static_cast<Relayload::TLoadRecord*>(
        Db.ReadFOByIndexASClass(First, Relayload::TLoadRecord::ClassRef()));
    ASSERT_NE(Zero, nullptr);
    Zero->Become("w", 0, 0);
    ASSERT_TRUE(Zero->SaveToDb());
    auto* Five = static_cast<Relayload::TLoadRecord*>(
        Db.ReadFOByIndexASClass(First + 5, Relayload::TLoadRecord::ClassRef()));
    ASSERT_NE(Five, nullptr);
    Five->Become("w", 4, Relayload::FinalVersion(4, Saves));
    ASSERT_TRUE(Five->SaveToDb());
  }
  // A lock id left on w#2's record, as the bytes of the prime index carry it.
  std::string Index = PlatformTesting::ReadFileBytes(DbBase() + ".VIX");
  const std::size_t LockAt = static_cast<std::size_t>(First + 2) * Sharevault::RObjRefSize + 20;
  ASSERT_LE(LockAt + 4, Index.size());
  Index.replace(LockAt, 4, std::string("\x4D\x00\x00\x00", 4));
  PlatformTesting::WriteFileBytes(DbBase() + ".VIX", Index);

  const Relayload::TLoadCheckReport After = Relayload::CheckLoad(DbBase(), {"w"}, Saves);
  const std::string N0 = "object " + std::to_string(First);
  const std::string N2 = "object " + std::to_string(First + 2);
  const std::string N5 = "object " + std::to_string(First + 5);
  EXPECT_EQ(
      After.Faults,
      (std::vector<std::string>{
          N2 + ": lock id 77 left in .VIX", N0 + " holds w#0 v0, not its last version 1",
          N5 + " holds w#4 as object " + std::to_string(First + 4) + " does", "w#5 is missing"}))
      << After.Text();
  EXPECT_EQ(After.LockedRecords, 1);
}

}  // namespace
