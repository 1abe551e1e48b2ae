#include "UiSeam/EditorLauncher.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "PlatformTesting/TempDir.h"

namespace UiSeam {
namespace {

TEST(SystemEditorLauncher, StartsTheUsersEditorOnAFileThatExists) {
  PlatformTesting::TTempDir Dir;
  const std::string Log = Dir.File("db.log");
  PlatformTesting::WriteFileBytes(Log, "line\n");
  // An editor that ends at once with a code other than 0 counts as started, whether or not
  // it has ended by the time the launcher looks.
  setenv("VISUAL", "/bin/false", 1);
  SystemEditorLauncher Editor;
  EXPECT_TRUE(Editor.ShowFile(Platform::Utf8ToUnicode(Log)));
  EXPECT_FALSE(Editor.ShowFile(Platform::Utf8ToUnicode(Dir.File("missing.log"))));
}

TEST(SystemEditorLauncher, WithoutAnEditorOrADesktopStartsNothing) {
  PlatformTesting::TTempDir Dir;
  const std::string Log = Dir.File("db.log");
  PlatformTesting::WriteFileBytes(Log, "line\n");
  for (const char* Variable : {"VISUAL", "EDITOR", "DISPLAY", "WAYLAND_DISPLAY"})
    unsetenv(Variable);
  SystemEditorLauncher Editor;
  EXPECT_FALSE(Editor.ShowFile(Platform::Utf8ToUnicode(Log)));
  // A desktop session: the desktop's handler is tried, and its absence raises.
  setenv("DISPLAY", ":99", 1);
  setenv("PATH", Dir.Path().c_str(), 1);
  EXPECT_THROW(Editor.ShowFile(Platform::Utf8ToUnicode(Log)), Platform::Exception);
}

TEST(FunctionEditorLauncher, HandsTheFileToItsFunctionOrAnswersFalseWithoutOne) {
  FunctionEditorLauncher Unwired({});
  EXPECT_FALSE(Unwired.ShowFile(u"/tmp/x.log"));
  UnicodeString Seen;
  FunctionEditorLauncher Wired([&Seen](const UnicodeString& Name) {
    Seen = Name;
    return true;
  });
  EXPECT_TRUE(Wired.ShowFile(u"/tmp/x.log"));
  EXPECT_EQ(Seen, u"/tmp/x.log");
}

}  // namespace
}  // namespace UiSeam
