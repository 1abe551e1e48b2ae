/*
 * Checks folder creation and narrowing against the mode bits on disk.
 */
#include "Platform/PrivateFolder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "PlatformTesting/TempDir.h"

namespace {

unsigned Permissions(const std::string& Name) {
  struct stat Info {};
  // 01000 lies outside the 0777 mask, so a failed stat can never equal an expected mode.
  if (::stat(Name.c_str(), &Info) != 0) return 01000;
  return Info.st_mode & 0777;
}

TEST(PrivateFolder, MakesMissingFoldersAndNarrowsAnExistingOne) {
  PlatformTesting::TTempDir Dir;
  const std::string Deep = Dir.File("a/b/Private");
  ASSERT_TRUE(Platform::ForcePrivateDirectories(Platform::Utf8ToUnicode(Deep)));
  EXPECT_EQ(Permissions(Deep), 0700u);

  const std::string Open = Dir.File("Open");
  // The umask cuts the mode given to mkdir (0777 under 022 becomes 0755), so chmod widens it
  // afterwards.
  ASSERT_EQ(::mkdir(Open.c_str(), 0777), 0);
  ::chmod(Open.c_str(), 0777);
  ASSERT_TRUE(Platform::ForcePrivateDirectories(Platform::Utf8ToUnicode(Open)));
  EXPECT_EQ(Permissions(Open), 0700u);

  EXPECT_FALSE(Platform::ForcePrivateDirectories(u""));
}

}  // namespace
