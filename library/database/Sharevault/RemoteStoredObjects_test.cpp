// Stored objects of a remote database, over the loopback to a second database object on real
// files: saved, read by number, asked whether still current, and numbered before a save.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Sharevault/LoopbackTestSupport.h"
#include "Sharevault/StoredObjectTestSupport.h"

namespace Sharevault {
namespace {

using PlatformTesting::TChildProcess;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;
using SharevaultTesting::TLoopbackClientDb;
using SharevaultTesting::TLoopbackExecutor;
using SharevaultTesting::TTestRecord;

class RemoteStoredObjects
    : public SharevaultTesting::LoopbackTest<SharevaultTesting::StoredObjectTest> {
 protected:
  void SetUp() override {
    StoredObjectTest::SetUp();
    ConnectLoopback();
  }
};

TEST_F(RemoteStoredObjects, AnObjectSavedThroughTheServerIsNumberedThereAndReadBack) {
  auto* Record = new TTestRecord(nullptr, nullptr);
  Record->Name = "Uma";
  Record->Value = 11;
  ASSERT_TRUE(Client->WriteIndexedObject(Record));
  const std::int32_t N = Record->index();
  ASSERT_GT(N, 0);
  EXPECT_FALSE(Record->IndexObj()->BlankIndx());
  EXPECT_EQ(Client->ReadFileObjectByIndex(N), Record);
  // Read again through the server.
  Record->IndexObj()->SetObject(nullptr);
  TTestRecord* Again = ReadRecord(*Client, N);
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(S(Again->Name), "Uma");
  // And what lies in the server's files.
  auto Local = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(ReadRecord(*Local, N)->Value, 11);

  EXPECT_TRUE(Again->IsObjectStillCurrent());
  TChildProcess Other([this, N](TChildProcess&) {
    Tick();
    auto Db = OpenDb(DbOpenReadWrite);
    TTestRecord* Theirs = ReadRecord(*Db, N);
    Theirs->Value = 12;
    return Theirs->SaveToDb() ? 0 : 1;
  });
  ASSERT_EQ(Other.Wait(), 0);
  EXPECT_FALSE(Again->IsObjectStillCurrent());
}

TEST_F(RemoteStoredObjects, ANewObjectCanAskForItsNumberBeforeItsFirstSave) {
  TTestRecord Loose(nullptr, nullptr);
  Loose.PreGetIndexNo();  // no index object: nothing to ask
  EXPECT_EQ(Loose.index(), 0);
  auto* Record = new TTestRecord(nullptr, nullptr);
  Client->AllocateNewIndex(Record);
  ASSERT_NE(Record->IndexObj(), nullptr);
  EXPECT_TRUE(Record->IndexObj()->BlankIndx());
  Record->PreGetIndexNo();
  const std::int32_t N = Record->index();
  EXPECT_GT(N, 0);
  EXPECT_FALSE(Record->IndexObj()->BlankIndx());
  Record->Name = "Vic";
  ASSERT_TRUE(Client->WriteIndexedObject(Record));
  EXPECT_EQ(Record->index(), N);
  auto Local = OpenDb(DbOpenReadWrite);
  EXPECT_EQ(S(ReadRecord(*Local, N)->Name), "Vic");
}

}  // namespace
}  // namespace Sharevault
