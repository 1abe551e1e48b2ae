/*
 * Covers the small services that need no child program: month arithmetic, error texts, special
 * folders, the program version and temporary files. Several of them read process-wide state such
 * as environment variables, errno or the program path in force. The cases set that state
 * themselves, and those that change the environment or the path use scoped objects to put it back
 * for the cases that follow.
 */
#include <cstdlib>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "KVProcCl/ErrorCodeText.h"
#include "KVProcCl/KVProcClTesting.h"
#include "KVProcCl/ProgramVersion.h"
#include "KVProcCl/SpecialFolders.h"
#include "KVProcCl/TTemporyFile.h"
#include "KVProcCl/TimeHelpers.h"
#include "Platform/DateTime.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ScopedEnvironment.h"
#include "PlatformTesting/TempDir.h"

namespace KVProcCl {
namespace {

using Platform::EncodeDate;
using Platform::EncodeTime;
using PlatformTesting::TScopedEnvironment;
using Testing::U;

TEST(FirstDayOfMonth, IsTheFirstAtMidnight) {
  struct TCase {
    Platform::TDateTime Date;
    Platform::TDateTime Expected;
  };
  for (const TCase& Case : {
           // In turn: a last day of the month with a time to drop, a leap day, a date that is
           // already the answer, and a date before 1900.
           TCase{EncodeDate(2019, 3, 31) + EncodeTime(14, 30, 0, 0), EncodeDate(2019, 3, 1)},
           TCase{EncodeDate(2024, 2, 29), EncodeDate(2024, 2, 1)},
           TCase{EncodeDate(2020, 1, 1), EncodeDate(2020, 1, 1)},
           TCase{EncodeDate(1899, 12, 15) + EncodeTime(6, 0, 0, 0), EncodeDate(1899, 12, 1)},
       }) {
    EXPECT_EQ(FirstDayOfMonth(Case.Date), Case.Expected);
  }
}

TEST(ErrorCodeText, SystemAndInternetCodes) {
  EXPECT_EQ(ErrorCodeText(2), "No such file or directory");
  EXPECT_EQ(ErrorCodeText(12029), "The attempt to connect to the server failed.");
  // Inside the internet range of 12000 to 12175 but without a text of its own there, so a
  // placeholder with the number comes back.
  EXPECT_EQ(ErrorCodeText(12002), "Add Error To WinINetErrorString:12002");
  // One below the internet range, so the system is asked, and it does not know the number either.
  EXPECT_EQ(ErrorCodeText(11999), "Unknown error 11999");
  // Set directly before the call, because code 0 reads errno and any call in between could change
  // it.
  errno = 13;
  EXPECT_EQ(ErrorCodeText(0), "Permission denied");
}

TEST(SpecialFolders, AppDataAndDocumentsFollowTheXdgFolders) {
  PlatformTesting::TTempDir Config;
  // A fixed home and an empty configuration folder keep the settings of the machine running the
  // test out of the results.
  const TScopedEnvironment Home("HOME", "/home/kim"), ConfigHome("XDG_CONFIG_HOME", Config.Path()),
      Documents("XDG_DOCUMENTS_DIR");
  {
    const TScopedEnvironment DataHome("XDG_DATA_HOME", "/data/kim");
    EXPECT_EQ(AppDataFolder(), u"/data/kim");
    // There is no user-dirs.dirs yet, so the answer is the default folder under HOME.
    EXPECT_EQ(MyDocumentsFolder(), u"/home/kim/Documents");
  }
  const TScopedEnvironment NoDataHome("XDG_DATA_HOME");
  // From here on the file names the documents folder, and the $HOME inside it has to be expanded
  // by the reader.
  PlatformTesting::WriteFileBytes(Config.File("user-dirs.dirs"),
                                  "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  // One variable with old text in it serves all three calls: each must overwrite it, the last one
  // with an empty text.
  UnicodeString Path = u"left over";
  SpecialFolderPath(CSIDL_APPDATA, Path);
  EXPECT_EQ(Path, u"/home/kim/.local/share");
  SpecialFolderPath(CSIDL_PERSONAL, Path);
  EXPECT_EQ(Path, u"/home/kim/Papers");
  SpecialFolderPath(0x0024, Path);  // the Windows folder: none here
  EXPECT_EQ(Path, u"");
}

TEST(ProgramVersion, OnlyTheRunningProgramHasAFileVersion) {
  // The path in force goes back to the program's own afterwards, for the tests after this one.
  struct TRestore {
    // Done in a destructor so that it also happens when the ASSERT below leaves the test early.
    ~TRestore() { Platform::SetProgramPath(u""); }
  } const Restore;
  const std::string Program = KV_TEST_PROGRAM_FILE;
  EXPECT_EQ(ProgramFileName().ToStdString(), Program.substr(Program.rfind('/') + 1));

  const AnsiString Version = ProgramVersionValue(u"FileVersion");
  ASSERT_FALSE(Version.IsEmpty());
  // Only the form is checked, digits and dots, so the test holds for whatever version the build
  // sets.
  EXPECT_EQ(Version.View().find_first_not_of("0123456789."), std::string_view::npos);
  EXPECT_EQ(FileVersionValue(u"fileversion", U(Program)), Version);
  EXPECT_EQ(FileVersionValue(u"FileVersion", u""), Version);
  EXPECT_EQ(ProgramVersionValue(u"ProductName"), "");
  // /bin/sh is refused for being another program, the next path for not existing; both give an
  // empty text and no exception.
  EXPECT_EQ(FileVersionValue(u"FileVersion", u"/bin/sh"), "");
  EXPECT_EQ(FileVersionValue(u"FileVersion", u"/no/such/file"), "");

  // The running program is the one whose path is in force.
  Platform::SetProgramPath(u"/bin/sh");
  EXPECT_EQ(ProgramFileName(), "sh");
  EXPECT_EQ(FileVersionValue(u"FileVersion", u"/bin/sh"), Version);
  // The roles are now swapped: the test's real executable is just another file.
  EXPECT_EQ(FileVersionValue(u"FileVersion", U(Program)), "");
}

TEST(TTemporyFile, LivesExactlyAsLongAsItsObject) {
  PlatformTesting::TTempDir Dir;
  const TScopedEnvironment Tmpdir("TMPDIR", Dir.Path());
  for (bool AllowActions : {false, true}) {
    // Declared outside the inner block, because the name is needed after the object is gone.
    UnicodeString Name;
    {
      TTemporyFile File;
      Name = File.Filename();
      EXPECT_EQ(Platform::ExtractFilePath(Name), U(Dir.Path() + "/"));
      EXPECT_EQ(Platform::ExtractFileName(Name).substr(0, 4), u"~TKV");
      EXPECT_TRUE(Platform::FileExists(Name));
      ASSERT_GE(File.Handle(), 0);
      if (AllowActions) {
        // Gives up the descriptor but not the file: the object still deletes it at the end of the
        // block.
        File.AllowFileActions();
        EXPECT_EQ(File.Handle(), -1);
        // Now the file may be taken exclusively, as a program writing it would.
        EXPECT_NO_THROW(
            Platform::TFileStream(Name, Platform::fmOpenReadWrite | Platform::fmShareExclusive));
      } else {
        // As long as the object keeps its own handle, nobody can open the file exclusively.
        EXPECT_THROW(Platform::TFileStream(Name, Platform::fmOpenRead | Platform::fmShareExclusive),
                     Platform::EFOpenError);
      }
    }
    EXPECT_FALSE(Platform::FileExists(Name));
  }
}

TEST(TTemporyFile, RaisesWhenNoFileCanBeMade) {
  const TScopedEnvironment Tmpdir("TMPDIR", "/no/such/folder");
  // A try block rather than EXPECT_THROW, as the message is checked too: it holds the folder, the
  // name prefix and the system's reason.
  try {
    TTemporyFile File;
    FAIL();
  } catch (const Platform::EFCreateError& E) {
    EXPECT_EQ(E.Message(),
              "Cannot create temporary file \"/no/such/folder/~TKV\". No such file or directory.");
  }
}

}  // namespace
}  // namespace KVProcCl
