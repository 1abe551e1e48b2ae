// The executor's handlers of commands, server file blocks and e-mail: who may switch the
// encryption flag or rebuild the indexes, blocks confined to the database folder, and e-mail
// requests that go only to listed addresses and answer fixed texts.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Keepsake/ClassRegister.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/EmailJobRecords.h"
#include "Sharevault/EngineClasses.h"
#include "Sharevault/SharevaultTestSupport.h"
#include "Wirepact/RemoteDb.h"
#include "Wirepact/ServedDbTestSupport.h"

namespace {

using Wirepact::AnsiString;
using Wirepact::TTransactionData;
using Wirepact::TTransactionTypes;

struct TAnswer {
  std::string Code;
  std::string Body;
};

class RemoteDbActions : public WirepactTesting::ServedDbTest {
 protected:
  void SetUp() override {
    ServedDbTest::SetUp();
    PlatformTesting::WriteFileBytes(Dir.File("x.bin"), "0123456789");
    PlatformTesting::WriteFileBytes(Outside.File("rights.vsa"),
                                    "[DATABASES]\nSERVED=\n[EMAIL]\nOwner@Example.org=\n");
    // No sender lies beside this "program".
    Platform::SetProgramPath(Platform::Utf8ToUnicode(Outside.File("host")));
    OpenDb();
    Db.SetAccessRightsFile(Platform::Utf8ToUnicode(Outside.File("rights.vsa")));
    SessionA = std::make_unique<Sharevault::TKVSessionObj>(nullptr, nullptr);
    SessionB = std::make_unique<Sharevault::TKVSessionObj>(nullptr, nullptr);
    A = SessionA.get();
    B = SessionB.get();
    Db.NewSessionNoLocks(A);
    Db.NewSessionNoLocks(B);
  }
  void TearDown() override {
    Db.EndSession(A);
    Db.EndSession(B);
    Platform::SetProgramPath(Platform::UnicodeString());
    ServedDbTest::TearDown();
  }

  // Runs the handler of Kind for Caller's request Body: the reply's code and body, or the
  // failure that reaches the host as "raised:" + its text.
  TAnswer Run(TTransactionTypes Kind, const char* Code, const std::string& Body,
              Platform::TObject* Caller) {
    const auto Txn = TTransactionData::Create(static_cast<int>(Body.size()), Kind, Code, Caller);
    Txn->TrnData = AnsiString(std::string_view(Body));
    try {
      Db.HandlerFor(Kind)(Db, *Txn);
    } catch (const Platform::Exception& E) {
      return {"raised", E.Message()};
    }
    EXPECT_TRUE(Txn->Answered());
    return {Txn->Key().ToStdString(), Txn->ResponseData.ToStdString()};
  }
  TAnswer Smp(const std::string& Command, Platform::TObject* Caller) {
    return Run(TTransactionTypes::SmpAct, "Smp", Command, Caller);
  }

  PlatformTesting::TTempDir Outside;
  // Made once the data version is set.
  std::unique_ptr<Sharevault::TKVSessionObj> SessionA;
  std::unique_ptr<Sharevault::TKVSessionObj> SessionB;
  Platform::TObject* A = nullptr;
  Platform::TObject* B = nullptr;
};

// Only the session running the bulk update may set the encryption flag; everyone else is
// refused and the data file's magic stays.
TEST_F(RemoteDbActions, OnlyTheBulkUpdatesHolderSetsTheEncryptionFlag) {
  const std::string Refused =
      "SetEncrypted::Only the holder of the bulk update may switch encryption";
  EXPECT_EQ(Smp("SetEncrypted^Y", A).Body, Refused);
  ASSERT_EQ(Run(TTransactionTypes::GetRegObj, "Lrt", "LE", A).Code, "Lrt");
  ASSERT_TRUE(Db.BulkUpdateInProgress());
  EXPECT_EQ(Smp("SetEncrypted^Y", B).Body, Refused);
  EXPECT_EQ(Smp("SetEncrypted^Y", nullptr).Body, Refused);
  EXPECT_FALSE(Db.RefreshEncryptedFromMagic());
  const struct {
    const char* Command;
    bool Encrypted;
  } Cases[] = {{"SetEncrypted^Y", true},
               {"SetEncrypted^N", false},
               {"SetEncrypted^Y", true},
               {"SetEncrypted", false}};
  for (const auto& Case : Cases) {
    const TAnswer Answer = Smp(Case.Command, A);
    EXPECT_EQ(Answer.Code + Answer.Body, "Smp") << Case.Command;
    EXPECT_EQ(Db.Encrypted(), Case.Encrypted) << Case.Command;
  }
  EXPECT_EQ(Run(TTransactionTypes::PutInxFl, "Sit", "", A).Code, "Sit");
}

// The rebuild waits for the other sessions to end; the caller's own does not count.
TEST_F(RemoteDbActions, AnIndexRebuildIsRefusedWhileOtherSessionsAreOpen) {
  EXPECT_EQ(Smp("ForceIndexRebuild", A).Body, "ForceIndexRebuild::Other sessions are open");
  EXPECT_TRUE(Platform::FileExists(Platform::Utf8ToUnicode(Base() + ".VIX")));
  Db.EndSession(B);
  const TAnswer Answer = Smp("ForceIndexRebuild", A);
  EXPECT_EQ(Answer.Code + Answer.Body, "Smp");
  EXPECT_TRUE(Platform::FileExists(Platform::Utf8ToUnicode(Base() + ".VIX")));
  EXPECT_EQ(Smp("RemoteFileSize", A).Body, "No Code For Action::RemoteFileSize");
  EXPECT_EQ(Smp("RemoteFileSize^x.bin", A).Body, "10");
}

TEST_F(RemoteDbActions, FileBlocksAreAnsweredOrRefusedWithAnErrorReply) {
  using SharevaultTesting::BlockRequest;
  const TAnswer Tail =
      Run(TTransactionTypes::RdFileTrfBlk, "FtB", BlockRequest(100000, 0, "x.bin"), A);
  EXPECT_EQ(Tail.Code + Tail.Body, "FtB0123456789");
  const TAnswer Out = Run(TTransactionTypes::RdFileTrfBlk, "FtB",
                          BlockRequest(10, 0, Outside.File("rights.vsa")), A);
  EXPECT_EQ(Out.Code + Out.Body, "ErrError: Txn=FtB::Illegal File::" + Outside.File("rights.vsa"));
}

// A remote request to mail the database's files goes only to an address of [EMAIL]; every
// refusal and failure answers the same fixed text, and only the log here says why.
TEST_F(RemoteDbActions, EmailRequestsGoOnlyToListedAddressesAndAnswerFixedTexts) {
  const std::string Unable = "ErrError: Txn=Edb:: Unable to Email Db";
  for (const std::string Request : {"evil@example.org", "evil@example.org^notes", "", "^x",
                                    "owner@example.org;evil@example.org"}) {
    const TAnswer Answer = Run(TTransactionTypes::EmailAllDbFiles, "Edb", Request, A);
    EXPECT_EQ(Answer.Code + Answer.Body, Unable) << Request;
  }
  EXPECT_NE(LogText().find("Destination not listed in [EMAIL]: <evil@example.org>"),
            std::string::npos);
  // Listed (in any letter case), but no sender lies beside the server: the path stays here.
  const TAnswer Listed =
      Run(TTransactionTypes::EmailAllDbFiles, "Edb", "owner@example.ORG^Notes", A);
  EXPECT_EQ(Listed.Code + Listed.Body, Unable);
  EXPECT_EQ(Listed.Body.find("Postwick"), std::string::npos);
  EXPECT_NE(LogText().find("ProcessEmailRemoteDb::EmailAllDbFiles::Executeable " +
                           Outside.File("Postwick") + " Does Not Exist"),
            std::string::npos);
  Sharevault::TDbEmailDetailObj* SetUp = Db.CoreEmailObject(true);
  EXPECT_TRUE(SetUp == nullptr || SetUp->PendingJobCount() == 0);

  const TAnswer Started = Run(TTransactionTypes::EmailJobStart, "Eml", "", A);
  EXPECT_EQ(Started.Code + Started.Body, "ErrError: Txn=Eml::No Job Started");
  EXPECT_NE(LogText().find("ProcessEmailFromRemoteDb::EmailStartJob::Executeable "),
            std::string::npos);
  EXPECT_EQ(Smp("EmailProcessStillActive", A).Body, "N");
}

}  // namespace
