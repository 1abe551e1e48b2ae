#include "ProgramOptions/ProgramOptions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ProgramOptions {
namespace {

// A program of one option and one argument, as the project's programs describe theirs.
struct TSample {
  CLI::App App{"Copies a database.", "sample"};
  std::string Database;
  int Port = -1;
  TSample() {
    App.add_option("DATABASE", Database, "the database to copy")->required();
    App.add_option("--port", Port, "the port to listen on")->check(CLI::Range(0, 65535));
  }
};

struct TRun {
  std::optional<int> Code;
  std::string Out;
  std::string Err;
};

TRun ParseSample(TSample& Sample, std::vector<const char*> Args) {
  Args.insert(Args.begin(), "sample");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  TRun Result;
  Result.Code = Parse(Sample.App, static_cast<int>(Args.size()), Args.data(), 2);
  Result.Out = testing::internal::GetCapturedStdout();
  Result.Err = testing::internal::GetCapturedStderr();
  return Result;
}

TEST(ProgramOptions, HelpPrintsTheUsageAndEndsWithNought) {
  for (const char* Ask : {"--help", "-h"}) {
    TSample Sample;
    const TRun Result = ParseSample(Sample, {Ask});
    EXPECT_EQ(Result.Code, 0);
    EXPECT_EQ(Result.Out.rfind("Copies a database.", 0), 0u) << Result.Out;
    EXPECT_NE(Result.Out.find("Usage: sample [OPTIONS] DATABASE"), std::string::npos) << Result.Out;
    EXPECT_NE(Result.Out.find("the port to listen on"), std::string::npos);
    EXPECT_EQ(Result.Err, "");
  }
}

TEST(ProgramOptions, AMistakeIsSaidOnStandardErrorAndEndsWithTheUsageCode) {
  const std::vector<std::vector<const char*>> Mistakes = {
      {"--bogus", "db"}, {}, {"db", "--port", "70000"}, {"db", "--port"}, {"db", "extra"}};
  for (const auto& Args : Mistakes) {
    TSample Sample;
    const TRun Result = ParseSample(Sample, Args);
    EXPECT_EQ(Result.Code, 2);
    EXPECT_EQ(Result.Out, "");
    EXPECT_EQ(Result.Err.rfind("sample: ", 0), 0u) << Result.Err;
    EXPECT_NE(Result.Err.find("--help"), std::string::npos);
  }
}

TEST(ProgramOptions, AnUnknownOptionIsNamedBeforeWhatIsMissing) {
  for (const auto& Args : std::vector<std::vector<const char*>>{
           {"--bogus"}, {"--bogus", "db"}, {"db", "--bogus=1"}, {"--bogus", "--port", "1"}}) {
    TSample Sample;
    const TRun Result = ParseSample(Sample, Args);
    EXPECT_EQ(Result.Code, 2);
    EXPECT_EQ(Result.Err.rfind("sample: unknown option --bogus\n", 0), 0u) << Result.Err;
  }
}

TEST(ProgramOptions, AWordInTheCommandsPlaceThatIsNoneOfThemIsNamed) {
  CLI::App App{"Runs one command.", "sample"};
  App.require_subcommand(1);
  std::string Dir;
  App.add_subcommand("run", "runs")->add_option("DIR", Dir)->required();
  testing::internal::CaptureStderr();
  std::vector<const char*> Args{"sample", "frob", "x"};
  EXPECT_EQ(Parse(App, static_cast<int>(Args.size()), Args.data(), 2), 2);
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Err.rfind("sample: unknown command 'frob'\n", 0), 0u) << Err;
}

TEST(ProgramOptions, AGoodCommandLineFillsTheOptionsAndGoesOn) {
  TSample Sample;
  const TRun Result = ParseSample(Sample, {"--port=0", "my db"});
  EXPECT_EQ(Result.Code, std::nullopt);
  EXPECT_EQ(Sample.Database, "my db");
  EXPECT_EQ(Sample.Port, 0);
  EXPECT_EQ(Result.Out + Result.Err, "");
}

}  // namespace
}  // namespace ProgramOptions
