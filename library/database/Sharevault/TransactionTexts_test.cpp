// The transaction texts a remote database sends, byte for byte, and how it applies the replies
// it gets back, fed fixture replies through a recording transport.

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Keepsake/EInvalidPersistentFileAction.h"
#include "Platform/TMemoryStream.h"
#include "Sharevault/RObjRef.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TKVIndexObject.h"
#include "Sharevault/TransactionCodes.h"
#include "SharevaultTesting/LoopbackTransport.h"

namespace {

using namespace std::string_literals;
using Bytewell::AnsiString;
using Sharevault::RObjRef;
using Sharevault::TKVIndexObject;
using Sharevault::TKVMultiUserDBObjectFile;
using SharevaultTesting::B;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;
using SharevaultTesting::TLoopbackClientDb;
using SharevaultTesting::TTxnReply;

// Splits Value into four bytes, lowest first, so 7 gives 07 00 00 00. The last shift needs no mask
// because only eight bits are left after it.
std::string LE32(std::uint32_t Value) {
  return B({static_cast<int>(Value & 0xFF), static_cast<int>((Value >> 8) & 0xFF),
            static_cast<int>((Value >> 16) & 0xFF), static_cast<int>(Value >> 24)});
}

// Runs a client against a lambda in place of a server. A test files a reply under a transaction
// code, calls the client, then checks either the client's state or the text of the last request.
class TransactionTexts : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    // The lambda looks into Replies at each request, so a reply changed in mid-test counts from
    // the next call on. A code without an entry is answered with itself and an empty body, which
    // the e-mail actions, for example, take as success.
    Client = std::make_unique<TLoopbackClientDb>(
        [this](const AnsiString& Request) {
          const std::string Code = S(Request).substr(0, 3);
          const auto Found = Replies.find(Code);
          return Found != Replies.end() ? Found->second
                                        : TTxnReply{AnsiString(std::string_view(Code)), {}};
        },
        AnsiString(Dir.File("client.log").c_str()));
    // With remote logging on, a log line would go out as an "Smp" request of its own and could
    // take the place of the request that LastRequest is meant to show.
    Client->SetRemoteLog(false);
  }
  void TearDown() override {
    // The client goes before the base fixture is torn down, since its log file lies in the
    // directory behind Dir.
    Client.reset();
    SharevaultTest::TearDown();
  }

  // Index object n of the client, its record set to a known one.
  TKVIndexObject* Known(std::int32_t N) {
    // The text is what a "Bit" reply carries: the highest object number in decimal. The list then
    // holds entries 0 to N, so N = 7 gives eight entries and At(7) exists.
    Client->LoadIndexListFromRemoteRslt(AnsiString(std::string_view(std::to_string(N))));
    TKVIndexObject* Index = Client->GetListofIndexObjects().At(N);
    Index->SetCurrentIndexRecord(Record);
    return Index;
  }
  // The serial form of object n with Record, as the client writes it.
  std::string Serial(std::uint32_t N) const {
    // Number, encoded record and lock ID make 32 bytes, of which the record takes 24. The tests
    // build the expected record with EncodeRObjRef too, so they pin its place in the text and not
    // its inner layout.
    const Sharevault::TRObjRefBytes Bytes = Sharevault::EncodeRObjRef(Record);
    return LE32(N) + std::string(Bytes.begin(), Bytes.end()) + LE32(Client->ProcessLockID());
  }
  std::string Id() const { return std::to_string(Client->ProcessLockID()); }
  // Needs at least one recorded request, as back() on an empty list is undefined.
  std::string LastRequest() const { return S(Client->Requests().back()); }
  // Gives the reply the same code as the request. An "Err" answer has to be put into Replies
  // directly, because there the key and the reply's code differ.
  void Reply(const std::string& Code, const std::string& Body) {
    Replies[Code] =
        TTxnReply{AnsiString(std::string_view(Code)), AnsiString(std::string_view(Body))};
  }

  RObjRef Record{0x0102030405060708LL, 46000.5, 0x0A0B, 0, 0x11223344};
  std::map<std::string, TTxnReply> Replies;
  std::unique_ptr<TLoopbackClientDb> Client;
};

// Compares the texts the builders return, without a reply being involved. The lock letter and
// decimal lock ID follow the serial form; a force value of 30 adds "FRC30" and 0 adds nothing.
// "Put" carries a four-byte size ahead of the stream's bytes, and an empty stream still sends that
// size as four zeros.
TEST_F(TransactionTexts, EachBuilderWritesItsCodeAndBodyByteForByte) {
  TKVIndexObject* Seven = Known(7);
  Platform::TMemoryStream Stream;
  // The length is passed explicitly because the second byte is zero: four bytes written as escapes
  // and three letters make 7.
  Stream.WriteBuffer("\x05\x00\x15\x55xyz", 7);
  Platform::TMemoryStream Empty;
  Platform::TMemoryStream ListImage;
  Tallyrack::TKVStringPtrList List;
  List.Add(u"TAlpha");
  TKVMultiUserDBObjectFile::NonObjStgListToStm(List, ListImage);

  const struct {
    const char* Form;
    AnsiString Text;
    std::string Expected;
  } Rows[] = {
      {"Bit", Client->BuildIndexTransaction(), "Bit7"},
      {"Lrt read", Client->LoadRegisterObjectTransaction(false, false), "LrtN"},
      {"Lrt lock", Client->LoadRegisterObjectTransaction(true, false), "LrtL"},
      {"Lrt bulk", Client->LoadRegisterObjectTransaction(true, true), "LrtLE"},
      {"Rot", Client->RegisterObjectTransaction(SharevaultTesting::TTestClass3::ClassRef()),
       "RotTTestClass3"},
      {"Blt", Client->BuildNewLockFileTransaction(ListImage),
       "Blt" + SharevaultTesting::LockFileImage({"TAlpha"})},
      {"Lut lock", Client->LockUnlockIndexTransaction(Seven, true, 0),
       "Lut" + Serial(7) + "L" + Id()},
      {"Lut unlock", Client->LockUnlockIndexTransaction(Seven, false, 0),
       "Lut" + Serial(7) + "N" + Id()},
      {"Lut force", Client->LockUnlockIndexTransaction(Seven, false, 30),
       "Lut" + Serial(7) + "N" + Id() + "FRC30"},
      {"Pot", Client->PopStmTransaction(Seven), "Pot" + Serial(7)},
      {"Put", Client->PutStmTransaction(Stream, Seven),
       "Put" + Serial(7) + B({7, 0, 0, 0}) + "\x05\x00\x15\x55xyz"s},
      {"Put empty", Client->PutStmTransaction(Empty, Seven), "Put" + Serial(7) + B({0, 0, 0, 0})},
      {"Dot", Client->DeleteIndexObjTransaction(Seven), "Dot" + Serial(7) + Id()},
      {"Smp", Client->SimpleRemoteAction("ForceIndexRebuild"), "SmpForceIndexRebuild"},
      {"FtB", Client->GetBlockFromServerFile("Data\\x.VDB", 0x0102030405LL, 100000),
       "FtB" + B({0xA0, 0x86, 0x01, 0x00, 0x05, 0x04, 0x03, 0x02, 0x01, 0, 0, 0}) + "^Data\\x.VDB"},
  };
  for (const auto& Row : Rows) EXPECT_EQ(S(Row.Text), Row.Expected) << Row.Form;
  // The lock character stands at offset 32 of the body, right behind the serial form.
  EXPECT_EQ(S(Rows[6].Text)[3 + 32], 'L');
  // The leading space is part of the text, as it is appended directly to a file name.
  EXPECT_EQ(S(Sharevault::cNoExistMessage()), " Does Not Exist");
}

// These methods send their text themselves, so the check is on what reached the transport. In the
// "Edb" text a '^' parts the address from the notes and is left out when the notes are empty; a
// '^' inside the notes goes out as it is.
TEST_F(TransactionTexts, QueriesAndActionsSendTheirTexts) {
  TKVIndexObject* Two = Known(2);
  const struct {
    const char* Form;
    std::function<void()> Action;
    std::string Expected;
  } Rows[] = {
      {"Lut query", [&] { Client->ReadRemoteLock(Two, true); }, "Lut" + Serial(2) + "Q" + Id()},
      {"Lut still current", [&] { Client->RemoteObjectStillCurrent(Two); },
       "Lut" + Serial(2) + "Q0"},
      {"Got", [&] { Client->TotalObjectsInDb(); }, "Got"},
      {"Eml", [&] { Client->RemoteEmailAction(); }, "Eml"},
      {"Edb", [&] { Client->RemoteEmailAllDBAction("ops@example.com", ""); }, "Edbops@example.com"},
      {"Edb notes", [&] { Client->RemoteEmailAllDBAction("ops@example.com", "a^b"); },
       "Edbops@example.com^a^b"},
      {"Lsd", [&] { Client->LogServerDetails(); }, "Lsd"},
  };
  for (const auto& Row : Rows) {
    Row.Action();
    EXPECT_EQ(LastRequest(), Row.Expected) << Row.Form;
  }
}

TEST_F(TransactionTexts, NumbersThatDoNotReadTakeTheirDefaults) {
  // "abc" is no number, so the default 0 applies and the list ends at entry 0, which makes a count
  // of 1. The reply "3" below extends it to entries 0 to 3.
  Reply("Bit", "abc");
  Client->BuildIndexRefList();
  EXPECT_EQ(Client->GetListofIndexObjects().Count(), 1);
  Reply("Bit", "3");
  Client->BuildIndexRefList();
  ASSERT_EQ(Client->GetListofIndexObjects().Count(), 4);
  EXPECT_EQ(Client->GetListofIndexObjects().At(3)->index(), 3);
  // The request carries 0 although the list now ends at 3, because its text was built before the
  // reply was applied.
  EXPECT_EQ(LastRequest(), "Bit0");

  Reply("Got", "x");
  EXPECT_EQ(Client->TotalObjectsInDb(), 0);
  Reply("Got", "17");
  EXPECT_EQ(Client->TotalObjectsInDb(), 17);
}

TEST_F(TransactionTexts, RepliesThatDoNotFitTheirBytesRaise) {
  TKVIndexObject* Seven = Known(7);
  Platform::TMemoryStream Strm;
  Strm.WriteBuffer("keep", 4);
  // Only 20 of the form's 32 bytes arrive. The number in the first four is still readable, which
  // is why the message can name DataIdx 7.
  Reply("Pot", Serial(7).substr(0, 20));
  EXPECT_EQ(MessageOf([&] { Client->PopStream(Strm, Seven, false); }),
            "Transaction Failed::ExtractSerialData DataIdx:7 Index:7 Size:20");
  // The failed read has emptied the stream: the earlier "keep" is gone.
  EXPECT_EQ(Strm.Size(), 0);

  // The size field announces nine bytes while eight follow it.
  Reply("Pot", Serial(7) + B({9, 0, 0, 0}) + "12345678");
  EXPECT_EQ(MessageOf([&] { Client->PopStream(Strm, Seven, false); }),
            "Transaction Failed::Txn Size Error");

  // This form has its full 32 bytes but belongs to object 8, while object 7 was asked for.
  Reply("Pot", Serial(8));
  EXPECT_EQ(MessageOf([&] { Client->PopStream(Strm, Seven, false); }),
            "Transaction Failed::ExtractSerialData DataIdx:8 Index:7 Size:32");
}

TEST_F(TransactionTexts, APotReplyOfTheSerialFormAloneWritesNothing) {
  TKVIndexObject* Seven = Known(7);
  Platform::TMemoryStream Strm;
  Strm.WriteBuffer("keep", 4);
  // The reply ends right behind the serial form, without a size field. That counts as a valid
  // answer with no data and not as a size error, so the old bytes stay in the stream's memory.
  Reply("Pot", Serial(7));
  Client->PopStream(Strm, Seven, false);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Strm.Memory()), 4), "keep");

  // Here a size field of 3 and three bytes follow the form. They replace the four old bytes
  // entirely, so the stream's size is 3 and no 'p' is left at its end.
  Reply("Pot", Serial(7) + B({3, 0, 0, 0}) + "abc");
  Client->PopStream(Strm, Seven, false);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Strm.Memory()),
                        static_cast<std::size_t>(Strm.Size())),
            "abc");
}

// For "Blt", "Sit" and "Dot" a body text where none is expected is the server's reason for
// refusing. Each method raises it behind a prefix of its own, so the message tells which operation
// failed.
TEST_F(TransactionTexts, RefusalsOfTheServerRaiseWithTheirPrefixes) {
  Reply("Blt", "busy");
  std::unique_ptr<Platform::TStream> Token;
  EXPECT_EQ(MessageOf([&] { Client->BuildNewLockFile(Token); }), "BuildNewLockFile::busy");
  EXPECT_FALSE(Client->IsLocked());
  // The image sent is that of an empty register list, as this client has neither loaded nor
  // registered a class so far.
  EXPECT_EQ(LastRequest(), "Blt" + SharevaultTesting::LockFileImage({}));

  Reply("Lrt", SharevaultTesting::LockFileImage({"TAlpha"}));
  // A list with one class gives the client the lock before the index file is written.
  ASSERT_TRUE(Client->LoadRegisterList(Token, true));
  Reply("Sit", "no");
  EXPECT_EQ(MessageOf([&] { Client->WriteIndexFile(); }), "WriteIndexFile::no");

  TKVIndexObject* Seven = Known(7);
  Reply("Dot", "gone");
  EXPECT_EQ(MessageOf([&] { Client->RemoteDeleteObject(Seven); }),
            "DeleteObject Error::Delete Transaction Error::gone");
  // This refusal takes another path: the reply's code is not the one sent, so dispatching already
  // fails and names both codes as "Dot<>Err". The "gone" reply above had the right code and was
  // turned down by the delete itself.
  Replies["Dot"] = TTxnReply{"Err", "Error: Txn=Dot::Unable to delete 7"};
  EXPECT_EQ(MessageOf([&] { Client->RemoteDeleteObject(Seven); }),
            "DeleteObject Error::DispatchTransaction::Dot<>Err Result=Error: Txn=Dot::Unable to "
            "delete 7");
}

TEST_F(TransactionTexts, TheRegisterListReplyDecidesTheLock) {
  std::unique_ptr<Platform::TStream> Token;
  // A list with entries means that the server granted the lock. The empty list further down means
  // that it did not, and the call then returns false without raising.
  Reply("Lrt", SharevaultTesting::LockFileImage({"TRemDbControlObj", "TTestClass1"}));
  EXPECT_TRUE(Client->LoadRegisterList(Token, true));
  EXPECT_TRUE(Client->IsLocked());
  // The server holds the lock: a memory stream stands for it here.
  ASSERT_NE(dynamic_cast<Platform::TMemoryStream*>(Token.get()), nullptr);
  EXPECT_EQ(Client->RegisterList()->Count(), 2);
  EXPECT_EQ(LastRequest(), "LrtL");

  // The token of the first call is dropped so that the null check below speaks for the second call
  // alone.
  Token.reset();
  Reply("Lrt", SharevaultTesting::LockFileImage({}));
  EXPECT_FALSE(Client->LoadRegisterList(Token, true));
  EXPECT_FALSE(Client->IsLocked());
  EXPECT_EQ(Token, nullptr);

  // The first two bytes, low byte first, are 0x2C69 = 11369, where a register list starts with
  // 0x2B69 = 11113. The zero count and the end marker 0x2B6A are as they should be, so only the
  // start marker is at fault.
  Reply("Lrt", B({0x69, 0x2C, 0, 0, 0, 0, 0x6A, 0x2B}));
  EXPECT_EQ(MessageOf([&] { Client->LoadRegisterList(Token, false); }),
            "Mis Constructed ansistring Start Reg No= 11369");
}

TEST_F(TransactionTexts, TheRotReplyGivesTheClassItsServerIndex) {
  Reply("Rot",
        SharevaultTesting::LockFileImage({"TRemDbControlObj", "TTestClass0", "TTestClass4"}));
  // This list lacks TTestClass4, so the index 2 can only come from the "Rot" reply, where the
  // class stands third, counted from 0.
  Reply("Lrt", SharevaultTesting::LockFileImage({"TRemDbControlObj"}));
  SharevaultTesting::TTestClass4 Object(nullptr, nullptr);
  EXPECT_EQ(Client->RegisterObject(&Object), 2);
  EXPECT_EQ(LastRequest(), "RotTTestClass4");
  // The server's list lacks the class: it cannot be written.
  SharevaultTesting::TTestClass5 Other(nullptr, nullptr);
  EXPECT_EQ(MessageOf([&] { Client->RegisterObject(&Other); }),
            "RegisterObject Failed::TTestClass5");
}

TEST_F(TransactionTexts, LockRepliesAreJudgedByTheLockIdTheyCarry) {
  TKVIndexObject* Seven = Known(7);
  RObjRef Locked = Record;
  // One reply serves both calls below. Its record says that this process holds the lock, which is
  // success for a lock request and failure for an unlock. The 99 in the form's closing lock ID
  // field shows that this field does not decide.
  Locked.LockID = Client->ProcessLockID();
  const Sharevault::TRObjRefBytes Bytes = Sharevault::EncodeRObjRef(Locked);
  Reply("Lut", LE32(7) + std::string(Bytes.begin(), Bytes.end()) + LE32(99) + B({0, 0, 0, 0}));
  EXPECT_TRUE(Client->LockUnlockIndex(Seven, true, 0));
  EXPECT_FALSE(Client->LockUnlockIndex(Seven, false, 0));

  // Ten bytes cannot hold the form. Finding the prefix at position 0 ties down only the start of
  // the message and leaves the rest open.
  Reply("Lut", Serial(7).substr(0, 10));
  EXPECT_EQ(MessageOf([&] {
              Client->LockUnlockIndex(Seven, true, 0);
            }).rfind("Remote LockUnlockIndex::", 0),
            0u);

  // The same letter answers two questions: who holds the lock, and whether the object is still
  // current. The order of the rows matters, since "N" and "V" after "O" show that the mark for a
  // lock held by another is cleared again.
  const struct {
    std::string Reply;
    bool Self, Other;
  } Queries[] = {{"L", true, false}, {"O", false, true}, {"N", false, false}, {"V", false, false}};
  for (const auto& Q : Queries) {
    Reply("Lut", Q.Reply);
    EXPECT_EQ(Client->ReadRemoteLock(Seven, true), Q.Self) << Q.Reply;
    EXPECT_EQ(Seven->IsLockedByOther(), Q.Other) << Q.Reply;
    EXPECT_EQ(Client->RemoteObjectStillCurrent(Seven), Q.Reply == "V") << Q.Reply;
  }
}

// An empty body under the request's own code is success, and a body of even one letter is a
// refusal. An "Err" reply makes these methods return false, where the delete above raises.
TEST_F(TransactionTexts, EmailActionsSucceedOnlyOnAnEmptyReply) {
  EXPECT_TRUE(Client->RemoteEmailAction());
  Reply("Eml", "x");
  EXPECT_FALSE(Client->RemoteEmailAction());
  Replies["Eml"] = TTxnReply{"Err", "Error: Txn=Eml::No Job Started"};
  EXPECT_FALSE(Client->RemoteEmailAction());
  EXPECT_TRUE(Client->RemoteEmailAllDBAction("a@b", ""));
  Reply("Edb", "refused");
  EXPECT_FALSE(Client->RemoteEmailAllDBAction("a@b", ""));
}

TEST_F(TransactionTexts, LogLinesGoToTheServerAndTheirFailuresAreIgnored) {
  Client->SetRemoteLog(true);
  Client->LogAMessage("hello");
  // The text is the action's name, a '^', then ">>" ahead of the logged line.
  EXPECT_EQ(LastRequest(), "SmpRemoteDbLog^>>hello");
  // From here on the server refuses log lines. The call must still return normally, and "second"
  // must be in the local file read below.
  Replies["Smp"] = TTxnReply{"Err", "Error: Txn=Smp::down"};
  Client->LogAMessage("second");
  Client->SetRemoteLog(false);
  // Earlier log requests are removed so that the count below covers LogServerDetails alone.
  Client->ClearRequests();
  Reply("Lsd", "failed");
  Client->LogServerDetails();
  // The failure line stays local: only the "Lsd" itself went out.
  EXPECT_EQ(Client->Requests().size(), 1u);
  // The client is still alive here, so its lines must have reached the file without waiting for
  // its destruction.
  const std::string Log = PlatformTesting::ReadFileBytes(Dir.File("client.log"));
  EXPECT_NE(Log.find("::hello"), std::string::npos);
  EXPECT_NE(Log.find("::second"), std::string::npos);
  EXPECT_NE(Log.find("Failed cLogServerDetails"), std::string::npos);
}

TEST_F(TransactionTexts, AServerNumberTheListAlreadyHoldsIsRefused) {
  Known(4);  // entries 0..4
  Sharevault::TKVMultiUserDbBaseObj Object(nullptr, nullptr);
  Client->AllocateNewIndex(&Object);
  ASSERT_TRUE(Object.IndexObj()->BlankIndx());
  // The list has five entries, 0 to 4, so 3 is taken and cannot become a new object's number. The
  // message ends in 35 because the number 3 and the count 5 stand side by side without a
  // separator.
  Reply("Put", Serial(3));
  EXPECT_EQ(MessageOf([&] { Client->PreAllocateIndex(Object.IndexObj()); }),
            "PreAllocateIndex :: RtnIdx<FObjRefIndexList::35");
  EXPECT_EQ(Client->GetListofIndexObjects().Count(), 5);
  // A blank object's form carries number 0 and an empty stream is four zero bytes.
  EXPECT_EQ(LastRequest().substr(3, 4), B({0, 0, 0, 0}));
  // Code, serial form and size field: 3 + 32 + 4 = 39 bytes.
  EXPECT_EQ(LastRequest().size(), 3u + 32u + 4u);

  Sharevault::TKVMultiUserDbBaseObj Saved(nullptr, nullptr);
  Client->AllocateNewIndex(&Saved);
  Platform::TMemoryStream Strm;
  Strm.WriteBuffer("abc", 3);
  // PutStream meets the same refusal but returns false and logs the reason, where PreAllocateIndex
  // raises it.
  EXPECT_FALSE(Client->PutStream(Strm, Saved.IndexObj(), true));
  EXPECT_NE(PlatformTesting::ReadFileBytes(Dir.File("client.log"))
                .find("PutStream::RtnIdx<FObjRefIndexList::35"),
            std::string::npos);
  // Number 7 lies beyond the five entries and is accepted. Entries 5 and 6 are filled with index
  // objects bearing their own numbers, and entry 7 is the saved object's own index object.
  Reply("Put", Serial(7));
  EXPECT_TRUE(Client->PutStream(Strm, Saved.IndexObj(), true));
  ASSERT_EQ(Client->GetListofIndexObjects().Count(), 8);
  EXPECT_EQ(Client->GetListofIndexObjects().At(7), Saved.IndexObj());
  EXPECT_EQ(Client->GetListofIndexObjects().At(5)->index(), 5);
}

TEST_F(TransactionTexts, AServerNumberFarPastTheListFailsTheRequestAndLeavesTheClientUsable) {
  Known(4);  // entries 0..4
  // The limit moves with the list: this is the highest number held, 4, plus the reach, plus one.
  const std::string Past = std::to_string(4 + TKVMultiUserDBObjectFile::ServerNumberReach + 1);
  for (const std::string& Number : {std::string("2000000000"), Past}) {
    Reply("Bit", Number);
    EXPECT_EQ(MessageOf([&] { Client->BuildIndexRefList(); }),
              "LoadIndexList::Server Number Out Of Reach::" + Number + "::5");
    // The count must still be 5, so the number is refused before the list grows for it.
    EXPECT_EQ(Client->GetListofIndexObjects().Count(), 5) << Number;
  }
  // A number within reach works straight after the two failures and extends the list to entries 0
  // to 9.
  Reply("Bit", "9");
  Client->BuildIndexRefList();
  EXPECT_EQ(Client->GetListofIndexObjects().Count(), 10);

  // A new object's number: the save fails, its index object stays blank for the next one.
  Sharevault::TKVMultiUserDbBaseObj Saved(nullptr, nullptr);
  Client->AllocateNewIndex(&Saved);
  Platform::TMemoryStream Strm;
  Strm.WriteBuffer("abc", 3);
  // 2000000000 still fits a signed 32-bit number, so the distance is the ground for refusal and
  // not a negative value.
  Reply("Put", Serial(2000000000u));
  EXPECT_FALSE(Client->PutStream(Strm, Saved.IndexObj(), true));
  EXPECT_NE(PlatformTesting::ReadFileBytes(Dir.File("client.log"))
                .find("PutStream::Server Number Out Of Reach::2000000000::10"),
            std::string::npos);
  EXPECT_EQ(Client->GetListofIndexObjects().Count(), 10);
  EXPECT_TRUE(Saved.IndexObj()->BlankIndx());
  EXPECT_EQ(Saved.IndexObj()->index(), 0);

  // The "Put" reply is still the far number, so preallocation meets the same limit but reports it
  // by raising.
  Sharevault::TKVMultiUserDbBaseObj Allocated(nullptr, nullptr);
  Client->AllocateNewIndex(&Allocated);
  EXPECT_EQ(MessageOf([&] { Client->PreAllocateIndex(Allocated.IndexObj()); }),
            "PreAllocateIndex :: Server Number Out Of Reach::2000000000::10");

  // The index object whose save failed is used again. With ten entries present, 12 makes the count
  // 13, and the object takes the last place.
  Reply("Put", Serial(12));
  EXPECT_TRUE(Client->PutStream(Strm, Saved.IndexObj(), true));
  ASSERT_EQ(Client->GetListofIndexObjects().Count(), 13);
  EXPECT_EQ(Client->GetListofIndexObjects().At(12), Saved.IndexObj());
}

}  // namespace
