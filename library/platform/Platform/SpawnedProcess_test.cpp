/*
 * Starts a test program as a real child and compares what TSpawnedProcess reports with what the
 * system shows: exit codes, the bytes a child writes to a file given as its standard output, and
 * the list of this process's children. RunToEnd waits for a child and reaps it, while tests that
 * need a live one keep the handle themselves. Some tests expect that list to be empty, so a child
 * left behind earlier in the same process would make them fail.
 */
#include "Platform/SpawnedProcess.h"

#include <algorithm>
#include <string>

#include <errno.h>

#include <gtest/gtest.h>

#include "Platform/TFileStream.h"
#include "PlatformTesting/SpawnTesting.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using PlatformTesting::ChildrenOfThisProcess;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TestChildProgram;
using PlatformTesting::TTempDir;

// The program's path goes first as Argv[0], so the words in Args reach the child from argv[1] on.
std::vector<UnicodeString> ChildArgs(std::initializer_list<const char*> Args) {
  std::vector<UnicodeString> Result{Utf8ToUnicode(TestChildProgram())};
  for (const char* Arg : Args) Result.push_back(Utf8ToUnicode(Arg));
  return Result;
}

// Starts the test child and waits for its end; gives its exit code.
int RunToEnd(const std::vector<UnicodeString>& Argv, const TSpawnOptions& Options = {}) {
  int Error = 0;
  auto Child = TSpawnedProcess::Start(Argv, Options, Error);
  EXPECT_NE(Child, nullptr) << Error;
  // A real exit code lies in 0..255, so -1 cannot pass for one.
  if (Child == nullptr) return -1;
  // WaitFor does not reap, so the ended child is still there for ReadExitCode to collect.
  EXPECT_EQ(Child->WaitFor(-1, Error), TProcessWaitResult::Ended);
  int Code = -1;
  EXPECT_EQ(Child->ReadExitCode(Code, Error), TProcessWaitResult::Ended);
  return Code;
}

bool IsChild(int Pid) {
  const auto Children = ChildrenOfThisProcess();
  return std::any_of(Children.begin(), Children.end(),
                     [Pid](const PlatformTesting::TChildInfo& C) { return C.Pid == Pid; });
}

TEST(SpawnedProcess, ExitCodesAndArgumentsComeBackExactly) {
  // 0 and 255 are the two ends of what an exit status can hold.
  for (int Code : {0, 3, 255}) {
    EXPECT_EQ(RunToEnd(ChildArgs({"exit", std::to_string(Code).c_str()})), Code);
  }
  TTempDir Dir;
  const UnicodeString Output = Utf8ToUnicode(Dir.File("out.txt"));
  {
    TFileStream Out(Output, fmCreate);
    TSpawnOptions Options;
    Options.StdOut = Out.Handle();
    // Nothing is interpreted on the way: no shell, no globbing, no variables.
    EXPECT_EQ(RunToEnd(ChildArgs({"args", "a b", "\"q\"", "$HOME", "*", "", "\xC3\xA9"}), Options),
              0);
  }
  // The length is given because the text holds NULs, at which a plain C string would stop. Each
  // argument counts its bytes and one NUL: 4 + 4 + 6 + 2 + 1 + 3 = 20, where the 1 is the empty
  // argument.
  EXPECT_EQ(ReadFileBytes(Dir.File("out.txt")),
            std::string("a b\0\"q\"\0$HOME\0*\0\0\xC3\xA9\0", 20));
}

TEST(SpawnedProcess, AProgramThatCannotRunGivesTheSystemError) {
  TTempDir Dir;
  PlatformTesting::WriteFileBytes(Dir.File("plain.txt"), "not a program");
  struct TCase {
    std::vector<UnicodeString> Argv;
    int Error;
  };
  // The cases take different routes through Start: a name with '/' is started directly, a bare
  // name is looked for along $PATH, and an empty Argv is turned down before anything is spawned.
  for (const TCase& Case :
       {TCase{{u"/no/such/program"}, ENOENT}, TCase{{u"kv-no-such-program-on-the-path"}, ENOENT},
        TCase{{Utf8ToUnicode(Dir.File("plain.txt"))}, EACCES}, TCase{{}, ENOENT}}) {
    int Error = 0;
    EXPECT_EQ(TSpawnedProcess::Start(Case.Argv, {}, Error), nullptr);
    EXPECT_EQ(Error, Case.Error);
  }
  EXPECT_TRUE(ChildrenOfThisProcess().empty());
}

TEST(SpawnedProcess, TheChildGetsOnlyItsStandardDescriptors) {
  TTempDir Dir;
  PlatformTesting::WriteFileBytes(Dir.File("held.txt"), "x");
  // This descriptor stays open here while the child starts. If it were passed on, its number, 3 or
  // higher, would show in the child's list.
  const int Careless = PlatformTesting::OpenInheritable(Dir.File("held.txt"));
  ASSERT_GE(Careless, 3);
  {
    TFileStream Out(Utf8ToUnicode(Dir.File("fds.txt")), fmCreate);
    TSpawnOptions Options;
    Options.StdOut = Out.Handle();
    EXPECT_EQ(RunToEnd(ChildArgs({"fds"}), Options), 0);
  }
  PlatformTesting::CloseDescriptor(Careless);
  EXPECT_EQ(ReadFileBytes(Dir.File("fds.txt")), "0 1 2");
}

TEST(SpawnedProcess, AWaitThatRunsOutLeavesTheChildRunningUntilKilled) {
  int Error = 0;
  auto Child = TSpawnedProcess::Start(ChildArgs({"hold"}), {}, Error);
  ASSERT_NE(Child, nullptr);
  EXPECT_EQ(Child->WaitFor(20, Error), TProcessWaitResult::Running);
  int Code = -1;
  EXPECT_EQ(Child->ReadExitCode(Code, Error), TProcessWaitResult::Running);
  EXPECT_TRUE(Child->StillActive());
  EXPECT_TRUE(IsChild(Child->Pid()));

  // Kill blocks until the child is reaped, so the checks below need no wait. ReadExitCode then
  // answers from the kept code, 128 + 9 = 137 for SIGKILL.
  EXPECT_TRUE(Child->Kill());
  EXPECT_FALSE(Child->StillActive());
  EXPECT_EQ(Child->ReadExitCode(Code, Error), TProcessWaitResult::Ended);
  EXPECT_EQ(Code, 128 + 9);
  EXPECT_FALSE(IsChild(Child->Pid()));  // reaped, not a zombie
}

TEST(SpawnedProcess, DroppedChildrenAreReapedWhenTheyEnd) {
  int Error = 0;
  int Running = 0;
  {
    // Quick may or may not have ended when the block closes: its destructor reaps it at once or
    // hands it to the reaper, and both ways must leave no zombie.
    auto Quick = TSpawnedProcess::Start(ChildArgs({"exit", "0"}), {}, Error);
    auto Holding = TSpawnedProcess::Start(ChildArgs({"hold"}), {}, Error);
    ASSERT_NE(Quick, nullptr);
    ASSERT_NE(Holding, nullptr);
    Running = Holding->Pid();
  }
  // Dropping a handle never ends its child.
  const auto Children = ChildrenOfThisProcess();
  ASSERT_TRUE(IsChild(Running));
  for (const auto& Child : Children) {
    if (Child.Pid == Running) {
      EXPECT_NE(Child.State, 'Z');
    }
  }
  // WaitForDroppedChildren would block for as long as the held child runs, so the kill has to come
  // first.
  PlatformTesting::KillProcess(Running);
  WaitForDroppedChildren();
  EXPECT_TRUE(ChildrenOfThisProcess().empty());
}

TEST(SpawnedProcess, ANewSessionIsLedByTheChild) {
  for (bool NewSession : {false, true}) {
    int Error = 0;
    TSpawnOptions Options;
    Options.NewSession = NewSession;
    auto Child = TSpawnedProcess::Start(ChildArgs({"hold"}), Options, Error);
    ASSERT_NE(Child, nullptr);
    // The session is set before the program runs, so it shows from the start.
    int Seen = 0;
    for (const auto& Info : ChildrenOfThisProcess()) {
      if (Info.Pid != Child->Pid()) continue;
      ++Seen;
      // A session's number is the process number of its leader, so the two are equal only when the
      // child called setsid.
      EXPECT_EQ(Info.Session == Child->Pid(), NewSession);
    }
    // Without this count the loop would also pass if the child were not listed at all.
    EXPECT_EQ(Seen, 1);
    EXPECT_TRUE(Child->Kill());
  }
}

}  // namespace
}  // namespace Platform
