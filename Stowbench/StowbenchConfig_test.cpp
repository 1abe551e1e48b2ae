// The program's settings over a settings store in memory; the same steps over QSettings are
// tested with the window.

#include "Stowbench/StowbenchConfig.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/ProgramPath.h"
#include "PlatformTesting/TempDir.h"
#include "Stowbench/StowbenchTestSupport.h"

namespace StowbenchTesting {
namespace {

using Platform::Utf8ToUnicode;
using Stowbench::TFormPlace;
using Stowbench::TStowbenchConfig;

class StowbenchConfigTest : public ::testing::Test {
 protected:
  // The default folders come from the environment and the default ini name from the program path.
  // Pointing them all into the scratch folder makes the defaults predictable and keeps the tests
  // off the user's own folders.
  void SetUp() override {
    setenv("HOME", Dir.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", (Dir.Path() + "/data").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (Dir.Path() + "/docs").c_str(), 1);
    Platform::SetProgramPath(Utf8ToUnicode(Dir.File("bin/stowbench")));
  }
  // The program path is shared by the whole process, so it is reset for the tests that run
  // afterwards.
  void TearDown() override { Platform::SetProgramPath(u""); }
  // The fallback "<missing>" tells a key that was never written from one stored as an empty text,
  // as "DbaseDir" is on a first start.
  std::string Value(const char* Section, const char* Key) {
    return U8(Store.ReadString(Utf8ToUnicode(Section), Utf8ToUnicode(Key), u"<missing>"));
  }

  PlatformTesting::TTempDir Dir;
  UiSeam::MemorySettings Store;
};

TEST_F(StowbenchConfigTest, AFirstStartTakesTheDefaultsAndWritesAllEightValues) {
  TStowbenchConfig Config;
  Config.ReadSettings(Store);
  EXPECT_EQ(Config.Form, (TFormPlace{5, 5, 500, 300}));
  EXPECT_FALSE(Config.SizeStored);
  EXPECT_EQ(U8(Config.DBBackupDir), Dir.Path() + "/docs/My Databse Backups/");
  EXPECT_EQ(U8(Config.DbaseDir), "");
  EXPECT_EQ(U8(Config.CurrentDb), Dir.Path() + "/data");
  EXPECT_EQ(U8(Config.ConfigFile), Dir.Path() + "/bin/stowbench.ini");

  // Form has width 500 and height 300, so "Width" must come out as 300 and "Height" as 500.
  Config.WriteSettings(Store, Config.Form);
  EXPECT_EQ(Value("StowbenchForm", "Top"), "5");
  EXPECT_EQ(Value("StowbenchForm", "Left"), "5");
  EXPECT_EQ(Value("StowbenchForm", "Width"), "300");
  EXPECT_EQ(Value("StowbenchForm", "Height"), "500");
  EXPECT_EQ(Value("StowbenchFiles", "DBBackupDir"), Dir.Path() + "/docs/My Databse Backups/");
  EXPECT_EQ(Value("StowbenchFiles", "DbaseDir"), "");
  EXPECT_EQ(Value("StowbenchFiles", "ConfigFile"), Dir.Path() + "/bin/stowbench.ini");
  EXPECT_EQ(Value("StowbenchFiles", "CurrentDb"), Dir.Path() + "/data");
  // Naming the configuration file creates nothing.
  EXPECT_FALSE(Platform::FileExists(Utf8ToUnicode(Dir.Path() + "/bin/stowbench.ini")));
}

// Reading back alone would also pass if neither direction swapped, so the raw stored values are
// checked as well: width 800 must lie under "Height" and height 600 under "Width".
TEST_F(StowbenchConfigTest, WidthAndHeightAreStoredSwappedAndReadBackSwapped) {
  TStowbenchConfig Config;
  Config.WriteSettings(Store, TFormPlace{20, 30, 800, 600});
  EXPECT_EQ(Value("StowbenchForm", "Width"), "600");
  EXPECT_EQ(Value("StowbenchForm", "Height"), "800");
  TStowbenchConfig Next;
  Next.ReadSettings(Store);
  EXPECT_EQ(Next.Form, (TFormPlace{20, 30, 800, 600}));
  EXPECT_TRUE(Next.SizeStored);
}

// The order of the cases matters: the chosen file is made in the last one and stays on disk, while
// the second needs it to be absent.
TEST_F(StowbenchConfigTest, TheConfigurationFileIsKeptWhileItExistsAndNamedAgainWhenNot) {
  const std::string Own = Dir.Path() + "/bin/stowbench.ini";
  const std::string Chosen = Dir.File("chosen.ini");
  const struct {
    const char* Name;
    std::string Stored;
    bool Exists;
    std::string Expected;
  } Cases[] = {
      {"nothing stored", "", false, Own},
      {"a stored file that is gone: cleared and named again", Chosen, false, Own},
      {"a stored file that exists", Chosen, true, Chosen},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Store.WriteString(u"StowbenchFiles", u"ConfigFile", Utf8ToUnicode(Case.Stored));
    if (Case.Exists) PlatformTesting::WriteFileBytes(Chosen, "[x]\n");
    TStowbenchConfig Config;
    Config.ReadSettings(Store);
    EXPECT_EQ(U8(Config.ConfigFile), Case.Expected);
    // Reading the settings must leave the chosen file's content alone, and ReadFileBytes gives an
    // empty text where there is no file.
    EXPECT_EQ(PlatformTesting::ReadFileBytes(Chosen), Case.Exists ? "[x]\n" : "");
  }
}

// A store that fails as a registry without access would.
class TFailingStore : public UiSeam::MemorySettings {
 public:
  // Only the text calls fail. The integers still work, so both directions get through the window's
  // place first and break at "DBBackupDir", the first text.
  Platform::UnicodeString ReadString(const Platform::UnicodeString&, const Platform::UnicodeString&,
                                     const Platform::UnicodeString&) override {
    throw Platform::Exception("no access");
  }
  void WriteString(const Platform::UnicodeString&, const Platform::UnicodeString&,
                   const Platform::UnicodeString&) override {
    throw Platform::Exception("no access");
  }
};

TEST_F(StowbenchConfigTest, AFailingStoreRaisesTheProgramsTexts) {
  TFailingStore Failing;
  TStowbenchConfig Config;
  try {
    Config.ReadSettings(Failing);
    // Reached only when nothing was raised; without it a ReadSettings that swallowed the error
    // would pass unnoticed.
    ADD_FAILURE();
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), "Error in Initialization:: no access");
  }
  try {
    // Config is used again after its failed read, since writing needs no earlier successful read.
    Config.WriteSettings(Failing, TFormPlace{});
    ADD_FAILURE();
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(), "Save Registry Fail::no access");
  }
}

}  // namespace
}  // namespace StowbenchTesting
