/*
 * Tests the command line from the outside: each case describes a line, hands Parse an argument
 * array and checks the code returned, the variables filled or the text printed. TSample and
 * ParseSample serve the cases with one option and one argument; those on commands, trailing words
 * and exclusions describe their own lines. Parsed results stay in a command line, so a new one is
 * made for each set of arguments, save where the usage is asked for after a good parse. The usage
 * code passed is 2 throughout, which tells a mistake from the 0 of help.
 */
#include "ProgramOptions/ProgramOptions.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ProgramOptions {
namespace {

// A program of one option and one argument, as the project's programs describe theirs.
struct TSample {
  TCommandLine Line{"Copies a database.", "sample"};
  std::string Database;
  // -1 lies outside the option's range, so it cannot be mistaken for a port that was read.
  int Port = -1;
  // The line keeps references to Database and Port, so a TSample has to stay where it is; its
  // TCommandLine member already forbids copying.
  TSample() {
    Line.Add("DATABASE", Database, "the database to copy").Required();
    Line.Add("--port", Port, "the port to listen on").Range(0, 65535);
  }
};

struct TRun {
  // Empty when the program would go on.
  std::optional<int> Code;
  std::string Out;
  std::string Err;
};

TRun ParseSample(TSample& Sample, std::vector<const char*> Args) {
  // The program's own name takes the place of argv[0], so that cases list only what a user types
  // after it.
  Args.insert(Args.begin(), "sample");
  // GoogleTest allows one capture of a stream at a time, so both are started and taken back within
  // this call.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  TRun Result;
  Result.Code = Parse(Sample.Line, static_cast<int>(Args.size()), Args.data(), 2);
  Result.Out = testing::internal::GetCapturedStdout();
  Result.Err = testing::internal::GetCapturedStderr();
  return Result;
}

TEST(ProgramOptions, HelpPrintsTheUsageAndEndsWithNought) {
  for (const char* Ask : {"--help", "-h"}) {
    TSample Sample;
    const TRun Result = ParseSample(Sample, {Ask});
    EXPECT_EQ(Result.Code, 0);
    // A search backwards from position 0 can only match at the very start, so 0 means the output
    // begins with this text.
    EXPECT_EQ(Result.Out.rfind("Copies a database.", 0), 0u) << Result.Out;
    EXPECT_NE(Result.Out.find("Usage: sample [OPTIONS] DATABASE"), std::string::npos) << Result.Out;
    EXPECT_NE(Result.Out.find("the port to listen on"), std::string::npos);
    EXPECT_EQ(Result.Err, "");
  }
}

TEST(ProgramOptions, AMistakeIsSaidOnStandardErrorAndEndsWithTheUsageCode) {
  // In order: an unknown option, a missing argument, a port above 65535, an option without its
  // value, and an argument too many.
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
  // The first and last lines also lack DATABASE, and the third carries a value that must be cut
  // from the name; all four must give the same message.
  for (const auto& Args : std::vector<std::vector<const char*>>{
           {"--bogus"}, {"--bogus", "db"}, {"db", "--bogus=1"}, {"--bogus", "--port", "1"}}) {
    TSample Sample;
    const TRun Result = ParseSample(Sample, Args);
    EXPECT_EQ(Result.Code, 2);
    EXPECT_EQ(Result.Err.rfind("sample: unknown option --bogus\n", 0), 0u) << Result.Err;
  }
}

TEST(ProgramOptions, AWordInTheCommandsPlaceThatIsNoneOfThemIsNamed) {
  TCommandLine Line{"Runs one command.", "sample"};
  Line.RequireCommand();
  std::string Dir;
  Line.AddCommand("run", "runs").Add("DIR", Dir).Required();
  testing::internal::CaptureStderr();
  // Both "frob" and "x" are left over; the first one stands in the command's place and is the one
  // named.
  std::vector<const char*> Args{"sample", "frob", "x"};
  EXPECT_EQ(Parse(Line, static_cast<int>(Args.size()), Args.data(), 2), 2);
  const std::string Err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Err.rfind("sample: unknown command 'frob'\n", 0), 0u) << Err;
}

TEST(ProgramOptions, TheCommandGivenAndTheWordsAfterTheOptionsAreTheProgramsToRead) {
  TCommandLine Line{"Runs one command.", "sample"};
  std::string Dir;
  Line.AddCommand("run", "runs").Add("DIR", Dir).Required();
  // A second command that is not given, so that GivenCommand has something to tell "run" from.
  Line.AddCommand("stop", "stops");
  std::vector<const char*> Args{"sample", "run", "here"};
  EXPECT_EQ(Parse(Line, static_cast<int>(Args.size()), Args.data(), 2), std::nullopt);
  EXPECT_EQ(Line.GivenCommand(), "run");
  EXPECT_EQ(Dir, "here");

  TCommandLine Rest{"Runs what follows.", "sample"};
  std::string Db;
  Rest.Add("--db", Db);
  Rest.RestIsCommand(" COMMAND [ARGS...]");
  // The second "--db" comes after "add", the first word that is no option, so it belongs to the
  // command and must not overwrite "x".
  std::vector<const char*> Words{"sample", "--db", "x", "add", "--db", "y"};
  EXPECT_EQ(Parse(Rest, static_cast<int>(Words.size()), Words.data(), 2), std::nullopt);
  EXPECT_EQ(Db, "x");
  EXPECT_EQ(Rest.Remaining(), (std::vector<std::string>{"add", "--db", "y"}));
  testing::internal::CaptureStdout();
  std::vector<const char*> Help{"sample", "--help"};
  EXPECT_EQ(Parse(Rest, static_cast<int>(Help.size()), Help.data(), 2), 0);
  const std::string Out = testing::internal::GetCapturedStdout();
  // Finding the tail right after [OPTIONS] shows that it was put into the usage line and not below
  // it.
  EXPECT_NE(Out.find("Usage: sample [OPTIONS] COMMAND [ARGS...]"), std::string::npos) << Out;
}

TEST(ProgramOptions, OptionsThatExcludeEachOtherAreRefusedTogether) {
  TCommandLine Line{"Opens a database.", "sample"};
  std::string Server;
  std::string Url;
  TOption ByServer = Line.Add("--server", Server);
  TOption ByUrl = Line.Add("--http", Url);
  ByServer.Excludes(ByUrl);
  testing::internal::CaptureStderr();
  std::vector<const char*> Both{"sample", "--server", "a", "--http", "b"};
  EXPECT_EQ(Parse(Line, static_cast<int>(Both.size()), Both.data(), 2), 2);
  // Ends the capture; the wording of the refusal is not checked here.
  testing::internal::GetCapturedStderr();
  // An option counts as given even though the parse as a whole was refused.
  EXPECT_TRUE(ByServer.Given());

  TCommandLine One{"Opens a database.", "sample"};
  TOption Alone = One.Add("--server", Server);
  TOption Other = One.Add("--http", Url);
  Alone.Excludes(Other);
  // The same exclusion with only one of the two present must pass.
  std::vector<const char*> Just{"sample", "--server", "a"};
  EXPECT_EQ(Parse(One, static_cast<int>(Just.size()), Just.data(), 2), std::nullopt);
  EXPECT_TRUE(Alone.Given());
  EXPECT_FALSE(Other.Given());
}

TEST(ProgramOptions, AGoodCommandLineFillsTheOptionsAndGoesOn) {
  TSample Sample;
  // Port 0 is the lowest value the range lets through, and "my db" is a single argument with a
  // blank in it, which must arrive whole.
  const TRun Result = ParseSample(Sample, {"--port=0", "my db"});
  EXPECT_EQ(Result.Code, std::nullopt);
  EXPECT_EQ(Sample.Database, "my db");
  EXPECT_EQ(Sample.Port, 0);
  // The joined text is empty only when both streams stayed silent.
  EXPECT_EQ(Result.Out + Result.Err, "");
}

}  // namespace
}  // namespace ProgramOptions
