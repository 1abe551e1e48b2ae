/*
 * Runs a small test child program through CreateProcessAndWait and checks what can be seen from
 * outside: the returned exit code, the bytes in the redirection files, and the children this
 * process still has. The child's first argument picks what it does, such as ending with a code,
 * echoing its arguments or staying alive. Cases that leave a child running must kill and reap it
 * before they end, because other cases look at the children of the whole process.
 */
#include "KVProcCl/CreateProcessAndWait.h"

#include <string>

#include <gtest/gtest.h>

#include "KVProcCl/KVProcClTesting.h"
#include "Platform/Exception.h"
#include "Platform/FileServices.h"
#include "Platform/SpawnedProcess.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/FileTestSupport.h"
#include "PlatformTesting/SpawnTesting.h"
#include "PlatformTesting/TempDir.h"

namespace KVProcCl {
namespace {

using Platform::TFileStream;
using PlatformTesting::ChildrenOfThisProcess;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TTempDir;
using PlatformTesting::WriteFileBytes;
using Testing::Bytes;
using Testing::ChildCommand;
using Testing::U;

// Gives the message of the exception that a failed start raises. When nothing is thrown it gives a
// fixed text, so a start that succeeds shows up as an ordinary mismatch in the caller's EXPECT_EQ.
std::string StartFailure(const UnicodeString& CommandLine, const UnicodeString& Output = u"") {
  try {
    CreateProcessAndWait(CommandLine, InfiniteWait, 1, u"", Output);
  } catch (const Platform::Exception& E) {
    return E.Message();
  }
  return "no exception";
}

TEST(CreateProcessAndWait, GivesTheProgramsExitCode) {
  // 200 is there because it does not fit a signed byte: a code narrowed that way would come back
  // as -56.
  for (int Code : {0, 3, 200}) {
    EXPECT_EQ(CreateProcessAndWait(ChildCommand("exit " + std::to_string(Code)), InfiniteWait),
              Code);
  }
}

TEST(CreateProcessAndWait, AProgramThatCannotStartRaisesWithTheSystemText) {
  TTempDir Dir;
  // Without redirection the command line stands between the two "::" marks, quotes included,
  // followed by the system's reason.
  EXPECT_EQ(StartFailure(u"/no/such/program -x \"a b\""),
            "Failed to execute program.  :: /no/such/program -x \"a b\"::No such file or "
            "directory");
  // With redirection the message leaves the command line out.
  EXPECT_EQ(StartFailure(u"/no/such/program", U(Dir.File("out.txt"))),
            "Failed to execute program.  :: No such file or directory");
}

TEST(CreateProcessAndWait, ArgumentsArriveByteForByte) {
  TTempDir Dir;
  const UnicodeString Output = U(Dir.File("args.out"));
  // Nothing here is interpreted by anything but the quoting rules: no shell sees it.
  EXPECT_EQ(CreateProcessAndWait(
                ChildCommand("args \"a b\" \"say \\\"hi\\\"\" $HOME 'x y' *.txt \"\" a;b|c"),
                InfiniteWait, 1, u"", Output),
            0);
  // The child ends each argument with one zero byte, so the empty argument "" shows as two zero
  // bytes in a row after *.txt. Single quotes do not group: 'x y' arrives as the two arguments 'x
  // and y'. Bytes drops the literal's own terminator but keeps the last written \0.
  EXPECT_EQ(ReadFileBytes(Dir.File("args.out")),
            Bytes("a b\0say \"hi\"\0$HOME\0'x\0y'\0*.txt\0\0a;b|c\0"));
}

TEST(CreateProcessAndWait, RedirectsStandardInputOutputAndErrorToFiles) {
  TTempDir Dir;
  WriteFileBytes(Dir.File("in.txt"), "line one\nline two\n");
  EXPECT_EQ(CreateProcessAndWait(ChildCommand("streams"), InfiniteWait, 1, U(Dir.File("in.txt")),
                                 U(Dir.File("out.txt"))),
            0);
  // Standard error has no file name of its own: its line lands in the output file, after the
  // copied input.
  EXPECT_EQ(ReadFileBytes(Dir.File("out.txt")), "line one\nline two\nto stderr\n");

  // An output file is created anew: what it held before is gone.
  WriteFileBytes(Dir.File("in.txt"), "short\n");
  EXPECT_EQ(CreateProcessAndWait(ChildCommand("streams"), InfiniteWait, 1, U(Dir.File("in.txt")),
                                 U(Dir.File("out.txt"))),
            0);
  // 16 bytes now, against 28 from the first run, so a tail left over from the longer output would
  // be seen here.
  EXPECT_EQ(ReadFileBytes(Dir.File("out.txt")), "short\nto stderr\n");
}

TEST(CreateProcessAndWait, UsesTheCallersHandlesAndLeavesThemOpen) {
  TTempDir Dir;
  WriteFileBytes(Dir.File("in.txt"), "given\n");
  // Both streams stay owned by this case; Start only carries their descriptors, so they must
  // outlive the call.
  TFileStream In(U(Dir.File("in.txt")), Platform::fmOpenRead);
  TFileStream Out(U(Dir.File("out.txt")), Platform::fmCreate);
  TProcessStart Start;
  Start.WaitMilliseconds = InfiniteWait;
  Start.InputHandle = In.Handle();
  Start.OutputHandle = Out.Handle();
  // A file name is ignored for a direction whose handle is given.
  Start.OutputFileName = U(Dir.File("unused.txt"));
  // This overload takes the arguments as a list, so the program's path needs no quoting as it does
  // in ChildCommand.
  EXPECT_EQ(CreateProcessAndWait({U(PlatformTesting::TestChildProgram()), u"streams"}, Start), 0);
  EXPECT_FALSE(Platform::FileExists(U(Dir.File("unused.txt"))));
  // Still open: the program's writes moved the shared offset, and this one goes after them.
  EXPECT_EQ(Out.Write("after\n", 6), 6);
  EXPECT_EQ(ReadFileBytes(Dir.File("out.txt")), "given\nto stderr\nafter\n");
}

TEST(CreateProcessAndWait, AnOutputFileHeldByAnotherProcessMovesToTheNextFreeName) {
  TTempDir Dir;
  WriteFileBytes(Dir.File("run.out"), "theirs");
  PlatformTesting::TChildProcess Holder(
      Platform::FileTesting::HoldOpenUntilReleased(Dir.File("run.out")));
  // The run may start only after the holder has signalled that it has the file open. Before that,
  // run.out could still look free and would be overwritten.
  Holder.WaitForSignal();
  EXPECT_EQ(CreateProcessAndWait(ChildCommand("args first"), InfiniteWait, 1, u"",
                                 U(Dir.File("run.out"))),
            0);
  EXPECT_EQ(ReadFileBytes(Dir.File("run.out")), "theirs");
  // The character before the first dot, the "n" of run.out, is replaced by the number of the try,
  // which gives ru1.out.
  EXPECT_EQ(ReadFileBytes(Dir.File("ru1.out")), Bytes("first\0"));

  // While the first free name is held as well, the next digit is taken.
  PlatformTesting::TChildProcess Holder1(
      Platform::FileTesting::HoldOpenUntilReleased(Dir.File("ru1.out")));
  Holder1.WaitForSignal();
  // The search starts again from run.out: that is held, try 1 gives ru1.out, held too, and try 2
  // gives ru2.out.
  EXPECT_EQ(CreateProcessAndWait(ChildCommand("args second"), InfiniteWait, 1, u"",
                                 U(Dir.File("run.out"))),
            0);
  EXPECT_EQ(ReadFileBytes(Dir.File("ru1.out")), Bytes("first\0"));
  EXPECT_EQ(ReadFileBytes(Dir.File("ru2.out")), Bytes("second\0"));
  Holder.Release();
  Holder1.Release();
  EXPECT_EQ(Holder.Wait(), 0);
  EXPECT_EQ(Holder1.Wait(), 0);
}

TEST(CreateProcessAndWait, AWaitThatRunsOutLeavesTheProgramRunning) {
  // The child stays alive until it is killed, so a wait of 10 milliseconds is sure to run out.
  EXPECT_EQ(CreateProcessAndWait(ChildCommand("hold"), 10), StillActiveExitCode);
  const auto Children = ChildrenOfThisProcess();
  // ASSERT, because the next lines read Children[0].
  ASSERT_EQ(Children.size(), 1u);
  // 'Z' is the state of a process that has ended but has not been reaped; the child must still be
  // truly running.
  EXPECT_NE(Children[0].State, 'Z');
  // Once it ends it is reaped, though nobody holds a handle on it any more.
  PlatformTesting::KillProcess(Children[0].Pid);
  // The kill alone does not remove the child from the process table. Without waiting for the
  // background reaping, the check below would race with it.
  Platform::WaitForDroppedChildren();
  EXPECT_TRUE(ChildrenOfThisProcess().empty());
}

TEST(CreateProcessAndWait, AWaitThatRunsOutKillsTheProgramWhenAsked) {
  EXPECT_EQ(
      CreateProcessAndWait(ChildCommand("hold"), 10, 1, u"", u"", false, NoHandle, NoHandle, true),
      TerminatedExitCode);
  // Nothing is waited for here, unlike in the case above: the killed program must already be
  // reaped when the call returns.
  EXPECT_TRUE(ChildrenOfThisProcess().empty());
}

TEST(CreateProcessAndWait, TheProgramInheritsNoOtherDescriptorOfTheCaller) {
  TTempDir Dir;
  WriteFileBytes(Dir.File("held.txt"), "x");
  const int Careless = PlatformTesting::OpenInheritable(Dir.File("held.txt"));
  // A number below 3 would coincide with a standard stream, and the child's list could not tell
  // the two apart.
  ASSERT_GE(Careless, 3);
  TFileStream Kept(U(Dir.File("kept.txt")), Platform::fmCreate);
  EXPECT_EQ(CreateProcessAndWait(ChildCommand("fds"), InfiniteWait, 1, u"", U(Dir.File("fds.txt"))),
            0);
  PlatformTesting::CloseDescriptor(Careless);
  // The child lists its open descriptors. Neither Careless, which was opened to be inheritable,
  // nor the file of Kept may be among them.
  EXPECT_EQ(ReadFileBytes(Dir.File("fds.txt")), "0 1 2");
}

TEST(CreateProcessAndWait, ADetachedProgramLeadsASessionOfItsOwn) {
  // A wait of 0 returns at once, while the program is still running.
  EXPECT_EQ(CreateProcessAndWait(ChildCommand("hold"), 0, 1, u"", u"", true), StillActiveExitCode);
  const auto Children = ChildrenOfThisProcess();
  ASSERT_EQ(Children.size(), 1u);
  // A session's id is the process id of its leader, so equal numbers mean that the child leads its
  // session rather than sharing this process's.
  EXPECT_EQ(Children[0].Session, Children[0].Pid);
  PlatformTesting::KillProcess(Children[0].Pid);
  Platform::WaitForDroppedChildren();
}

}  // namespace
}  // namespace KVProcCl
