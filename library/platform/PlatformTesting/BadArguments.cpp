/*
 * Lays a case's files in a scratch folder, takes a picture of the folder as a map from relative
 * path to bytes, and runs the program there to its end. Exit code, text and a second picture are
 * then compared with what the case wants. The first picture must come after the files are laid and
 * before the start, the second after the wait, so that a difference is the run's doing. The checks
 * are EXPECTs, so one run can report several mismatches.
 */
#include "PlatformTesting/BadArguments.h"

#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "PlatformTesting/ProgramUnderTest.h"
#include "PlatformTesting/TempDir.h"

namespace PlatformTesting {

namespace {

// A refusal comes at once; the bound only keeps a program that waits instead from hanging the
// test on a loaded machine.
constexpr int WaitMs = 120000;

std::string CommandLine(const std::string& Program, const std::vector<std::string>& Args) {
  // For /opt/tool with the arguments -x and an empty one this gives tool '-x' '': the quotes keep
  // an empty argument visible.
  std::string Line = std::filesystem::path(Program).filename().string();
  for (const std::string& Arg : Args) Line += " '" + Arg + "'";
  return Line;
}

// Every file and folder under Folder, as paths from it, with a file's bytes (a folder's empty).
std::map<std::string, std::string> Contents(const std::string& Folder) {
  std::map<std::string, std::string> Found;
  for (const auto& Entry : std::filesystem::recursive_directory_iterator(Folder)) {
    const std::string Name = std::filesystem::relative(Entry.path(), Folder).string();
    Found[Name] = Entry.is_regular_file() ? ReadFileBytes(Entry.path().string()) : std::string();
  }
  return Found;
}

}  // namespace

void ExpectRefused(const std::string& Program, const TBadArguments& Case) {
  TTempDir Folder;
  for (const auto& [Name, Bytes] : Case.Files) {
    const std::filesystem::path Path = std::filesystem::path(Folder.Path()) / Name;
    // A name such as a/b.txt needs folder a first; for a plain name the parent is the scratch
    // folder, already there.
    std::filesystem::create_directories(Path.parent_path());
    WriteFileBytes(Path.string(), Bytes);
  }
  const std::map<std::string, std::string> Before = Contents(Folder.Path());
  std::vector<std::string> Argv{Program};
  Argv.insert(Argv.end(), Case.Args.begin(), Case.Args.end());
  TProgramUnderTest Run(Argv, TProgramStart{Case.Environment, Case.Unset, Folder.Path()});
  const std::string Errors = Run.ReadAllErrors(WaitMs);
  const std::string Output = Run.ReadAllOutput(WaitMs);
  const int Code = Run.Wait(WaitMs);
  const std::string Line = CommandLine(Program, Case.Args);
  EXPECT_EQ(Code, Case.Code) << Line << "\nsaid: " << Errors << Output;
  EXPECT_NE((Errors + Output).find(Case.Said), std::string::npos)
      << Line << "\nwanted: " << Case.Said << "\nsaid: " << Errors << "\nprinted: " << Output;
  const std::map<std::string, std::string> After = Contents(Folder.Path());
  EXPECT_TRUE(After == Before) << Line << " left " << ::testing::PrintToString(After);
}

}  // namespace PlatformTesting
