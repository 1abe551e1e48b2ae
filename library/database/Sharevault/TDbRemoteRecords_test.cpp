// The records of a remote database on their own: the part over a road whose replies a test
// sets, an index list of a prime index that is never opened, and index objects without a
// database.

#include "Sharevault/TDbRemoteRecords.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TDbPrimeIndex.h"
#include "Sharevault/TDbSupIndexSet.h"
#include "SharevaultTesting/LoopbackTransport.h"

namespace Sharevault {
namespace {

using SharevaultTesting::B;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;

constexpr std::uint32_t OwnId = 4711;

// The owner of the index objects is a remote database that is never connected: the part calls
// nothing of it, and index objects read a server's record without looking at any file.
class TDbRemoteRecordsTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    Owner = std::make_unique<SharevaultTesting::TLoopbackClientDb>(
        [](const AnsiString& Request) {
          return SharevaultTesting::TTxnReply{AnsiString(S(Request).substr(0, 3)), {}};
        },
        AnsiString(Dir.File("owner.log").c_str()));
    Prime = std::make_unique<TDbPrimeIndex>(Owner.get());
  }
  void TearDown() override {
    Prime.reset();
    Owner.reset();
    SharevaultTest::TearDown();
  }
  TDbRemoteRecords Records() {
    TDbRemoteRecords::TRoad Road;
    Road.Dispatch = [this](const AnsiString& Text) {
      Sent.push_back(S(Text));
      return AnsiString(Reply);
    };
    Road.Log = [this](const AnsiString& Line) { Logged.push_back(S(Line)); };
    Road.PrimeIndex = Prime.get();
    Road.Owner = Owner.get();
    Road.SupIndexes = &Sup;
    Road.ProcessLockId = OwnId;
    return TDbRemoteRecords(std::move(Road));
  }
  // The serial form a server answers for object Number, its record at a block and locked by
  // LockId.
  std::string ServerForm(std::int32_t Number, std::uint32_t LockId) const {
    TKVIndexObject Server(Number, Owner.get());
    RObjRef Record;
    Record.FileOffset = 100;
    Record.LockID = LockId;
    Server.SetCurrentIndexRecord(Record);
    return S(Server.Serialized());
  }

  std::unique_ptr<SharevaultTesting::TLoopbackClientDb> Owner;
  std::unique_ptr<TDbPrimeIndex> Prime;
  TDbSupIndexSet Sup;
  std::string Reply;
  std::vector<std::string> Sent;
  std::vector<std::string> Logged;
};

// The server's highest number grows the list one index object per number, each at its own
// position; a reply that does not read, a list not made yet, and a number out of reach change
// nothing, the last raising.
TEST_F(TDbRemoteRecordsTest, TheServersHighestNumberGrowsTheListWithinReach) {
  Records().GrowTo("5");
  EXPECT_EQ(Prime->ListIfMade(), nullptr);

  Prime->List();
  Records().GrowTo("3");
  ASSERT_EQ(Prime->List().Count(), 4);
  for (std::int32_t I = 0; I < 4; ++I) EXPECT_EQ(Prime->List().At(I)->index(), I);
  Records().GrowTo("x");
  Records().GrowTo("2");
  EXPECT_EQ(Prime->List().Count(), 4);

  const std::string Past = std::to_string(3 + TDbRemoteRecords::ServerNumberReach + 1);
  EXPECT_EQ(MessageOf([&] { Records().GrowTo(AnsiString(Past)); }),
            "LoadIndexList::Server Number Out Of Reach::" + Past + "::4");
  EXPECT_EQ(Prime->List().Count(), 4);
}

// A lock holds when the record the server answers carries the id asked for, an unlock when it
// no longer does; the text carries this database's id, a forced release its seconds too.
TEST_F(TDbRemoteRecordsTest, LocksAreJudgedByTheLockIdTheServersRecordCarries) {
  TKVIndexObject Client(7, Owner.get());
  const std::string Form = S(Client.Serialized());
  Reply = ServerForm(7, OwnId);
  EXPECT_TRUE(Records().LockUnlock(Client, true, OwnId));
  EXPECT_EQ(Sent.back(), "Lut" + Form + "L" + std::to_string(OwnId));
  EXPECT_EQ(Client.LockID(), OwnId);
  EXPECT_FALSE(Records().LockUnlock(Client, true, OwnId + 1));
  EXPECT_FALSE(Records().LockUnlock(Client, false, OwnId));
  Reply = ServerForm(7, 0);
  EXPECT_TRUE(Records().LockUnlock(Client, false, OwnId));

  Records().ForceRelease(Client, 7);
  EXPECT_EQ(Sent.back(), "Lut" + S(Client.Serialized()) + "N" + std::to_string(OwnId) + "FRC7");

  Reply = "short";
  EXPECT_EQ(MessageOf([&] {
              Records().LockUnlock(Client, true, OwnId);
            }).rfind("Remote LockUnlockIndex::", 0),
            0u);
}

// The queries answer by one character: "L" for this database's own lock, "O" for another's,
// "V" for a record unchanged since it was read.
TEST_F(TDbRemoteRecordsTest, QueriesAnswerByOneCharacter) {
  const TKVIndexObject Client(3, Owner.get());
  const std::string Form = S(Client.Serialized());
  const std::vector<std::tuple<std::string, bool, bool, bool>> Cases = {
      // reply, own lock, another's lock, still current
      {"L", true, false, false},
      {"O", false, true, false},
      {"V", false, false, true},
      {"N", false, false, false}};
  for (const auto& [Answer, Own, Other, Current] : Cases) {
    Reply = Answer;
    EXPECT_EQ(Records().ReadLock(Client, true), Own) << Answer;
    EXPECT_EQ(Sent.back(), "Lut" + Form + "Q" + std::to_string(OwnId));
    EXPECT_EQ(Records().ReadLock(Client, false), Other) << Answer;
    EXPECT_EQ(Records().StillCurrent(Client), Current) << Answer;
    EXPECT_EQ(Sent.back(), "Lut" + Form + "Q0");
  }
}

// A delete is done on an empty reply; anything else is the server's refusal, raised.
TEST_F(TDbRemoteRecordsTest, ADeleteRaisesWhatTheServerRefuses) {
  const TKVIndexObject Client(9, Owner.get());
  Records().Delete(Client);
  EXPECT_EQ(Sent.back(), "Dot" + S(Client.Serialized()) + std::to_string(OwnId));
  Reply = "Index Locked";
  EXPECT_EQ(MessageOf([&] { Records().Delete(Client); }),
            "DeleteObject Error::Delete Transaction Error::Index Locked");
}

// A "Pot" reply carries the stream behind the serial form; one that does not read clears the
// stream and raises.
TEST_F(TDbRemoteRecordsTest, APopReplyFillsTheStreamOrClearsIt) {
  TKVIndexObject Client(2, Owner.get());
  Platform::TMemoryStream Strm;
  const std::string Form = S(Client.Serialized());
  Reply = ServerForm(2, 0) + B({3, 0, 0, 0}) + "abc";
  Records().Pop(Strm, Client);
  EXPECT_EQ(Sent.back(), "Pot" + Form);
  EXPECT_EQ(Client.CurrentOffset(), 100);
  ASSERT_EQ(Strm.Size(), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Strm.Memory()), 3), "abc");
  EXPECT_EQ(Strm.Position(), 0);

  Reply = ServerForm(2, 0) + B({9, 0, 0, 0}) + "abc";
  EXPECT_EQ(MessageOf([&] { Records().Pop(Strm, Client); }).rfind("Transaction Failed::", 0), 0u);
  EXPECT_EQ(Strm.Size(), 0);
}

}  // namespace
}  // namespace Sharevault
