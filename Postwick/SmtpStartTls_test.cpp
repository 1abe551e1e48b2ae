// The sender over STARTTLS against a mail server whose certificate an authority of the test's
// own signed (made when the test runs, handed to the sender through POSTWICK_CA_FILE): the
// account logs on only once the connection is encrypted, and without that authority the
// server is not trusted and nothing is sent.

#include <string>

#include <gtest/gtest.h>

#include "Platform/SpawnedProcess.h"
#include "Postwick/SendJobs.h"
#include "Postwick/SmtpSinkTesting.h"
#include "Postwick/TestCertificatesTesting.h"
#include "Sharevault/EmailJobRecords.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace PostwickTesting {
namespace {

using Bytewell::AnsiString;
using Sharevault::TDbEmailDetailObj;
using Sharevault::TKVMultiUserDBObjectFile;
using SharevaultTesting::S;

const std::string Password = "Tls-only-pa55word";

class StartTlsTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    Certificates = MakeTestCertificates(Dir.Path());
    Db = OpenDb(Sharevault::DbCreate);
  }
  void TearDown() override {
    Db.reset();
    SharevaultTest::TearDown();
  }
  // A set-up with an account on Server and one job waiting.
  void QueueJob(const std::string& Server) {
    TDbEmailDetailObj* SetUp = Db->CoreEmailObject(false);
    ASSERT_NE(SetUp, nullptr);
    SetUp->SetSMTPServerName(AnsiString(Server));
    SetUp->SetReturnAddress("me@example.org");
    SetUp->SetDestinationAddress("owner@example.org");
    SetUp->SetLogOnAddress("me@example.org");
    SetUp->SetLogOnPassword(AnsiString(Password));
    ASSERT_TRUE(SetUp->Commit());
    std::unique_ptr<TDbEmailDetailObj> Job = SetUp->NewEmailJob();
    Job->SetTitle("over TLS");
    SetUp->AddEmailJob(std::move(Job));
  }
  // Runs the sender on the database, trusting Authority (none: the system's), and gives its
  // exit code.
  int RunSender(const std::string& Authority) const {
    Platform::TSpawnOptions Options;
    if (!Authority.empty()) Options.ExtraEnvironment.push_back("POSTWICK_CA_FILE=" + Authority);
    int Error = 0;
    auto Sender = Platform::TSpawnedProcess::Start(
        {Platform::Utf8ToUnicode(POSTWICK_PROGRAM), Platform::Utf8ToUnicode(Base() + ".VDB")},
        Options, Error);
    if (!Sender) return -1;
    int Code = -1;
    Sender->WaitFor(-1, Error);
    Sender->ReadExitCode(Code, Error);
    return Code;
  }
  std::string LogText() const { return PlatformTesting::ReadFileBytes(Base() + ".log"); }

  TTestCertificates Certificates;
  std::unique_ptr<TKVMultiUserDBObjectFile> Db;
};

TEST_F(StartTlsTest, TheJobGoesOverStartTlsAndTheAccountLogsOnOnlyThen) {
  const TSinkTls Tls{Certificates.CertificateFile, Certificates.KeyFile};
  TSmtpSink Sink(true, &Tls);
  QueueJob(Sink.Server());
  EXPECT_EQ(RunSender(Certificates.AuthorityFile), Postwick::SentEverything) << LogText();
  ASSERT_EQ(Sink.Mails().size(), 1u);
  const TReceivedMail Mail = Sink.Mails()[0];
  EXPECT_TRUE(Mail.OverTls);
  EXPECT_FALSE(Mail.AuthLine.empty());
  EXPECT_TRUE(Mail.AuthOverTls);
  EXPECT_NE(Mail.Data.find("Subject: over TLS\r\n"), std::string::npos);
  EXPECT_EQ(Db->CoreEmailObject(true)->PendingJobCount(), 0);
  EXPECT_EQ(LogText().find(Password), std::string::npos);
}

// Signed by an authority the sender was not told of, the server's certificate is refused: the
// job stays on the chain and no password has left.
TEST_F(StartTlsTest, AServerNoTrustedAuthoritySignedGetsNothing) {
  const TSinkTls Tls{Certificates.CertificateFile, Certificates.KeyFile};
  TSmtpSink Sink(true, &Tls);
  QueueJob(Sink.Server());
  EXPECT_EQ(RunSender(""), Postwick::SendFailed);
  EXPECT_TRUE(Sink.Mails().empty());
  ASSERT_EQ(Db->CoreEmailObject(true)->PendingJobCount(), 1);
  EXPECT_EQ(S(Db->CoreEmailObject(true)->NextJob()->Title()), "over TLS");
  EXPECT_NE(LogText().find("Postwick::Sending \"over TLS\" failed::"), std::string::npos);
  EXPECT_EQ(LogText().find(Password), std::string::npos);
}

}  // namespace
}  // namespace PostwickTesting
