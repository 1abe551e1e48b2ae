/*
 * Checks where temporary files are put and how long they stay protected. TMPDIR is changed through
 * scoped objects, so each setting lasts only for its block.
 */
#include "Platform/TemporaryFile.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ScopedEnvironment.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

TEST(TemporaryFile, IsMadeInTmpdirAndHeldOpenUntilClosed) {
  PlatformTesting::TTempDir Dir;
  // The added slash must be trimmed from the folder, or it would be doubled in the file name.
  const PlatformTesting::TScopedEnvironment Tmpdir("TMPDIR", Dir.Path() + "/");
  EXPECT_EQ(TemporaryFolder(), Utf8ToUnicode(Dir.Path()));

  UnicodeString Name;
  const std::intptr_t Handle = CreateTemporaryFile(u"~TKV", Name);
  ASSERT_GE(Handle, 0);
  EXPECT_EQ(ExtractFilePath(Name), Utf8ToUnicode(Dir.Path() + "/"));
  EXPECT_EQ(ExtractFileName(Name).substr(0, 4), u"~TKV");
  // Four characters of prefix and six generated ones.
  EXPECT_EQ(ExtractFileName(Name).size(), 10u);
  EXPECT_TRUE(FileExists(Name));

  // Others may share the file, but nobody takes it away while it is open here.
  { TFileStream Shared(Name, fmOpenReadWrite | fmShareDenyNone); }
  EXPECT_THROW(TFileStream(Name, fmOpenRead | fmShareExclusive), EFOpenError);
  // Refused while the shared lock of Handle is held; the same call succeeds below once
  // CloseFileHandle has released it.
  EXPECT_FALSE(DeleteFile(Name));

  EXPECT_TRUE(CloseFileHandle(Handle));
  EXPECT_TRUE(DeleteFile(Name));
  EXPECT_TRUE(CloseFileHandle(-1));
}

TEST(TemporaryFile, ARelativeOrMissingTmpdirMeansTheSystemFolder) {
  for (const char* Value : {"relative/dir", ""}) {
    const PlatformTesting::TScopedEnvironment Tmpdir("TMPDIR", Value);
    EXPECT_EQ(TemporaryFolder(), u"/tmp");
  }
  {
    const PlatformTesting::TScopedEnvironment NoTmpdir("TMPDIR");
    EXPECT_EQ(TemporaryFolder(), u"/tmp");
  }
  // An absolute path is taken without checking that it exists, so the failure shows up only when
  // the file is created.
  const PlatformTesting::TScopedEnvironment Missing("TMPDIR", "/no/such/folder");
  // Starts non-empty to prove that a failed call clears the name.
  UnicodeString Name = u"old";
  EXPECT_EQ(CreateTemporaryFile(u"~TKV", Name), -1);
  EXPECT_TRUE(Name.empty());
}

}  // namespace
}  // namespace Platform
