/*
 * Sets the environment variables that the folder lookup reads and compares the paths it returns.
 * Two tests run tables of cases for the data and documents folders; the last removes HOME so that
 * the account entry has to answer.
 */
#include "Platform/UserFolders.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "PlatformTesting/ScopedEnvironment.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using PlatformTesting::TScopedEnvironment;

// Sets or (nullptr) removes an environment variable; the fixture puts every one the tests
// change back as it was, for the tests that run after them in this process.
void SetEnv(const char* Name, const char* Value) {
  if (Value == nullptr) {
    unsetenv(Name);
  } else {
    setenv(Name, Value, 1);
  }
}

// The test framework builds a new fixture object for each test, so these members are constructed
// before the body runs and destroyed after it. A test that changes a further variable needs a
// member for it here.
class UserFolders : public ::testing::Test {
  TScopedEnvironment FHome{"HOME"}, FDataHome{"XDG_DATA_HOME"}, FConfig{"XDG_CONFIG_HOME"},
      FDocuments{"XDG_DOCUMENTS_DIR"};
};

TEST_F(UserFolders, DataFolderFollowsXdgDataHomeElseTheHomeFolder) {
  struct TCase {
    const char* Home;
    const char* DataHome;
    const char16_t* Expected;
  };
  for (const TCase& Case : {TCase{"/home/ann", nullptr, u"/home/ann/.local/share"},
                            TCase{"/home/ann/", "", u"/home/ann/.local/share"},
                            TCase{"/home/ann", "/data/ann/", u"/data/ann"},
                            // The XDG rules ignore a relative path.
                            TCase{"/home/ann", "data", u"/home/ann/.local/share"}}) {
    SetEnv("HOME", Case.Home);
    SetEnv("XDG_DATA_HOME", Case.DataHome);
    EXPECT_EQ(UserDataFolder(), Case.Expected) << Case.Home << " " << Case.DataHome;
  }
}

TEST_F(UserFolders, DocumentsFolderComesFromTheUserDirsFileElseHomeDocuments) {
  PlatformTesting::TTempDir Config;
  SetEnv("HOME", "/home/bob");
  // This variable is tried before the file, so it must be absent for the cases below to reach the
  // file.
  SetEnv("XDG_DOCUMENTS_DIR", nullptr);
  SetEnv("XDG_CONFIG_HOME", Config.Path().c_str());
  struct TCase {
    const char* UserDirs;  // nullptr: no file
    const char16_t* Expected;
  };
  for (const TCase& Case :
       {TCase{nullptr, u"/home/bob/Documents"},
        TCase{"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
              u"/home/bob/Dokumente"},
        TCase{"XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", u"/srv/docs"},
        TCase{"XDG_DOCUMENTS_DIR=\"docs\"\n", u"/home/bob/Documents"},
        TCase{"XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", u"/home/bob/B"}}) {
    // Removes the previous case's file, so that its text cannot answer for this case; in the first
    // round there is nothing to remove and the result is ignored.
    std::remove(Config.File("user-dirs.dirs").c_str());
    if (Case.UserDirs != nullptr) {
      PlatformTesting::WriteFileBytes(Config.File("user-dirs.dirs"), Case.UserDirs);
    }
    EXPECT_EQ(UserDocumentsFolder(), Case.Expected);
  }
  // The last case's file still names "$HOME/B", so this also shows that the variable wins over the
  // file.
  SetEnv("XDG_DOCUMENTS_DIR", "/mnt/papers");
  EXPECT_EQ(UserDocumentsFolder(), u"/mnt/papers");
}

TEST_F(UserFolders, WithoutAHomeVariableTheAccountsHomeFolderCounts) {
  SetEnv("HOME", nullptr);
  // An absolute value here would be returned before the home folder is looked at.
  SetEnv("XDG_DATA_HOME", nullptr);
  // The account's path differs between machines, so the expected value is built from HomeFolder()
  // itself.
  const UnicodeString Home = HomeFolder();
  ASSERT_FALSE(Home.empty());  // every account the tests run under has an entry
  EXPECT_EQ(UserDataFolder(), Home + u"/.local/share");
}

}  // namespace
}  // namespace Platform
