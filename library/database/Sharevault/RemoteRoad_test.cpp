// The remote road over a loopback: a remote database object whose transactions a second
// database object, opened on real files, performs; another real process works on the same
// files meanwhile. Opened locally afterwards, the files hold what the client saved.

#include <string>

#include <gtest/gtest.h>

#include "Platform/TMemoryStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "Sharevault/LoopbackTestSupport.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVIndexObject.h"

namespace {

using namespace std::string_literals;
using Bytewell::AnsiString;
using PlatformTesting::TChildProcess;
using Sharevault::TKVIndexObject;
using Sharevault::TKVMultiUserDbBaseObj;
using Sharevault::TKVMultiUserDBObjectFile;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;
using SharevaultTesting::TLoopbackClientDb;
using SharevaultTesting::TLoopbackExecutor;

// The length comes from Size(), so zero bytes inside the data are kept and the stream's current
// position plays no part.
std::string Bytes(Platform::TMemoryStream& Strm) {
  return std::string(reinterpret_cast<const char*>(Strm.Memory()),
                     static_cast<std::size_t>(Strm.Size()));
}

// A call on Client becomes a request text that Executor answers from Server, so a test can hold
// the client's copy of a record against the server's own. A test that reopens the files in this
// process resets at least Server first, so that what it reads comes from the files.
class RemoteRoad : public SharevaultTesting::LoopbackTest<SharevaultTesting::SharevaultTest> {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    // The returned database object is a temporary and is destroyed at the end of this statement.
    // It leaves the new files behind, with nothing of this process holding them when the loopback
    // is connected.
    OpenDb(Sharevault::DbCreate);
    ConnectLoopback();
  }

  // A new object saved through the client: its number, given by the server.
  std::int32_t SaveNew(TKVMultiUserDbBaseObj& Object, const std::string& Data) {
    // AllocateNewIndex gives the object the index object that PutStream needs. The number is read
    // only after the save, because until the server has answered it is not settled.
    Client->AllocateNewIndex(&Object);
    Platform::TMemoryStream Strm;
    Strm.WriteBuffer(Data.data(), static_cast<std::int64_t>(Data.size()));
    EXPECT_TRUE(Client->PutStream(Strm, Object.IndexObj(), true));
    return Object.IndexObj()->index();
  }
  // What comes back can be longer than what was saved, so callers compare only the leading bytes,
  // as in substr(0, 11) for "remote data".
  std::string ReadThrough(TKVMultiUserDBObjectFile& Db, std::int32_t N) {
    Platform::TMemoryStream Strm;
    Db.PopStream(Strm, Db.RecoverIndexObject(N), true);
    return Bytes(Strm);
  }
  // A process of its own saves Data as object N of the database, locally.
  void SaveInOtherProcess(std::int32_t N, const std::string& Data) {
    TChildProcess Other([&](TChildProcess&) {
      auto Db = OpenDb(Sharevault::DbOpenReadWrite);
      SharevaultTesting::Save(*Db, Db->IndexObjByRefNo(N), Data);
      return 0;
    });
    // A failed ASSERT leaves this helper only, not the test that called it. Waiting here also
    // means the other process has finished its save before the test goes on.
    ASSERT_EQ(Other.Wait(), 0);
  }
};

TEST_F(RemoteRoad, ARegisteredClassReachesTheServersLockFile) {
  SharevaultTesting::TTestClass7 Object(nullptr, nullptr);
  const std::int32_t Index = Client->RegisterObject(&Object);
  EXPECT_EQ(S(Client->Requests().back()), "RotTTestClass7");
  // The class name must be found in the lock file itself, so the server is closed before the files
  // are opened again. The executor answers from that server, so no client request may follow.
  Server.reset();
  auto Local = OpenDb(Sharevault::DbOpenReadWrite);
  // The number returned by the registration is a position in the register list, so the count must
  // be greater than it before Get may be called.
  ASSERT_GT(Local->RegisterList()->Count(), Index);
  EXPECT_EQ(Local->RegisterList()->Get(Index), u"TTestClass7");
}

TEST_F(RemoteRoad, ANewObjectTakesTheServersNumberAfterAnotherProcessMadeThree) {
  // The records the server has before the other process makes three: the placeholder and
  // the control object.
  const std::int32_t Before = Server->GetListofIndexObjects().Count();
  TChildProcess Other([this](TChildProcess&) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    for (int I = 0; I < 3; ++I) SharevaultTesting::Save(*Db, SharevaultTesting::NewIndex(*Db), "o");
    return 0;
  });
  ASSERT_EQ(Other.Wait(), 0);

  TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  const std::int32_t N = SaveNew(Object, "first save");
  // With 2 records before, numbers 0 and 1, the other process takes 2, 3 and 4, and the client's
  // object gets 5, which is Before + 3. The client's list then needs 6 entries, including three
  // for objects it never made itself.
  EXPECT_EQ(N, Before + 3);
  ASSERT_EQ(Client->GetListofIndexObjects().Count(), Before + 4);
  // Position and number must agree throughout the list, because a record is looked up by its
  // number. A gap left for the other process's objects would show here.
  for (std::int32_t I = 0; I < Client->GetListofIndexObjects().Count(); ++I) {
    EXPECT_EQ(Client->GetListofIndexObjects().At(I)->index(), I);
  }
  // The pointers are compared: the list must hold the object's own index object, not a second one
  // with the same number.
  EXPECT_EQ(Client->GetListofIndexObjects().At(Before + 3), Object.IndexObj());
  EXPECT_FALSE(Object.IndexObj()->BlankIndx());

  TKVMultiUserDbBaseObj Second(nullptr, nullptr);
  Client->AllocateNewIndex(&Second);
  // This obtains a number without saving any data, and the number follows directly on the last one
  // given.
  Client->PreAllocateIndex(Second.IndexObj());
  EXPECT_EQ(Second.IndexObj()->index(), N + 1);
  // The request is the 3-character code, the 32-byte serial form of the index record, and then
  // exactly four zero bytes: 3 + 32 = 35 is where the rest starts.
  EXPECT_EQ(S(Client->Requests().back()).substr(35), std::string(4, '\0'));
}

TEST_F(RemoteRoad, SavedDataReadsBackAndLiesInTheServersFiles) {
  std::int32_t N = 0;
  {
    // The object ends with this block, before the client is reset, because its index object
    // belongs to the client's list.
    TKVMultiUserDbBaseObj Object(nullptr, nullptr);
    N = SaveNew(Object, "remote data");
    Platform::TMemoryStream Strm;
    Client->PopStream(Strm, Object.IndexObj(), true);
    EXPECT_EQ(Bytes(Strm).substr(0, 11), "remote data");
  }

  // Taken down from the user to the used: the client sends to the executor, and the executor works
  // on the server.
  Client.reset();
  Executor.reset();
  Server.reset();
  auto Local = OpenDb(Sharevault::DbOpenReadWrite);
  EXPECT_EQ(ReadThrough(*Local, N).substr(0, 11), "remote data");
}

TEST_F(RemoteRoad, LocksUnlocksQueriesAndForcedReleases) {
  TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  const std::int32_t N = SaveNew(Object, "locked");
  TKVIndexObject* Index = Object.IndexObj();
  EXPECT_TRUE(Client->RemoteObjectStillCurrent(Index));  // "V"

  ASSERT_TRUE(Client->LockUnlockIndex(Index, true, 0));
  // The lock stands in the server's record under the client's lock ID, so a lock taken over the
  // road can be told from one of the server's own.
  EXPECT_EQ(Server->IndexObjByRefNo(N)->LockID(), Client->ProcessLockID());
  EXPECT_TRUE(Index->IsLockedBySelf());  // "L"
  EXPECT_FALSE(Index->IsLockedByOther());
  EXPECT_FALSE(Client->RemoteObjectStillCurrent(Index));  // a locked record is not "V"
  ASSERT_TRUE(Client->LockUnlockIndex(Index, false, 0));
  EXPECT_EQ(Server->IndexObjByRefNo(N)->LockID(), 0u);

  // Another process holds the record: the client's lock fails and its query says "O".
  TChildProcess Holder([this, N](TChildProcess& Self) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    if (!Db->LockUnlockIndex(Db->IndexObjByRefNo(N), true, 0)) return 1;
    // The signal goes out only once the lock is held, and the wait keeps the database open with
    // it. The client's attempt below therefore meets a lock that is really there.
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Holder.WaitForSignal();
  EXPECT_FALSE(Client->LockUnlockIndex(Index, true, 0));
  EXPECT_TRUE(Index->IsLockedByOther());
  EXPECT_FALSE(Index->IsLockedBySelf());
  // The holder is still running and has not unlocked. The forced release clears the server's
  // record and the client's copy alike, and the client can then take the lock itself.
  Client->ForceLockReleaseIn(Index, 1);
  EXPECT_EQ(Server->IndexObjByRefNo(N)->LockID(), 0u);
  EXPECT_EQ(Index->LockID(), 0u);
  EXPECT_TRUE(Client->LockUnlockIndex(Index, true, 0));
  Holder.Release();
  EXPECT_EQ(Holder.Wait(), 0);
}

TEST_F(RemoteRoad, AStaleWriteIsRefusedAndTheDataStays) {
  TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  const std::int32_t N = SaveNew(Object, "client one");
  SaveInOtherProcess(N, "other process");

  Platform::TMemoryStream Strm;
  Strm.WriteBuffer("stale", 5);
  // The client's index record dates from its own save, while the other process has since changed
  // the server's. The refusal comes back as false with a line in the log, not as an exception.
  EXPECT_FALSE(Client->PutStream(Strm, Object.IndexObj(), true));
  EXPECT_EQ(ReadThrough(*Server, N).substr(0, 13), "other process");
  const std::string Log = PlatformTesting::ReadFileBytes(Dir.File("client.log"));
  EXPECT_NE(Log.find("PutStream::DispatchTransaction::Put<>Err Result=Error: Txn=Put::Data "
                     "Record Changed"),
            std::string::npos);
  // Once read afresh, the client's save goes through.
  Client->PopStream(Strm, Object.IndexObj(), true);
  // The stream now holds what was just read. Without clearing it, those bytes could go out along
  // with "fresh".
  Strm.Clear();
  Strm.WriteBuffer("fresh", 5);
  EXPECT_TRUE(Client->PutStream(Strm, Object.IndexObj(), true));
  EXPECT_EQ(ReadThrough(*Server, N).substr(0, 5), "fresh");
}

TEST_F(RemoteRoad, ABulkUpdateEndsWithSitAndItsObjectsReachTheFiles) {
  ASSERT_TRUE(Client->StartBulkUpDate());
  // The lock, then the records the server has: the bulk update numbers new objects from them.
  const auto& Started = Client->Requests();
  // The two requests are counted from the end, since connecting may have sent others before them.
  // The size check keeps size() - 2 from wrapping below zero.
  ASSERT_GE(Started.size(), 2u);
  EXPECT_EQ(S(Started[Started.size() - 2]), "LrtLE");
  EXPECT_EQ(S(Started.back()), "Bit0");
  EXPECT_TRUE(Server->BulkUpdateInProgress());

  // The numbers are declared outside the block because they are needed after the objects, and
  // later the client, are gone.
  std::int32_t NA = 0;
  std::int32_t NB = 0;
  {
    TKVMultiUserDbBaseObj A(nullptr, nullptr);
    TKVMultiUserDbBaseObj B(nullptr, nullptr);
    NA = SaveNew(A, "bulk a");
    NB = SaveNew(B, "bulk b");
  }
  // A class registered during the bulk update is held in the server's list until its end.
  SharevaultTesting::TTestClass9 Object(nullptr, nullptr);
  const std::int32_t ClassIndex = Client->RegisterObject(&Object);
  EXPECT_EQ(NB, NA + 1);
  // During its bulk update the client counts its own list and asks the server nothing.
  Client->ClearRequests();
  // The placeholder at 0 is not counted, so the total equals the highest number: control object 1,
  // A 2 and B 3 give 3.
  EXPECT_EQ(Client->TotalObjectsInDb(), NB);
  EXPECT_TRUE(Client->Requests().empty());
  Client->ClearRequests();
  ASSERT_TRUE(Client->EndBulkUpDate());
  ASSERT_GE(Client->Requests().size(), 2u);
  // The order matters to the test: "Sit" ends the bulk update on the server, and "Blt" comes after
  // it. The requests were cleared just before, so "Sit" is the first one sent.
  EXPECT_EQ(S(Client->Requests()[0]), "Sit");
  EXPECT_EQ(S(Client->Requests()[1]).substr(0, 3), "Blt");
  EXPECT_FALSE(Server->BulkUpdateInProgress());
  EXPECT_FALSE(Client->IsLocked());

  Client.reset();
  Executor.reset();
  Server.reset();
  auto Local = OpenDb(Sharevault::DbOpenReadWrite);
  ASSERT_GT(Local->RegisterList()->Count(), ClassIndex);
  EXPECT_EQ(Local->RegisterList()->Get(ClassIndex), u"TTestClass9");
  EXPECT_EQ(ReadThrough(*Local, NA).substr(0, 6), "bulk a");
  EXPECT_EQ(ReadThrough(*Local, NB).substr(0, 6), "bulk b");
}

TEST_F(RemoteRoad, ASitOutsideABulkUpdateIsRefused) {
  std::unique_ptr<Platform::TStream> Token;
  // Loading the register list with true leaves the session holding the server's lock, which is the
  // state the first "Sit" below needs.
  ASSERT_TRUE(Client->LoadRegisterList(Token, true));
  EXPECT_TRUE(Executor->HoldsSessionLock());
  // With the session's hold, "Sit" only gives the lock back.
  Client->WriteIndexFile();
  EXPECT_FALSE(Executor->HoldsSessionLock());
  // Without it the server has nothing to end: its refusal comes back as an error reply.
  EXPECT_EQ(MessageOf([&] { Client->WriteIndexFile(); }),
            "DispatchTransaction::Sit<>Err Result=Error: Txn=Sit::"
            "RemoteWriteIndexFile not Bulk update");
}

TEST_F(RemoteRoad, AStatusTravelsWithTheUnlockAndTheServerSetsIt) {
  TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  const std::int32_t N = SaveNew(Object, "status");
  EXPECT_TRUE(Object.IndexObj()->SetObjStatus(0x0042));
  EXPECT_EQ(Server->IndexObjByRefNo(N)->CurrentIndexRecord().Status, 0x0042);
  EXPECT_EQ(Object.IndexObj()->CurrentIndexRecord().Status, 0x0042);
  // The status change leaves no lock behind on the server's record.
  EXPECT_EQ(Server->IndexObjByRefNo(N)->LockID(), 0u);
}

TEST_F(RemoteRoad, TheExecutorReadsTheLockCharacterOnlyWithDigitsBehindIt) {
  TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  const std::int32_t N = SaveNew(Object, "lock char");
  const std::string Serial = S(Object.IndexObj()->Serialized());
  // Serial form and 'L' alone: 33 bytes, read as '?', so nothing is locked.
  const SharevaultTesting::TTxnReply Bare =
      Executor->Answer(AnsiString(std::string_view("Lut" + Serial + "L")));
  EXPECT_EQ(S(Bare.Code), "Lut");
  EXPECT_EQ(Server->IndexObjByRefNo(N)->LockID(), 0u);
  // One digit more makes 34 bytes and the lock is taken. Both replies carry the code "Lut", so
  // only the server's record shows the difference.
  const SharevaultTesting::TTxnReply Locked =
      Executor->Answer(AnsiString(std::string_view("Lut" + Serial + "L1")));
  EXPECT_EQ(S(Locked.Code), "Lut");
  EXPECT_EQ(Server->IndexObjByRefNo(N)->LockID(), Client->ProcessLockID());
  // A forced release asked by the holder itself keeps its lock.
  Client->ForceLockReleaseIn(Object.IndexObj(), 5);
  EXPECT_EQ(Server->IndexObjByRefNo(N)->LockID(), Client->ProcessLockID());
  // An unknown object number is an error reply naming the state found so far.
  const SharevaultTesting::TTxnReply Missing = Executor->Answer(AnsiString(
      std::string_view("Lut" + SharevaultTesting::B({99, 0, 0, 0}) + Serial.substr(4) + "Q1")));
  EXPECT_EQ(S(Missing.Code), "Err");
  EXPECT_EQ(S(Missing.Body), "Error: Txn=Lut::?::ProcessUnlockIndexTxn::Index out of range");
}

TEST_F(RemoteRoad, AnEncryptedDatabaseTravelsScrambledAndIsReadClearOnlyWithTheKey) {
  Server->SetEncryptionKey("remote key");
  Server->SetEncrypted(true);
  Client->SetEncryptionKey("remote key");
  Client->SetEncryptedProperty(true);
  // The s suffix keeps the zero byte in second place; a plain literal would end after one byte.
  const std::string Clear = "\x07\x00\x15\x55scrambled on the client"s;
  TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  const std::int32_t N = SaveNew(Object, Clear);

  // The server stores and hands out the bytes as they came: scrambled from byte 4 on.
  TKVIndexObject* OnServer = Server->IndexObjByRefNo(N);
  const std::string Stored = S(Server->PopRemoteStringAsStream(OnServer));
  ASSERT_GE(Stored.size(), Clear.size());
  EXPECT_EQ(Stored.substr(0, 4), Clear.substr(0, 4));
  EXPECT_NE(Stored.substr(4, Clear.size() - 4), Clear.substr(4));
  Platform::TMemoryStream Raw;
  // With false as the last argument the stored bytes come out unchanged. With true, as in the
  // reads below, they are unscrambled with the key.
  Server->PopStream(Raw, OnServer, false);
  EXPECT_EQ(Bytes(Raw), Stored);

  Platform::TMemoryStream Strm;
  Client->PopStream(Strm, Object.IndexObj(), true);
  EXPECT_EQ(Bytes(Strm).substr(0, Clear.size()), Clear);
  EXPECT_EQ(ReadThrough(*Server, N).substr(0, Clear.size()), Clear);
}

TEST_F(RemoteRoad, ADeleteEmptiesTheServersRecordAndALockedObjectIsRefused) {
  std::int32_t N = 0;
  std::int32_t M = 0;
  {
    TKVMultiUserDbBaseObj Gone(nullptr, nullptr);
    TKVMultiUserDbBaseObj Kept(nullptr, nullptr);
    N = SaveNew(Gone, "to delete");
    M = SaveNew(Kept, "kept");
  }
  EXPECT_TRUE(Client->DeleteObject(N));
  EXPECT_EQ(S(Client->Requests().back()).substr(0, 3), "Dot");
  // The record keeps its place and number after the delete; only its contents are emptied, so the
  // later numbers do not move.
  const Sharevault::RObjRef Emptied = Server->IndexObjByRefNo(N)->CurrentIndexRecord();
  EXPECT_EQ(Emptied.FileOffset, 0);
  EXPECT_EQ(Emptied.Status, Sharevault::EmptyRecordStatus);
  // Reading the deleted object brings back its record alone and writes nothing.
  Platform::TMemoryStream Strm;
  // The stream is filled beforehand so that a read that wrote or cleared anything would be
  // noticed.
  Strm.WriteBuffer("keep", 4);
  Client->PopStream(Strm, Client->RecoverIndexObject(N), false);
  EXPECT_EQ(Bytes(Strm), "keep");

  TChildProcess Holder([this, M](TChildProcess& Self) {
    auto Db = OpenDb(Sharevault::DbOpenReadWrite);
    if (!Db->LockUnlockIndex(Db->IndexObjByRefNo(M), true, 0)) return 1;
    Self.Signal();
    Self.WaitForParent();
    return 0;
  });
  Holder.WaitForSignal();
  // Unlike a refused save, a refused delete raises an exception. The server's own text, ending in
  // the object number, is carried inside the client's message.
  EXPECT_EQ(MessageOf([&] { Client->DeleteObject(M); }),
            "DeleteObject Error::DispatchTransaction::Dot<>Err Result=Error: Txn=Dot::Unable to "
            "delete " +
                std::to_string(M));
  Holder.Release();
  EXPECT_EQ(Holder.Wait(), 0);
  EXPECT_EQ(ReadThrough(*Server, M).substr(0, 4), "kept");
}

TEST_F(RemoteRoad, TwoClientsOfOneServerSeeEachOthersLocks) {
  // Both sessions work on one server object in one process, so the locks below must be told apart
  // by client and not by process.
  TLoopbackExecutor SecondSession(*Server);
  TLoopbackClientDb Second(SecondSession.AsAnswer(), AnsiString(Dir.File("second.log").c_str()));
  Second.Connect();
  TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  const std::int32_t N = SaveNew(Object, "shared");
  ASSERT_TRUE(Client->LockUnlockIndex(Object.IndexObj(), true, 0));

  // The second client needs the server's records in its own list before it can find N there.
  // Theirs and Object.IndexObj() are two index objects for the same number.
  Second.BuildIndexRefList();
  TKVIndexObject* Theirs = Second.RecoverIndexObject(N);
  ASSERT_NE(Theirs, nullptr);
  EXPECT_TRUE(Theirs->IsLockedByOther());
  EXPECT_FALSE(Second.LockUnlockIndex(Theirs, true, 0));
  EXPECT_EQ(Second.TotalObjectsInDb(), N);
  ASSERT_TRUE(Client->LockUnlockIndex(Object.IndexObj(), false, 0));
  EXPECT_TRUE(Second.LockUnlockIndex(Theirs, true, 0));
  // The first client's copy was last unlocked by itself, so this answer has to come from the
  // server's present record.
  EXPECT_TRUE(Object.IndexObj()->IsLockedByOther());
}

}  // namespace
