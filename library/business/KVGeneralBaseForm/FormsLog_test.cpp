/*
 * Checks the log's exact bytes in a temporary folder under a fixed clock. The log's state outlives
 * a test, so each test ends by resetting it and giving the real clock back.
 */
#include "KVGeneralBaseForm/FormsLog.h"

#include <gtest/gtest.h>

#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/FileServices.h"
#include "PlatformTesting/TempDir.h"

namespace KVGeneralBaseForm {
namespace {

class FormsLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 5 March 2024, 14:03:09, a Tuesday; the expected headers spell out this moment.
    Platform::SetClock(
        [] { return Platform::EncodeDate(2024, 3, 5) + Platform::EncodeTime(14, 3, 9, 0); });
  }
  void TearDown() override {
    ResetFormsLog();
    Platform::SetClock(nullptr);
  }
  std::string Log() const { return PlatformTesting::ReadFileBytes(Name); }

  // Declared before Name, whose initializer uses it; members are initialized in this order.
  PlatformTesting::TTempDir Dir;
  // Neither folder exists at the start, so the first message has to make both.
  std::string Name = Dir.File("sub/folder/Forms.log");
};

TEST_F(FormsLogTest, HeaderWithTheUserThenOneLinePerMessageInCrLf) {
  SetFormsLogFile(AnsiString(Name.c_str()), "JANE");
  AppendFormsLogLine("TDlgEditAddress", "m");
  AppendFormsLogLine("TDlgCityEntry", "second");
  EXPECT_EQ(Log(),
            "  :\r\n Appended on Tue 05-03-2024 14:03:09\r\nUser Name::JANE\r\n"
            "TDlgEditAddress:m\r\nTDlgCityEntry:second\r\n");
}

TEST_F(FormsLogTest, WithoutAUserTheHeaderHasNoUserLineAndEachOpeningWritesOne) {
  // The file is there already (the engine's log, say): the log appends to it.
  ASSERT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.File("sub/folder"))));
  {
    // Ends LF CR, unlike the log's own CR LF, which shows that existing bytes are left as they
    // are.
    const std::string Before = "engine line\n\r";
    FILE* F = std::fopen(Name.c_str(), "wb");
    std::fwrite(Before.data(), 1, Before.size(), F);
    std::fclose(F);
  }
  SetFormsLogFile(AnsiString(Name.c_str()), "");
  // Writes the header now; line "a" then follows without a second one, while "b", after the close,
  // gets its own.
  EXPECT_TRUE(OpenFormsLog());
  AppendFormsLogLine("TForm", "a");
  CloseFormsLog();
  AppendFormsLogLine("TForm", "b");
  const std::string Header = "  :\r\n Appended on Tue 05-03-2024 14:03:09\r\n";
  EXPECT_EQ(Log(), "engine line\n\r" + Header + "TForm:a\r\n" + Header + "TForm:b\r\n");
}

TEST_F(FormsLogTest, WithoutAFileNameNothingIsWrittenAndNothingRaises) {
  EXPECT_FALSE(OpenFormsLog());
  AppendFormsLogLine("TForm", "lost");
  // A user name alone does not open the log.
  SetFormsLogFile("", "JANE");
  EXPECT_FALSE(OpenFormsLog());
  AppendFormsLogLine("TForm", "lost");
  EXPECT_FALSE(Platform::FileExists(Platform::Utf8ToUnicode(Name)));
  // A name that cannot be made (a folder under a file) is skipped quietly.
  const std::string File = Dir.File("plain");
  // Leaves an empty plain file where the log's path needs a folder, so making "x" beneath it
  // fails.
  std::fclose(std::fopen(File.c_str(), "wb"));
  SetFormsLogFile(AnsiString((File + "/x/Forms.log").c_str()), "JANE");
  EXPECT_FALSE(OpenFormsLog());
  // Tries to open once more, fails again and drops the line without raising.
  AppendFormsLogLine("TForm", "lost");
}

}  // namespace
}  // namespace KVGeneralBaseForm
