#include "KVProcCl/ShowFileInNotepad.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "KVProcCl/KVProcClTesting.h"
#include "Platform/SpawnedProcess.h"
#include "PlatformTesting/ScopedEnvironment.h"
#include "PlatformTesting/SpawnTesting.h"
#include "PlatformTesting/TempDir.h"

namespace KVProcCl {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TTempDir;
using Testing::Bytes;
using Testing::U;

// Points the editor variables at the test child, which writes its arguments into a FIFO and
// ends with exit code 1. The variables go back as they were afterwards, and every editor a
// case started has ended, for the cases that run after it in this process.
class ShowFileInNotepadTest : public testing::Test {
 protected:
  void SetUp() override { PlatformTesting::MakeFifo(FArgumentLog); }
  void TearDown() override { Platform::WaitForDroppedChildren(); }
  // What the editor got, once it has written it.
  std::string EditorArguments() { return ReadFileBytes(FArgumentLog); }

  TTempDir FDir;
  std::string FArgumentLog = FDir.File("editor-arguments");
  PlatformTesting::TScopedEnvironment FChildEditor{"KV_TEST_CHILD_EDITOR", FArgumentLog},
      FVisual{"VISUAL"}, FEditor{"EDITOR"};
};

TEST_F(ShowFileInNotepadTest, StartsTheVisualEditorWithTheFileNameAlone) {
  const std::string File = FDir.File("my log $USER \"1\".txt");
  PlatformTesting::WriteFileBytes(File, "log");
  setenv("VISUAL", PlatformTesting::TestChildProgram().c_str(), 1);
  setenv("EDITOR", "/no/such/editor", 1);
  EXPECT_TRUE(ShowFileInNotepad(U(File)));
  EXPECT_EQ(EditorArguments(), File + Bytes("\0"));
  Platform::WaitForDroppedChildren();
  EXPECT_TRUE(PlatformTesting::ChildrenOfThisProcess().empty());
}

TEST_F(ShowFileInNotepadTest, FallsBackToTheEditorVariable) {
  const std::string File = FDir.File("notes.txt");
  PlatformTesting::WriteFileBytes(File, "");
  setenv("VISUAL", "", 1);
  setenv("EDITOR", PlatformTesting::TestChildProgram().c_str(), 1);
  EXPECT_TRUE(ShowFileInNotepad(U(File)));
  EXPECT_EQ(EditorArguments(), File + Bytes("\0"));
}

TEST_F(ShowFileInNotepadTest, AMissingFileStartsNothing) {
  setenv("VISUAL", PlatformTesting::TestChildProgram().c_str(), 1);
  EXPECT_FALSE(ShowFileInNotepad(U(FDir.File("missing.txt"))));
  EXPECT_TRUE(PlatformTesting::ChildrenOfThisProcess().empty());
}

}  // namespace
}  // namespace KVProcCl
