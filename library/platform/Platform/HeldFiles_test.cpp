#include "Platform/HeldFiles.h"

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/FileTestSupport.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using FileTesting::U;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TTempDir;
using PlatformTesting::WriteFileBytes;

// A file this process holds exclusively moves and goes, where RenameFile and DeleteFile
// refuse it; an existing target is never replaced, and says so.
TEST(HeldFiles, AFileHeldHereMovesWithoutReplacingAndIsDeleted) {
  TTempDir Dir;
  const std::string Name = Dir.File("db.VIL");
  WriteFileBytes(Name, "held");
  WriteFileBytes(Dir.File("db0.vib"), "earlier");
  TFileStream Held(U(Name), fmOpenReadWrite | fmShareExclusive);
  EXPECT_FALSE(RenameFile(U(Name), U(Dir.File("db1.vib"))));
  bool Existed = false;
  EXPECT_FALSE(RenameHeldFileNoReplace(U(Name), U(Dir.File("db0.vib")), Existed));
  EXPECT_TRUE(Existed);
  EXPECT_EQ(ReadFileBytes(Dir.File("db0.vib")), "earlier");
  EXPECT_TRUE(RenameHeldFileNoReplace(U(Name), U(Dir.File("db1.vib")), Existed));
  EXPECT_FALSE(Existed);
  EXPECT_EQ(ReadFileBytes(Dir.File("db1.vib")), "held");
  EXPECT_FALSE(FileExists(U(Name)));
  EXPECT_FALSE(DeleteFile(U(Dir.File("db1.vib"))));
  EXPECT_TRUE(DeleteHeldFile(U(Dir.File("db1.vib"))));
  EXPECT_FALSE(FileExists(U(Dir.File("db1.vib"))));
  EXPECT_FALSE(DeleteHeldFile(U(Dir.File("db1.vib"))));
}

}  // namespace
}  // namespace Platform
