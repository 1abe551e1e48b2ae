// The engine's e-mail services with the real sender program and a mail server on loopback:
// a database's files mailed as a packaged job, the set-up checks, one sender at a time, the
// field key handed over through the environment, attachments confined to the BackUp folder,
// and a job that cannot be sent put back without its password reaching any log.

#include <string>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"
#include "Platform/SpawnedProcess.h"
#include "PlatformTesting/ProgramUnderTest.h"
#include "Postwick/SendJobs.h"
#include "Postwick/SmtpSinkTesting.h"
#include "Sharevault/EmailJobRecords.h"
#include "Sharevault/EngineConfig.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace PostwickTesting {
namespace {

using Bytewell::AnsiString;
using Sharevault::TDbEmailDetailObj;
using Sharevault::TKVMultiUserDBObjectFile;
using SharevaultTesting::MessageOf;
using SharevaultTesting::S;

std::string Folder(const std::string& File) { return File.substr(0, File.rfind('/')); }

int Count(const std::string& Text, const std::string& Part) {
  int N = 0;
  for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1)) ++N;
  return N;
}

class EmailSenderTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    UseProgramFolder(Folder(POSTWICK_PROGRAM));
    Db = OpenDb(Sharevault::DbCreate);
  }
  void TearDown() override {
    Db.reset();
    Platform::WaitForDroppedChildren();
    Platform::SetProgramPath(Platform::UnicodeString());
    Sharevault::EngineConfig().EmailFieldKey = Sharevault::DefaultEmailFieldKey;
    SharevaultTest::TearDown();
  }
  // The engine looks for the sender in this folder.
  static void UseProgramFolder(const std::string& Path) {
    Platform::SetProgramPath(Platform::Utf8ToUnicode(Path + "/application"));
  }
  TDbEmailDetailObj* MakeSetUp(const std::string& Server, const std::string& Destination) {
    TDbEmailDetailObj* SetUp = Db->CoreEmailObject(false);
    EXPECT_NE(SetUp, nullptr);
    SetUp->SetSMTPServerName(AnsiString(Server));
    SetUp->SetReturnAddress("me@example.org");
    SetUp->SetDestinationAddress(AnsiString(Destination));
    EXPECT_TRUE(SetUp->Commit());
    return SetUp;
  }
  void WaitUntilSenderEnded() {
    for (int Round = 0; Round < 60000 && Db->EmailProcessStillActive(); ++Round) {
    }
    EXPECT_FALSE(Db->EmailProcessStillActive());
  }
  std::string LogText() const { return PlatformTesting::ReadFileBytes(Base() + ".log"); }
  // Runs the sender on the database as the engine does: its exit code and what it said.
  struct TSenderRun {
    int Code;
    std::string Out;
    std::string Err;
  };
  TSenderRun RunSender() const {
    PlatformTesting::TProgramUnderTest Sender({POSTWICK_PROGRAM, Base() + ".VDB"});
    TSenderRun Run{-1, Sender.ReadAllOutput(SenderWaitMs), Sender.ReadAllErrors(SenderWaitMs)};
    Run.Code = Sender.Wait(SenderWaitMs);
    return Run;
  }
  // Generous: a sanitizer build on a loaded machine.
  static constexpr int SenderWaitMs = 120000;

  std::unique_ptr<TKVMultiUserDBObjectFile> Db;
};

TEST_F(EmailSenderTest, EmailAllDbFilesDeliversThePackagedDatabaseWithItsBackupCopies) {
  TSmtpSink Sink;
  MakeSetUp(Sink.Server(), "");
  Db->EmailAllDbFiles("owner@example.org", "The notes");
  ASSERT_TRUE(Sink.WaitForMails(1));
  WaitUntilSenderEnded();
  const TReceivedMail Mail = Sink.Mails()[0];
  EXPECT_EQ(Mail.From, "<me@example.org>");
  EXPECT_EQ(Mail.Recipients, std::vector<std::string>{"<owner@example.org>"});
  EXPECT_NE(Mail.Data.find("Subject: Packaged DB::" + S(Db->FileName()) + "\r\n"),
            std::string::npos);
  EXPECT_NE(Mail.Data.find("The notes"), std::string::npos);
  // One attachment per backup copy, each from the BackUp folder.
  const std::vector<AnsiString>& Copies = Db->PackAllBackupFiles();
  EXPECT_GE(Copies.size(), 2u);
  EXPECT_EQ(Count(Mail.Data, "Content-Disposition: attachment"), static_cast<int>(Copies.size()));
  EXPECT_NE(Mail.Data.find("filename=\"BU-DB_db.VDB\""), std::string::npos);
  EXPECT_EQ(Db->CoreEmailObject(true)->PendingJobCount(), 0);
  EXPECT_NE(LogText().find("Postwick::Sent \"Packaged DB::"), std::string::npos);
  EXPECT_EQ(Sink.Mails().size(), 1u);
}

TEST_F(EmailSenderTest, SetUpProblemsAreReportedBeforeAnythingIsQueued) {
  {
    SCOPED_TRACE("no sender program");
    UseProgramFolder(Dir.Path());
    MakeSetUp("127.0.0.1:25", "owner@example.org");
    EXPECT_EQ(MessageOf([&] { Db->EmailAllDbFiles("", ""); }),
              "EmailAllDbFiles::Executeable " + Dir.File("Postwick") + " Does Not Exist");
    EXPECT_EQ(S(Db->PostwickSendExe()), "");
    EXPECT_EQ(Db->CoreEmailObject(true)->PendingJobCount(), 0);
  }
  UseProgramFolder(Folder(POSTWICK_PROGRAM));
  EXPECT_EQ(S(Db->PostwickSendExe()), POSTWICK_PROGRAM);
  {
    SCOPED_TRACE("server and return address but no destination");
    MakeSetUp("127.0.0.1:25", "");
    EXPECT_EQ(MessageOf([&] { Db->EmailStartJob(); }), "EmailStartJob:: No Jobs Pending");
    EXPECT_EQ(MessageOf([&] { Db->EmailAllDbFiles("", ""); }),
              "EmailAllDbFiles::Incomplete Email Information");
    EXPECT_EQ(Db->CoreEmailObject(true)->PendingJobCount(), 0);
    EXPECT_FALSE(Db->EmailProcessStillActive());
  }
}

// While the sender runs (held at the server's greeting), a second start starts nothing.
TEST_F(EmailSenderTest, ASecondStartWhileTheSenderRunsStartsNothing) {
  TSmtpSink Sink;
  Sink.Hold();
  TDbEmailDetailObj* SetUp = MakeSetUp(Sink.Server(), "owner@example.org");
  for (const char* Title : {"one", "two"}) {
    std::unique_ptr<TDbEmailDetailObj> Job = SetUp->NewEmailJob();
    Job->SetTitle(Title);
    SetUp->AddEmailJob(std::move(Job));
  }
  EXPECT_TRUE(Db->EmailStartJob());
  ASSERT_TRUE(Sink.WaitForConnections(1));
  EXPECT_TRUE(Db->EmailStartJob());
  Sink.Release();
  ASSERT_TRUE(Sink.WaitForMails(2));
  WaitUntilSenderEnded();
  EXPECT_EQ(Count(LogText(), "StartEmailProcess::"), 1);
}

// A field key of the installation's own reaches the sender (through its environment, not its
// command line): it reads the set-up the engine scrambled with it.
TEST_F(EmailSenderTest, AFieldKeyOfItsOwnReachesTheSender) {
  Sharevault::EngineConfig().EmailFieldKey = "An installation's own key";
  TSmtpSink Sink;
  MakeSetUp(Sink.Server(), "owner@example.org");
  Db->EmailAllDbFiles("", "");
  ASSERT_TRUE(Sink.WaitForMails(1));
  WaitUntilSenderEnded();
  EXPECT_EQ(Sink.Mails()[0].From, "<me@example.org>");
  EXPECT_EQ(Sink.Mails()[0].Recipients, std::vector<std::string>{"<owner@example.org>"});
  EXPECT_EQ(LogText().find("An installation's own key"), std::string::npos);
}

// A run says what it did: a database without an e-mail set-up or without pending jobs is not
// left to a silent exit code of 0.
TEST_F(EmailSenderTest, TheSenderSaysWhatItSentOrThatThereWasNothing) {
  const std::string Name = Base() + ".VDB";
  TSenderRun Run = RunSender();
  EXPECT_EQ(Run.Code, Postwick::SentEverything);
  EXPECT_EQ(Run.Out, "Postwick: " + Name + " has no e-mail set-up: no jobs to send\n");
  TSmtpSink Sink;
  TDbEmailDetailObj* SetUp = MakeSetUp(Sink.Server(), "owner@example.org");
  Run = RunSender();
  EXPECT_EQ(Run.Code, Postwick::SentEverything);
  EXPECT_EQ(Run.Out, "Postwick: " + Name + " has no pending e-mail jobs\n");
  for (const char* Title : {"first", "second"}) {
    std::unique_ptr<TDbEmailDetailObj> Job = SetUp->NewEmailJob();
    Job->SetTitle(Title);
    SetUp->AddEmailJob(std::move(Job));
  }
  Run = RunSender();
  EXPECT_EQ(Run.Code, Postwick::SentEverything);
  EXPECT_EQ(Run.Out, "Postwick: 2 job(s) of " + Name + " sent\n");
  EXPECT_EQ(Run.Err, "");
  EXPECT_EQ(Sink.Mails().size(), 2u);
}

// Attachments only from the BackUp folder; a job that cannot be sent goes back on the chain,
// the run ends non-zero, and the account's password is in no log.
TEST_F(EmailSenderTest, TheSenderConfinesAttachmentsAndPutsAFailedJobBack) {
  TSmtpSink Sink(true);
  TDbEmailDetailObj* SetUp = MakeSetUp(Sink.Server(), "owner@example.org");
  ASSERT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.File("BackUp"))));
  PlatformTesting::WriteFileBytes(Dir.File("BackUp/BU-DB_db.VDB"), "backed up");
  PlatformTesting::WriteFileBytes(Dir.File("secret.txt"), "not for mailing");
  ASSERT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.File("BackUp/sub"))));
  {
    std::unique_ptr<TDbEmailDetailObj> Job = SetUp->NewEmailJob();
    Job->SetTitle("files");
    Job->AddFile(AnsiString(Dir.File("BackUp/BU-DB_db.VDB")));
    Job->AddFile(AnsiString(Dir.File("secret.txt")));
    Job->AddFile(AnsiString(Dir.File("BackUp/sub/../../secret.txt")));
    SetUp->AddEmailJob(std::move(Job));
  }
  EXPECT_EQ(RunSender().Code, Postwick::SentEverything);
  ASSERT_EQ(Sink.Mails().size(), 1u);
  const std::string Data = Sink.Mails()[0].Data;
  EXPECT_EQ(Count(Data, "Content-Disposition: attachment"), 1);
  EXPECT_NE(Data.find("filename=\"BU-DB_db.VDB\""), std::string::npos);
  EXPECT_EQ(Count(LogText(), "Postwick::Attachment left out"), 2);

  const std::string Password = "Pa55-word-of-the-account";
  SetUp = Db->CoreEmailObject(true);
  SetUp->SetLogOnAddress("me@example.org");
  SetUp->SetLogOnPassword(AnsiString(Password));
  ASSERT_TRUE(SetUp->Commit());
  {
    std::unique_ptr<TDbEmailDetailObj> Job = SetUp->NewEmailJob();
    Job->SetTitle("with an account");
    SetUp->AddEmailJob(std::move(Job));
  }
  const TSenderRun Failed = RunSender();
  EXPECT_EQ(Failed.Code, Postwick::SendFailed);
  EXPECT_EQ(Failed.Err.rfind("Postwick: sending \"with an account\" failed (0 sent before it; "
                             "it waits for the next run): ",
                             0),
            0u)
      << Failed.Err;
  EXPECT_EQ(Failed.Err.find(Password), std::string::npos);
  EXPECT_EQ(Sink.Mails().size(), 1u);
  SetUp = Db->CoreEmailObject(true);
  ASSERT_EQ(SetUp->PendingJobCount(), 1);
  EXPECT_EQ(S(SetUp->NextJob()->Title()), "with an account");
  EXPECT_EQ(S(SetUp->NextJob()->LogOnPassword()), Password);
  EXPECT_NE(LogText().find("Postwick::Sending \"with an account\" failed::"), std::string::npos);
  EXPECT_EQ(LogText().find(Password), std::string::npos);
}

}  // namespace
}  // namespace PostwickTesting
