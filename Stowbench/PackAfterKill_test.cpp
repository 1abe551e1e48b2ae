// The pack straight after a writer was killed at a step of a save, as the reliability harness
// takes a killed database up: the pack keeps every confirmed save (an object's record keeps the
// block it points at, never an older copy the kill left), and the packed database goes on as
// any other: the dead writer's locks forced away and a forced rebuild, with nothing lost.

#include <string>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/PlatformText.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SoakTestSupport.h"
#include "Stowbench/TPackDatabase.h"

namespace {

using SharevaultTesting::Alone;
using SharevaultTesting::RunSoak;
using SharevaultTesting::TSoakRun;

class PackAfterKill : public ::testing::TestWithParam<int> {};

constexpr int PackKillPoints = 10;

TEST_P(PackAfterKill, APackStraightAfterAKillKeepsEveryConfirmedSave) {
  PlatformTesting::TTempDir Dir;
  const std::string Count = Dir.File("count");
  const std::string D = Dir.File("db");
  ASSERT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(D)));
  ASSERT_EQ(RunSoak({"create", D, "4"}, {Alone}).Code, 0);
  ASSERT_EQ(RunSoak({"run", D, "w1", "20", "1"}, {Alone}).Code, 0);
  // The steps of the whole tour, counted on a copy of the database.
  ASSERT_NO_FATAL_FAILURE(SharevaultTesting::CopySoakDir(D, Count));
  ASSERT_EQ(RunSoak({"tour", Count, "v"}, {{"KV_KILL_AT", "0"}, Alone}).Code, 0);
  const std::uint64_t Steps =
      SharevaultTesting::SoakStepsIn(PlatformTesting::ReadFileBytes(Count + "/v.jnl"));
  ASSERT_GT(Steps, 2U * PackKillPoints);
  const std::uint64_t Bucket = Steps / PackKillPoints;
  const auto I = static_cast<std::uint64_t>(GetParam());
  const std::uint64_t At = 1 + I * Bucket + (I * 4111U) % Bucket;
  const TSoakRun Tour = RunSoak({"tour", D, "v"}, {{"KV_KILL_AT", std::to_string(At)}, Alone});
  ASSERT_EQ(Tour.Code, SharevaultTesting::KilledBySigkill) << Tour.Output;
  SCOPED_TRACE("killed at step " + std::to_string(At) + " of " + std::to_string(Steps));

  const Bytewell::AnsiString Base((D + "/soak").c_str());
  Stowbench::TStowbenchReader Reader(Base);
  Stowbench::TPackDatabase Pack(Base, Reader);
  ASSERT_TRUE(Pack.BtnConfirmClick()) << Platform::UnicodeToUtf8(Pack.LblError());
  for (const std::vector<std::string>& Args :
       std::vector<std::vector<std::string>>{{"verify", D, "afterkill"},
                                             {"release", D, "r"},
                                             {"verify", D, "afterkill"},
                                             {"rebuild", D},
                                             {"verify", D}}) {
    const TSoakRun Run = RunSoak(Args, {Alone});
    EXPECT_EQ(Run.Code, 0) << Args[0] << ":\n" << Run.Output;
  }
}

INSTANTIATE_TEST_SUITE_P(Points, PackAfterKill, ::testing::Range(0, PackKillPoints));

}  // namespace
