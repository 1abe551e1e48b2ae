// The remote client's tour of its server's replies (SharevaultTesting/ReplyTour.h) against a
// real server over the loopback: every kind of request goes out and is answered, and the
// replies recorded are the seeds of the fuzz target for what a client reads from them.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Delay.h"
#include "PlatformTesting/FuzzSeeds.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "SharevaultTesting/LoopbackTransport.h"
#include "SharevaultTesting/ReplyTour.h"
#include "SharevaultTesting/SoakRecord.h"

namespace SharevaultTesting {
namespace {

class ReplyTourSeeds : public ::testing::Test {
 protected:
  void SetUp() override {
    SoakStartUp();
    Platform::SetDelay([](std::int64_t) {});
    Server = std::make_unique<TSoakDb>();
    Server->Open(AnsiString(Dir.File("soak").c_str()), Sharevault::DbCreate);
    for (int I = 0; I < 2; ++I) {
      auto* Record = new TSoakRecord(nullptr, nullptr);
      Record->Key1 = AnsiString(("K" + std::to_string(I)).c_str());
      Record->Key2 = Record->Key1;
      Record->Body = "stored";
      ASSERT_TRUE(Server->WriteIndexedObject(Record));
    }
    Executor = std::make_unique<TLoopbackExecutor>(*Server);
  }
  void TearDown() override {
    Executor.reset();
    Server.reset();
    Platform::SetDelay(nullptr);
    // The classes SoakStartUp registered go with the test: the next test in this process
    // registers its own.
    Keepsake::KeepsakeShutDown();
  }

  PlatformTesting::TTempDir Dir;
  std::unique_ptr<TSoakDb> Server;
  std::unique_ptr<TLoopbackExecutor> Executor;
};

TEST_F(ReplyTourSeeds, TheTourAsksEveryKindOfRequestAndItsRepliesAreTheSeeds) {
  std::string Recorded;
  std::set<std::string> Codes;
  std::vector<std::pair<std::string, TTxnReply>> Replies;
  {
    TLoopbackClientDb Client(
        [&](const AnsiString& Request) {
          const TTxnReply Reply = Executor->Answer(Request);
          const std::string Code(Request.View().substr(0, 3));
          Replies.emplace_back(Code, Reply);
          Codes.insert(Code);
          Recorded += ReplyRecord(Reply);
          return Reply;
        },
        AnsiString(Dir.File("client.log").c_str()));
    Client.SetRemoteLog(false);
    RunReplyTour(Client);
  }
  for (const char* Code : {"Lrt", "Bit", "Got", "Pot", "Put", "Rst", "Lut", "Cit", "Smp", "FtB",
                           "Dot", "Sit", "Blt", "Eml", "Lsd"}) {
    EXPECT_EQ(Codes.count(Code), 1u) << Code;
  }
  // After the control object and the two records: the tour's new object, deleted again, and
  // the number it had handed out before a save.
  EXPECT_EQ(Server->TotalObjectsInDb(), 5);
  EXPECT_NE(Server->ReadFileObjectByIndex(2), nullptr);
  EXPECT_EQ(Server->ReadFileObjectByIndex(4), nullptr);

  // The replay of its own replies takes the same road, request for request.
  const std::string Log = PlatformTesting::ReadFileBytes(Dir.File("client.log"));
  {
    TReplyScript Script(reinterpret_cast<const std::uint8_t*>(Recorded.data()), Recorded.size());
    std::set<std::string> Replayed;
    TLoopbackClientDb Client(
        [&](const AnsiString& Request) {
          Replayed.insert(std::string(Request.View().substr(0, 3)));
          return Script.Next(Request);
        },
        AnsiString(Dir.File("replay.log").c_str()));
    Client.SetRemoteLog(false);
    RunReplyTour(Client);
    EXPECT_EQ(Replayed, Codes);
  }

  PlatformTesting::SaveFuzzSeed("remote_client_replies", "loopback-tour", Recorded);
  // The same replies, but a server naming a number far past the client's list: in "Bit", and
  // as the number of the tour's new object in "Put".
  std::string FarBit, FarPut;
  for (const auto& [Code, Reply] : Replies) {
    TTxnReply Bit = Reply, Put = Reply;
    if (Code == "Bit") Bit.Body = "2000000000";
    if (Code == "Put" && Reply.Body.Length() >= 32) {
      std::string Body(Reply.Body.View());
      for (int I = 0; I < 4; ++I) {
        Body[static_cast<std::size_t>(I)] = static_cast<char>(2000000000 >> (8 * I));
      }
      Put.Body = AnsiString(std::string_view(Body));
    }
    FarBit += ReplyRecord(Bit);
    FarPut += ReplyRecord(Put);
  }
  PlatformTesting::SaveFuzzSeed("remote_client_replies", "bit-number-far-past", FarBit);
  PlatformTesting::SaveFuzzSeed("remote_client_replies", "put-number-far-past", FarPut);
}

}  // namespace
}  // namespace SharevaultTesting
