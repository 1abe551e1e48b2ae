// The e-mail sender part: the checks before mail can be sent, and the start of the sender
// program (the test child program standing in for it) with the data file's name.

#include "Sharevault/TDbEmailSender.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Platform/ProgramPath.h"
#include "Platform/SpawnedProcess.h"
#include "PlatformTesting/SpawnTesting.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/EmailJobRecords.h"
#include "Sharevault/SharevaultTestSupport.h"

namespace Sharevault {
namespace {

using SharevaultTesting::MessageOf;
using SharevaultTesting::S;

class TDbEmailSenderTest : public SharevaultTesting::SharevaultTest {
 protected:
  void SetUp() override {
    SharevaultTest::SetUp();
    // The engine looks for the sender beside the running program.
    Platform::SetProgramPath(Platform::Utf8ToUnicode(Dir.File("application")));
  }
  void TearDown() override {
    unsetenv("KV_TEST_CHILD_EDITOR");
    Platform::WaitForDroppedChildren();
    Platform::SetProgramPath(Platform::UnicodeString());
    SharevaultTest::TearDown();
  }
  // The test child program, put where the sender is looked for.
  void InstallSender() const {
    std::filesystem::copy_file(PlatformTesting::TestChildProgram(), Sender);
  }
  const std::string Sender = Dir.File("Postwick");
};

TEST_F(TDbEmailSenderTest, SetUpErrorNamesTheMissingProgramBeforeReadingTheRecord) {
  bool Asked = false;
  const AnsiString Reason = TDbEmailSender::SetUpError(
      [&]() -> const TDbEmailDetailObj* {
        Asked = true;
        return nullptr;
      },
      "someone@example.org");
  EXPECT_EQ(S(Reason), "Executeable " + Sender + " Does Not Exist");
  EXPECT_FALSE(Asked);
  EXPECT_EQ(S(TDbEmailSender::ProgramPath()), "");
}

TEST_F(TDbEmailSenderTest, SetUpErrorNeedsAServerAReturnAddressAndADestination) {
  InstallSender();
  EXPECT_EQ(S(TDbEmailSender::ProgramPath()), Sender);
  const struct {
    const char* Server;
    const char* Return;
    const char* RecordDestination;
    const char* Destination;
    bool Complete;
  } Cases[] = {
      {"smtp", "me@example.org", "you@example.org", "", true},
      {"smtp", "me@example.org", "", "other@example.org", true},
      {"smtp", "me@example.org", "", "", false},
      {"", "me@example.org", "you@example.org", "", false},
      {"smtp", "", "you@example.org", "", false},
  };
  for (const auto& Case : Cases) {
    TDbEmailDetailObj Record(nullptr, nullptr);
    Record.SetSMTPServerName(Case.Server);
    Record.SetReturnAddress(Case.Return);
    Record.SetDestinationAddress(Case.RecordDestination);
    EXPECT_EQ(S(TDbEmailSender::SetUpError([&] { return &Record; }, Case.Destination)),
              Case.Complete ? "" : "Incomplete Email Information")
        << Case.Server << "|" << Case.Return << "|" << Case.RecordDestination << "|"
        << Case.Destination;
  }
  EXPECT_EQ(S(TDbEmailSender::SetUpError([] { return nullptr; }, "someone@example.org")),
            "Incomplete Email Information");
}

TEST_F(TDbEmailSenderTest, StartHandsTheSenderOnlyTheDataFileNameAndWatchesItEnd) {
  InstallSender();
  // Started so, the test child writes its arguments into the FIFO and ends.
  const std::string Arguments = Dir.File("arguments");
  PlatformTesting::MakeFifo(Arguments);
  setenv("KV_TEST_CHILD_EDITOR", Arguments.c_str(), 1);
  TDbEmailSender EmailSender;
  EXPECT_FALSE(EmailSender.StillActive());
  const std::string DataFile = Dir.File("with space.VDB");
  EXPECT_EQ(S(EmailSender.Start(AnsiString(DataFile))), Sender + " \"" + DataFile + "\"");
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Arguments), DataFile + std::string(1, '\0'));
  // It ends once it has written them: the watch sees that and forgets it.
  while (EmailSender.StillActive()) {
  }
  EXPECT_FALSE(EmailSender.StillActive());
}

TEST_F(TDbEmailSenderTest, AStartThatFailsRaisesWithTheCommandLine) {
  std::filesystem::create_directory(Sender);  // there, but nothing that can run
  TDbEmailSender EmailSender;
  const std::string Message = MessageOf([&] { EmailSender.Start("db.VDB"); });
  const std::string Expected =
      "StartEmailProcess::Failed to execute program.  :: " + Sender + " \"db.VDB\"::";
  EXPECT_EQ(Message.substr(0, Expected.size()), Expected) << Message;
  EXPECT_FALSE(EmailSender.StillActive());
}

}  // namespace
}  // namespace Sharevault
