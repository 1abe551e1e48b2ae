// The engine under many writer processes and under writers killed at chosen steps of a save:
// every confirmed save stays, the indexes agree with the data, a dead writer's locks stay
// until they are forced away, and a rebuild (forced, or of a prime index deleted outright)
// brings back every confirmed object. The harness's program names a mistake in its arguments
// before it touches a file.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/PlatformText.h"
#include "PlatformTesting/BadArguments.h"
#include "PlatformTesting/TempDir.h"
#include "Sharevault/SoakTestSupport.h"
#include "SharevaultTesting/SoakRecord.h"

namespace SharevaultTesting {
namespace {

using PlatformTesting::ReadFileBytes;

// The last step the killed writer noted in its journal.
std::string StageOf(const std::string& Journal) {
  const std::size_t At = Journal.rfind("\n# ");
  if (At == std::string::npos) return "(start)";
  return Journal.substr(At + 3, Journal.find('\n', At + 1) - At - 3);
}

std::size_t Occurrences(const std::string& Text, const std::string& What) {
  std::size_t Count = 0;
  for (std::size_t At = Text.find(What); At != std::string::npos; At = Text.find(What, At + 1)) {
    ++Count;
  }
  return Count;
}

TEST(SoakHarness, ArgumentMistakesAreNamedBeforeAnyFileIsMadeOrChanged) {
  using PlatformTesting::TBadArguments;
  // A database's files for the cases that must leave one as it was.
  const std::vector<std::pair<std::string, std::string>> Database{
      {"d/soak.VDB", "data"}, {"d/soak.VIX", "index"}, {"d/soak.VIL", "lock"}};
  for (const TBadArguments& Case : {
           TBadArguments{{"create", "d", "abc", "10"}, "HOT 'abc' is not a count", 2},
           TBadArguments{{"create", "d", "4", "-1"}, "FILL '-1' is not a count", 2},
           TBadArguments{{"create", "d", "4", "10", "9"},
                         "too many arguments: the command is create DIR [HOT [FILL]]",
                         2},
           TBadArguments{{"run", "my dir", "w1", "abc"}, "SAVES 'abc' is not a count", 2},
           TBadArguments{
               {"run", "d", "w1", "5", "x"}, "SEED 'x' is not a seed", 2, {}, {}, Database},
           TBadArguments{{"count", "d", "c", "1e3"}, "N '1e3' is not a count", 2, {}, {}, Database},
           TBadArguments{{"probe", "d", "compare", "1"}, "compare needs both FROM and TO", 2},
           TBadArguments{{"rebuild", "d", "all"}, "'all' is not a word rebuild DIR [deleted]", 2},
           TBadArguments{{"check", "missing"}, "no database in missing", 2},
           TBadArguments{{"run", "missing", "w1", "5"}, "no database in missing", 2},
       })
    PlatformTesting::ExpectRefused(SoakProgram(), Case);
}

TEST(SoakHarness, FourWritersKeepEveryConfirmedSave) {
  PlatformTesting::TTempDir Dir;
  const std::string D = Dir.Path();
  // 300 objects of long keys: the supplementary index files span several pages.
  ASSERT_EQ(RunSoak({"create", D, "3", "300"}).Code, 0);
  ASSERT_GT(ReadFileBytes(SoakBase(D) + ".VX0").size(), 4U * 4096);
  std::vector<std::unique_ptr<PlatformTesting::TProgramUnderTest>> Writers;
  for (int I = 1; I <= 4; ++I) {
    Writers.push_back(StartSoak({"run", D, "w" + std::to_string(I), "300", std::to_string(I)}));
  }
  for (auto& Writer : Writers) {
    const TSoakRun Run = FinishSoak(*Writer);
    EXPECT_EQ(Run.Code, 0) << Run.Output;
  }
  const TSoakRun Verify = RunSoak({"verify", D});
  EXPECT_EQ(Verify.Code, 0) << Verify.Output;
  // Nothing was left in flight, and the writers made objects that live on.
  EXPECT_NE(Verify.Output.find(" 0 in flight, "), std::string::npos) << Verify.Output;
  EXPECT_NE(Verify.Output.find(" confirmed, 0 faults, "), std::string::npos) << Verify.Output;
  // An index whose file others kept busy through every one of an update's tries is left
  // without that update, and the log says so: the save stands, as designed. On a slow machine
  // that happens now and then. So the only notes allowed are such stale entries, at most one
  // per update the log reports as failed for that index file.
  const std::string Log = ReadFileBytes(SoakBase(D) + ".log");
  for (const std::string Ext : {".VX0", ".VX1"}) {
    EXPECT_LE(Occurrences(Verify.Output, "note " + Ext + ": "),
              Occurrences(Log, "UpdateIndex::" + Ext + "::"))
        << Verify.Output;
  }
  EXPECT_EQ(Occurrences(Verify.Output, "\nnote "),
            Occurrences(Verify.Output, "(an index update failure is logged)\n"))
      << Verify.Output;
}

// Four processes incrementing one counter, each on a fresh read of it: every increment
// confirmed is in the counter, and no two confirmed saves were made from one version (the
// journals' check), however close in time one save follows another.
TEST(SoakHarness, IncrementsOfOneCounterFromFourProcessesAreNeverLost) {
  PlatformTesting::TTempDir Dir;
  const std::string D = Dir.Path();
  ASSERT_EQ(RunSoak({"create", D, "1"}).Code, 0);
  std::vector<std::unique_ptr<PlatformTesting::TProgramUnderTest>> Counters;
  for (int I = 1; I <= 4; ++I)
    Counters.push_back(StartSoak({"count", D, "c" + std::to_string(I), "300"}));
  long long Confirmed = 0;
  for (auto& Counter : Counters) {
    const TSoakRun Run = FinishSoak(*Counter);
    ASSERT_EQ(Run.Code, 0) << Run.Output;
    const std::size_t At = Run.Output.find("confirmed ");
    ASSERT_NE(At, std::string::npos) << Run.Output;
    Confirmed += std::stoll(Run.Output.substr(At + 10));
  }
  EXPECT_EQ(Confirmed, 4 * 300);
  EXPECT_EQ(RunSoak({"counter", D}).Output, "counter " + std::to_string(Confirmed) + "\n");
  const TSoakRun Verify = RunSoak({"verify", D});
  EXPECT_EQ(Verify.Code, 0) << Verify.Output;
}

// The writer killed: 20 points spread over the steps of one tour of every kind of save (new
// objects, in place, grow, shrink, key change, a shared object, a save under an explicit
// record lock, a bulk update, a delete). Each point is one step count, so the run is the same
// every time.
class SoakKillPoint : public ::testing::TestWithParam<int> {};

constexpr int KillPoints = 20;

TEST_P(SoakKillPoint, EveryConfirmedSaveSurvivesTheKillAndTheRebuild) {
  PlatformTesting::TTempDir Dir;
  const std::string Count = Dir.File("count");
  const std::string D = Dir.File("db");
  ASSERT_TRUE(Platform::ForceDirectories(Platform::Utf8ToUnicode(D)));
  ASSERT_EQ(RunSoak({"create", D, "4"}, {Alone}).Code, 0);
  ASSERT_EQ(RunSoak({"run", D, "w1", "20", "1"}, {Alone}).Code, 0);
  // The steps of the whole tour, counted on a copy of the database.
  ASSERT_NO_FATAL_FAILURE(CopySoakDir(D, Count));
  ASSERT_EQ(RunSoak({"tour", Count, "v"}, {{"KV_KILL_AT", "0"}, Alone}).Code, 0);
  const std::uint64_t Steps = SoakStepsIn(ReadFileBytes(Count + "/v.jnl"));
  ASSERT_GT(Steps, 2U * KillPoints);
  const std::uint64_t Bucket = Steps / KillPoints;
  const auto I = static_cast<std::uint64_t>(GetParam());
  const std::uint64_t At = 1 + I * Bucket + (I * 7919U) % Bucket;

  const TSoakRun Tour = RunSoak({"tour", D, "v"}, {{"KV_KILL_AT", std::to_string(At)}, Alone});
  ASSERT_EQ(Tour.Code, KilledBySigkill) << Tour.Output;
  SCOPED_TRACE("killed at step " + std::to_string(At) + " of " + std::to_string(Steps) +
               ", in: " + StageOf(ReadFileBytes(D + "/v.jnl")));
  const auto Expect = [&](const std::vector<std::string>& Args) {
    const TSoakRun Run = RunSoak(Args, {Alone});
    EXPECT_EQ(Run.Code, 0) << Args[0] << ":\n" << Run.Output;
  };
  // A forced rebuild straight after the kill, before any other writer takes a number or a
  // block the kill left, keeps every confirmed save and files nothing unreadable.
  const std::string Copy = Dir.File("rebuilt");
  CopySoakDir(D, Copy);
  Expect({"rebuild", Copy});
  Expect({"verify", Copy});
  // The same with the prime index deleted outright: only the blocks tell what to file, and
  // none is filed under a number whose object's stream it does not hold.
  const std::string Lost = Dir.File("lost");
  CopySoakDir(D, Lost);
  Expect({"rebuild", Lost, "deleted"});
  Expect({"verify", Lost});
  // What the files hold right after the kill; then another writer goes on, the dead writer's
  // locks are forced away (a save is refused before that and goes through after it), and a
  // forced rebuild leaves a database that holds no leftover of the kill at all.
  Expect({"verify", D, "afterkill"});
  Expect({"run", D, "w2", "30", "2"});
  Expect({"release", D, "r"});
  Expect({"verify", D, "afterkill"});
  Expect({"rebuild", D});
  Expect({"verify", D});
}

INSTANTIATE_TEST_SUITE_P(Points, SoakKillPoint, ::testing::Range(0, KillPoints));

}  // namespace
}  // namespace SharevaultTesting
