// The class walk of a remote database over the loopback: the client's walker sends its state
// in "Cit", a second database object on real files steps it and answers.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sharevault/LoopbackTestSupport.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Sharevault/TClassIndexRef.h"
#include "Sharevault/TKVIndexObject.h"

namespace Sharevault {
namespace {

using SharevaultTesting::A;
using SharevaultTesting::B;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;
using SharevaultTesting::TLoopbackClientDb;
using SharevaultTesting::TLoopbackExecutor;

class TCitBase : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TCitBase, TKVMultiUserDbBaseObj)

 public:
  using TKVMultiUserDbBaseObj::TKVMultiUserDbBaseObj;
};

class TCitChild : public TCitBase {
  KV_PERSISTENT_CLASS(TCitChild, TCitBase)

 public:
  using TCitBase::TCitBase;
};

class TCitOther : public TKVMultiUserDbBaseObj {
  KV_PERSISTENT_CLASS(TCitOther, TKVMultiUserDbBaseObj)

 public:
  using TKVMultiUserDbBaseObj::TKVMultiUserDbBaseObj;
};

std::string Le32(std::uint32_t V) {
  return B({static_cast<int>(V & 0xFF), static_cast<int>(V >> 8 & 0xFF),
            static_cast<int>(V >> 16 & 0xFF), static_cast<int>(V >> 24)});
}

// A database whose objects 2 onward are stored locally with the classes given, then a server
// database object on it and a remote client through the loopback.
class RemoteClassWalk : public SharevaultTesting::LoopbackTest<SharevaultTesting::SharevaultTest> {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    Keepsake::RegPersistentClasses(
        {TCitBase::ClassRef(), TCitChild::ClassRef(), TCitOther::ClassRef()});
  }

  void Start(const std::vector<Keepsake::TPFClass>& Objects) {
    {
      auto Local = OpenDb(DbCreate);
      for (Keepsake::TPFClass Class :
           {TCitBase::ClassRef(), TCitChild::ClassRef(), TCitOther::ClassRef()}) {
        Local->BarClassFromEncryption(Class);  // registered in this order
        Reg[Class] = Local->RegisterList()->IndexOf(Platform::Utf8ToUnicode(Class->Name));
      }
      for (Keepsake::TPFClass Class : Objects) {
        TKVIndexObject* Index = SharevaultTesting::NewIndex(*Local);
        const int R = Reg[Class];
        SharevaultTesting::Save(*Local, Index, B({R & 0xFF, R >> 8, 0x8C, 0x55}));
      }
      RegisterCount = Local->RegisterList()->Count();
    }
    ConnectLoopback();
  }

  // The object numbers of Steps steps of the client's walk of AClass.
  std::vector<int> Walk(Keepsake::TPFClass AClass, bool Backwards, bool Descendants, int Steps) {
    std::vector<int> Seen;
    for (int I = 0; I < Steps; ++I) {
      TKVMultiUserDbBaseObj* Found =
          Client->NextPrevObjectByClass(AClass, Backwards, Descendants, false);
      Seen.push_back(Found != nullptr ? Found->index() : 0);
    }
    return Seen;
  }

  std::vector<std::string> RequestCodes() const {
    std::vector<std::string> Codes;
    for (const AnsiString& Request : Client->Requests()) Codes.push_back(S(Request).substr(0, 3));
    return Codes;
  }

  std::map<Keepsake::TPFClass, int> Reg;
  int RegisterCount = 0;
};

TEST_F(RemoteClassWalk, WalksBothWaysOneExchangePerStep) {
  Start({TCitBase::ClassRef(), TCitOther::ClassRef(), TCitBase::ClassRef(), TCitOther::ClassRef()});
  Client->ClearRequests();
  EXPECT_EQ(Walk(TCitBase::ClassRef(), false, false, 4), (std::vector<int>{2, 4, 0, 2}));
  // Each step one "Cit", whose answer carries the object: nothing is read with "Pot". The
  // first number past the client's list has it brought up to the server's ("Bit").
  EXPECT_EQ(RequestCodes(), (std::vector<std::string>{"Cit", "Bit", "Cit", "Cit", "Cit"}));
  EXPECT_EQ(S(Client->Requests()[0]), "Cit" + Le32(0) + "NN" + Le32(Reg[TCitBase::ClassRef()]));
  EXPECT_EQ(S(Client->Requests()[2]), "Cit" + Le32(2) + "NN" + Le32(Reg[TCitBase::ClassRef()]));

  // Backwards: the client's list is brought up to the server's count first, and the walk
  // starts above the highest object.
  Client->ClearRequests();
  EXPECT_EQ(Walk(TCitBase::ClassRef(), true, false, 4), (std::vector<int>{4, 2, 0, 4}));
  EXPECT_EQ(RequestCodes(), (std::vector<std::string>{"Bit", "Cit", "Cit", "Cit", "Bit", "Cit"}));
  EXPECT_EQ(S(Client->Requests()[1]), "Cit" + Le32(6) + "YN" + Le32(Reg[TCitBase::ClassRef()]));

  // The objects are the client's cached instances of their class.
  TKVMultiUserDbBaseObj* Found =
      Client->NextPrevObjectByClass(TCitBase::ClassRef(), false, false, true);
  ASSERT_NE(dynamic_cast<TCitBase*>(Found), nullptr);
  EXPECT_EQ(Found, Client->ReadFileObjectByIndex(2));
}

TEST_F(RemoteClassWalk, TheAnswerCarriesThePositionTheRecordAndTheStoredStream) {
  Start({TCitOther::ClassRef(), TCitBase::ClassRef()});
  const std::string Request = Le32(0) + "NN" + Le32(Reg[TCitBase::ClassRef()]);
  const std::string Answer = S(Server->RemoteNextPrevByClass(A(Request)));
  ASSERT_GE(Answer.size(), 40u);
  EXPECT_EQ(Answer.substr(0, 4), Le32(3));
  EXPECT_EQ(Answer.substr(4, 4), Le32(3));  // the serial form's object number
  EXPECT_EQ(Answer.substr(4, 32), S(Server->IndexObjByRefNo(3)->Serialized()));
  const std::uint32_t Size = SharevaultTesting::WordIn(Answer, 36);
  EXPECT_EQ(Answer.size(), 40u + Size);
  const int R = Reg[TCitBase::ClassRef()];
  EXPECT_EQ(Answer.substr(40, 4), B({R & 0xFF, R >> 8, 0x8C, 0x55}));
  // Past the last match: the position alone, 0.
  EXPECT_EQ(S(Server->RemoteNextPrevByClass(A(Le32(3) + "NN" + Le32(R)))), Le32(0));
}

TEST_F(RemoteClassWalk, AMalformedRequestIsRefusedWithBadSz) {
  Start({TCitBase::ClassRef()});
  const std::string Ref = Le32(Reg[TCitBase::ClassRef()]);
  const std::string Cases[] = {
      Le32(0) + "NN" + Ref + "x",         // 11 bytes without descendants
      Le32(0) + "NN" + Ref.substr(0, 3),  // 9 bytes
      Le32(0),                            // the position alone
      "",                                 // nothing
      Le32(0) + "NY" + Le32(3) + "YN",    // a table shorter than its count
      Le32(0) + "NY" + Le32(3) + "YNNY",  // and longer
      Le32(0) + "NY" + Le32(0xFFFFFFFF),  // a negative count
      Le32(0) + "NY" + Le32(0x7FFFFFFF) + "Y",
  };
  for (const std::string& Body : Cases) {
    EXPECT_EQ(MessageOf([&] { Server->RemoteNextPrevByClass(A(Body)); }), "Bad Sz") << Body.size();
  }
  EXPECT_EQ(MessageOf([&] { Client->DispatchTransaction(A("Cit" + Cases[0])); }),
            "DispatchTransaction::Cit<>Err Result=Error: Txn=Cit::Bad Sz");
}

TEST_F(RemoteClassWalk, APositionOutsideTheListIsKeptWithinIt) {
  Start({TCitBase::ClassRef(), TCitOther::ClassRef(), TCitBase::ClassRef()});
  const std::string Ref = Le32(Reg[TCitBase::ClassRef()]);
  const struct {
    std::uint32_t Position;
    const char* Direction;
    std::uint32_t Found;
  } Cases[] = {
      {0x7FFFFFFF, "Y", 4},  // from the end of the list: the highest match
      {0x7FFFFFFF, "N", 0},  // nothing lies beyond it
      {0x80000000, "N", 2},  // below 0: from the start
      {0xFFFFFFFF, "Y", 0},
  };
  for (const auto& Case : Cases) {
    const std::string Answer =
        S(Server->RemoteNextPrevByClass(A(Le32(Case.Position) + Case.Direction + "N" + Ref)));
    EXPECT_EQ(Answer.substr(0, 4), Le32(Case.Found)) << Case.Position << Case.Direction;
  }
}

// The server walks by the client's match table alone, whatever classes its own process knows.
TEST_F(RemoteClassWalk, WithDescendantsTheServerFindsExactlyTheMarkedClasses) {
  Start(
      {TCitBase::ClassRef(), TCitChild::ClassRef(), TCitOther::ClassRef(), TCitChild::ClassRef()});
  Client->ClearRequests();
  EXPECT_EQ(Walk(TCitBase::ClassRef(), false, true, 4), (std::vector<int>{2, 3, 5, 0}));
  std::string Table(static_cast<std::size_t>(RegisterCount), 'N');
  Table[static_cast<std::size_t>(Reg[TCitBase::ClassRef()])] = 'Y';
  Table[static_cast<std::size_t>(Reg[TCitChild::ClassRef()])] = 'Y';
  EXPECT_EQ(S(Client->Requests()[0]),
            "Cit" + Le32(0) + "NY" + Le32(static_cast<std::uint32_t>(RegisterCount)) + Table);
  EXPECT_EQ(Walk(TCitBase::ClassRef(), true, true, 4), (std::vector<int>{5, 3, 2, 0}));

  // A table that marks only the unrelated class finds only its object.
  std::string OtherOnly(static_cast<std::size_t>(RegisterCount), 'N');
  OtherOnly[static_cast<std::size_t>(Reg[TCitOther::ClassRef()])] = 'Y';
  const std::string Head = "NY" + Le32(static_cast<std::uint32_t>(RegisterCount));
  EXPECT_EQ(S(Server->RemoteNextPrevByClass(A(Le32(0) + Head + OtherOnly))).substr(0, 4), Le32(4));
  EXPECT_EQ(S(Server->RemoteNextPrevByClass(A(Le32(4) + Head + OtherOnly))), Le32(0));
}

TEST_F(RemoteClassWalk, TheClientTakesOnlyAnAnswerForItsPosition) {
  Start({TCitBase::ClassRef(), TCitOther::ClassRef(), TCitBase::ClassRef()});
  TClassIndexRef Walker(TCitBase::ClassRef(), Client.get(), false, false);
  for (const std::string& Ended : {Le32(0), Le32(0x80000000), Le32(3), std::string()}) {
    Walker.SetLastIndex(2);
    EXPECT_EQ(Walker.ExtractSerialData(A(Ended)), nullptr);
    EXPECT_EQ(Walker.LastIndex(), 0) << Ended.size();
  }
  const std::string Four = S(Server->IndexObjByRefNo(4)->Serialized()) + Le32(0);
  Walker.SetLastIndex(2);
  EXPECT_EQ(MessageOf([&] { Walker.ExtractSerialData(A(Le32(3) + Four)); }),
            "Bad Index From Remote");
  EXPECT_EQ(Walker.LastIndex(), 2);
  TKVMultiUserDbBaseObj* Found = Walker.ExtractSerialData(
      Server->RemoteNextPrevByClass(A(Le32(2) + "NN" + Le32(Reg[TCitBase::ClassRef()]))));
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(Found->index(), 4);
  EXPECT_EQ(Walker.LastIndex(), 4);
}

}  // namespace
}  // namespace Sharevault
