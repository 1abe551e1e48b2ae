#include "Platform/RealPath.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "PlatformTesting/TempDir.h"

namespace {

std::string Real(const std::string& Path) {
  return Platform::UnicodeToUtf8(Platform::RealPath(Platform::Utf8ToUnicode(Path)));
}
std::string RealNew(const std::string& Path) {
  return Platform::UnicodeToUtf8(Platform::RealPathAllowingNew(Platform::Utf8ToUnicode(Path)));
}

// Links and ".." steps are followed to where they lead; a name where nothing lies resolves
// only through RealPathAllowingNew, and only when its folder exists and no dangling link
// stands in its place.
TEST(RealPath, FollowsLinksAndStepsAndResolvesNewNamesThroughTheirFolder) {
  PlatformTesting::TTempDir Dir;
  const std::string Root = Real(Dir.Path());
  ASSERT_FALSE(Root.empty());
  ASSERT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.File("in/sub"))));
  ASSERT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(Dir.File("out"))));
  PlatformTesting::WriteFileBytes(Dir.File("out/secret"), "s");
  ASSERT_EQ(::symlink(Dir.File("out").c_str(), Dir.File("in/link").c_str()), 0);
  ASSERT_EQ(::symlink(Dir.File("out/none").c_str(), Dir.File("in/dangling").c_str()), 0);

  EXPECT_EQ(Real(Dir.File("in/sub/../link/secret")), Root + "/out/secret");
  EXPECT_EQ(Real(Dir.File("in/missing")), "");
  EXPECT_EQ(RealNew(Dir.File("in/sub/")), Root + "/in/sub");
  EXPECT_EQ(RealNew(Dir.File("in/missing")), Root + "/in/missing");
  EXPECT_EQ(RealNew(Dir.File("in/link/new")), Root + "/out/new");
  EXPECT_EQ(RealNew(Dir.File("in/dangling")), "");
  EXPECT_EQ(RealNew(Dir.File("in/nofolder/new")), "");
  EXPECT_EQ(RealNew(""), "");
}

}  // namespace
