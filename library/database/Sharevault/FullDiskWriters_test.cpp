// Several writer processes on one database whose disk fills up: their saves may fail, but none
// that was confirmed is lost, neither while the disk is full nor once room returns, nor through
// a forced rebuild of the prime index. The disk is a real one, a small tmpfs of the test's own
// (the database in DIR/db, the writers' journals beside it in DIR, off the full disk); where
// the system does not let the test mount one, the test is skipped.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/PlatformText.h"
#include "PlatformTesting/SmallDisk.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SoakTestSupport.h"

namespace SharevaultTesting {
namespace {

// 3 MiB: the database of a few hundred objects, and the filler takes all but the last
// 200 KiB, which the writers reach within a few hundred steps.
constexpr std::int64_t WritersDiskSize = 3 << 20;
constexpr std::int64_t WritersRoomLeft = 200 << 10;

class FullDiskWriters : public ::testing::TestWithParam<int> {};

TEST_P(FullDiskWriters, NoConfirmedSaveIsLost) {
  PlatformTesting::TTempDir Dir;
  const std::string D = Dir.Path();
  ASSERT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(D + "/db")));
  PlatformTesting::TSmallDisk Disk(D + "/db", WritersDiskSize);
  if (!Disk.Mounted()) GTEST_SKIP() << "no tmpfs of the test's own (" << Disk.Why() << ")";
  ASSERT_EQ(RunSoak({"create", D, "4", "300"}).Code, 0);
  Disk.Fill();
  Disk.Free(WritersRoomLeft);
  std::vector<std::unique_ptr<PlatformTesting::TProgramUnderTest>> Writers;
  for (int I = 1; I <= GetParam(); ++I) {
    Writers.push_back(StartSoak({"run", D, "w" + std::to_string(I), "400", std::to_string(I)}));
  }
  for (auto& Writer : Writers) FinishSoak(*Writer);
  const auto Check = [](const std::vector<std::string>& Args, const char* When) {
    const TSoakRun Run = RunSoak(Args);
    EXPECT_EQ(Run.Code, 0) << When << ":\n" << Run.Output.substr(0, 4000);
    return Run.Code == 0;
  };
  if (!Check({"verify", D, "afterkill"}, "on the full disk")) return;
  Disk.Free();
  ASSERT_EQ(RunSoak({"run", D, "w9", "100", "9"}).Code, 0);
  if (!Check({"verify", D, "afterkill"}, "once room returned")) return;
  ASSERT_EQ(RunSoak({"rebuild", D}, {Alone}).Code, 0);
  Check({"verify", D}, "after a forced rebuild");
}

INSTANTIATE_TEST_SUITE_P(Writers, FullDiskWriters, ::testing::Values(2, 3, 4));

}  // namespace
}  // namespace SharevaultTesting
