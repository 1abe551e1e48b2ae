/*
 * Runs the lookup on a temporary folder whose names differ only in case, which needs a
 * case-sensitive file system to hold base.log and BASE.LOG side by side.
 */
#include "Platform/FileNameCase.h"

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "PlatformTesting/FileTestSupport.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using FileTesting::U;

TEST(FileNameCase, AnExistingFileIsFoundByItsExactNameFirstThenWithoutRegardToCase) {
  PlatformTesting::TTempDir Dir;
  PlatformTesting::WriteFileBytes(Dir.File("Base.VIP"), "x");
  PlatformTesting::WriteFileBytes(Dir.File("base.log"), "x");
  PlatformTesting::WriteFileBytes(Dir.File("BASE.LOG"), "x");
  ForceDirectories(U(Dir.File("Sub.vix")));
  // "Base.Log" has two folded matches; 'B' (66) sorts before 'b' (98), so BASE.LOG is met first.
  const struct {
    const char* Asked;
    const char* Found;  // "" = nothing
  } Cases[] = {
      {"Base.VIP", "Base.VIP"}, {"base.vip", "Base.VIP"}, {"BASE.vIp", "Base.VIP"},
      {"base.log", "base.log"},  // exact spelling wins over an earlier folded match
      {"Base.Log", "BASE.LOG"},  // otherwise the first in name order
      {"sub.VIX", ""},           // folders are not files
      {"Base.VIPX", ""},        {"Other.VIP", ""},
  };
  for (const auto& Case : Cases) {
    const UnicodeString Expected = *Case.Found ? U(Dir.File(Case.Found)) : UnicodeString();
    EXPECT_EQ(FindExistingFileName(U(Dir.File(Case.Asked))), Expected) << Case.Asked;
  }
  // Nothing matches New.VDB, so the asked name comes back unchanged, ready for creating; base.vip
  // turns into the spelling on disk.
  EXPECT_EQ(ResolveFileName(U(Dir.File("New.VDB"))), U(Dir.File("New.VDB")));
  EXPECT_EQ(ResolveFileName(U(Dir.File("base.vip"))), U(Dir.File("Base.VIP")));
}

}  // namespace
}  // namespace Platform
