/*
 * Exercises the file routines on real files in temporary folders, one per test. The in-use rules
 * are checked from both sides, with a child process holding a file and with a TFileStream opened
 * here. After a refusal the tests often read the files again, because a false result alone would
 * not show that the contents survived.
 */
#include "Platform/FileServices.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/FileTestSupport.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using FileTesting::HoldOpenUntilReleased;
using FileTesting::U;
using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::TTempDir;
using PlatformTesting::WriteFileBytes;

TEST(FileServices, DeleteAndRenameAreRefusedWhileAnotherProcessHasTheFileOpen) {
  TTempDir Dir;
  const std::string Name = Dir.File("db.vdb");
  const std::string Moved = Dir.File("moved.vdb");
  WriteFileBytes(Name, "data");
  TChildProcess Child(HoldOpenUntilReleased(Name));
  // Waits for the child's signal before testing, so the refusals below do not depend on how fast
  // the child starts.
  Child.WaitForSignal();
  EXPECT_FALSE(DeleteFile(U(Name)));
  EXPECT_FALSE(RenameFile(U(Name), U(Moved)));
  EXPECT_EQ(ReadFileBytes(Name), "data");
  EXPECT_FALSE(FileExists(U(Moved)));

  Child.Release();
  // Once the child has ended its lock is gone, and the same rename that was refused must now
  // succeed.
  ASSERT_EQ(Child.Wait(), 0);
  EXPECT_TRUE(RenameFile(U(Name), U(Moved)));
  EXPECT_TRUE(DeleteFile(U(Moved)));
  EXPECT_FALSE(FileExists(U(Moved)));
  EXPECT_FALSE(DeleteFile(U(Moved)));
}

// flock belongs to the open, not to the process, so a stream in this process conflicts with the
// second open made by DeleteFile.
TEST(FileServices, AnOpenInThisProcessAlsoCountsAsInUse) {
  TTempDir Dir;
  const std::string Name = Dir.File("open.txt");
  WriteFileBytes(Name, "x");
  {
    TFileStream Stream(U(Name), fmOpenRead);
    EXPECT_FALSE(DeleteFile(U(Name)));
  }
  // The inner block has destroyed the stream, which frees the file.
  EXPECT_TRUE(DeleteFile(U(Name)));
  EXPECT_FALSE(DeleteFile(U(Dir.Path())));  // folders are not files
}

TEST(FileServices, RenameNeverReplacesAnExistingTarget) {
  TTempDir Dir;
  WriteFileBytes(Dir.File("a"), "A");
  WriteFileBytes(Dir.File("b"), "B");
  // The contents are compared afterwards to show that neither file was touched.
  EXPECT_FALSE(RenameFile(U(Dir.File("a")), U(Dir.File("b"))));
  EXPECT_EQ(ReadFileBytes(Dir.File("a")), "A");
  EXPECT_EQ(ReadFileBytes(Dir.File("b")), "B");
  EXPECT_FALSE(RenameFile(U(Dir.File("missing")), U(Dir.File("c"))));
}

TEST(FileServices, CopyFileRefusesWhatWouldLoseDataAndReportsOnlyRealCopies) {
  TTempDir Dir;
  const std::string Source = Dir.File("src.bin");
  const std::string Target = Dir.File("dst.bin");
  std::string Big(200001, 'x');
  // 200001 bytes exceed three buffers of 65536 (196608), so the copy needs a fourth, partial read
  // of 3393 bytes; the differing last byte shows that the tail arrived.
  Big[200000] = 'y';
  WriteFileBytes(Source, Big);
  // A date far in the past cannot be mistaken for the time at which the copy was made.
  FileSetDate(U(Source), 1000000000);

  EXPECT_TRUE(CopyFile(U(Source), U(Target), true));
  EXPECT_EQ(ReadFileBytes(Target), Big);
  EXPECT_EQ(FileAge(U(Target)), 1000000000);

  // Different, shorter contents make it visible whether the target was replaced.
  WriteFileBytes(Target, "other");
  EXPECT_FALSE(CopyFile(U(Source), U(Target), true));  // fail if exists
  EXPECT_EQ(ReadFileBytes(Target), "other");
  EXPECT_TRUE(CopyFile(U(Source), U(Target), false));
  EXPECT_EQ(ReadFileBytes(Target), Big);

  // Onto itself, by the same name or through a hard link: refused, content intact.
  EXPECT_FALSE(CopyFile(U(Source), U(Source), false));
  // A hard link shares the inode, so comparing names would miss it while comparing device and
  // inode does not.
  ASSERT_EQ(::link(Source.c_str(), Dir.File("link.bin").c_str()), 0);
  EXPECT_FALSE(CopyFile(U(Source), U(Dir.File("link.bin")), false));
  EXPECT_EQ(ReadFileBytes(Source), Big);

  EXPECT_FALSE(CopyFile(U(Dir.File("missing")), U(Target), false));
  EXPECT_EQ(ReadFileBytes(Target), Big);
  // A folder can be opened for reading, but it is not a regular file; the refusal comes before the
  // target would be created.
  EXPECT_FALSE(CopyFile(U(Dir.Path()), U(Dir.File("dircopy")), false));
  EXPECT_FALSE(FileExists(U(Dir.File("dircopy"))));

  // A target another open is using is not overwritten.
  {
    // Even a stream that lets others share the file blocks the copy, which needs the target to
    // itself.
    TFileStream Open(U(Target), fmOpenRead | fmShareDenyNone);
    // The source now differs from the target, so an unwanted copy would show in the final
    // comparison.
    WriteFileBytes(Source, "new");
    EXPECT_FALSE(CopyFile(U(Source), U(Target), false));
  }
  EXPECT_EQ(ReadFileBytes(Target), Big);
}

TEST(FileServices, NamePartsFollowTheLastDelimiterAndDot) {
  struct TCase {
    const char16_t *Name, *Ext, *FileName, *Path, *Dir, *Changed;
  };
  // The rows include a dot in a folder name, a name that starts with its dot, a trailing
  // delimiter, the root and a doubled delimiter.
  const TCase Cases[] = {
      {u"/data/db.vdb", u".vdb", u"db.vdb", u"/data/", u"/data", u"/data/db.log"},
      {u"db.tar.gz", u".gz", u"db.tar.gz", u"", u"", u"db.tar.log"},
      {u"/data.d/db", u"", u"db", u"/data.d/", u"/data.d", u"/data.d/db.log"},
      {u"/db", u"", u"db", u"/", u"/", u"/db.log"},
      {u"dir/", u"", u"", u"dir/", u"dir", u"dir/.log"},
      {u".profile", u".profile", u".profile", u"", u"", u".log"},
      {u"a//b", u"", u"b", u"a//", u"a//", u"a//b.log"},
  };
  for (const TCase& Case : Cases) {
    const UnicodeString Name = Case.Name;
    EXPECT_EQ(ExtractFileExt(Name), Case.Ext) << UnicodeToUtf8(Name);
    EXPECT_EQ(ExtractFileName(Name), Case.FileName) << UnicodeToUtf8(Name);
    EXPECT_EQ(ExtractFilePath(Name), Case.Path) << UnicodeToUtf8(Name);
    EXPECT_EQ(ExtractFileDir(Name), Case.Dir) << UnicodeToUtf8(Name);
    EXPECT_EQ(ChangeFileExt(Name, u".log"), Case.Changed) << UnicodeToUtf8(Name);
  }
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a"), u"/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"/a/"), u"/a/");

  EXPECT_EQ(ExpandFileName(u"/a/./b//c/../d"), u"/a/b/d");
  // Steps above the root are dropped and the trailing delimiter is kept.
  EXPECT_EQ(ExpandFileName(u"/../x/"), u"/x/");
  EXPECT_EQ(ExpandFileName(u"/"), u"/");
  char Current[4096];
  ASSERT_NE(::getcwd(Current, sizeof Current), nullptr);
  // "x" is cancelled by ".." as text alone, so no folder of that name has to exist.
  EXPECT_EQ(ExpandFileName(u"x/../y.txt"), U(std::string(Current) + "/y.txt"));
}

TEST(FileServices, AFolderThatCannotBeMadeIsNamedWithTheReason) {
  TTempDir Dir;
  WriteFileBytes(Dir.File("plain"), "a file, not a folder");
  // 300 characters exceed the usual limit of 255 bytes for one name, so mkdir itself refuses.
  const std::string Long(300, 'n');
  for (const auto& [Folder, Why] : std::vector<std::pair<std::string, std::string>>{
           {Dir.File("plain/sub/more"), Dir.File("plain") + ": Not a directory"},
           {Dir.File(Long + "/sub"), Dir.File(Long) + ": File name too long"},
       }) {
    std::string Said;
    EXPECT_FALSE(ForceDirectories(U(Folder), Said));
    // The reason names the first folder that failed, not the deeper one asked for: the recursion
    // returns at once and leaves Why as the inner call set it.
    EXPECT_EQ(Said, Why);
  }
}

TEST(FileServices, ALinkIsASecondNameOfOneFileAndAnExclusiveHoldIsSeenFromOutside) {
  TTempDir Dir;
  WriteFileBytes(Dir.File("data"), "bytes");
  EXPECT_TRUE(LinkFile(U(Dir.File("data")), U(Dir.File("second"))));
  EXPECT_EQ(ReadFileBytes(Dir.File("second")), "bytes");
  // The name is taken by now, and a link never replaces an existing file.
  EXPECT_FALSE(LinkFile(U(Dir.File("data")), U(Dir.File("second"))));
  EXPECT_FALSE(LinkFile(U(Dir.File("missing")), U(Dir.File("third"))));
  EXPECT_FALSE(FileHeldExclusively(U(Dir.File("data"))));
  {
    // Held under one name, it is held under the other: the lock is the file's.
    TFileStream Holder(U(Dir.File("data")), fmOpenRead | fmShareExclusive);
    EXPECT_TRUE(FileHeldExclusively(U(Dir.File("second"))));
  }
  {
    TFileStream Reader(U(Dir.File("data")), fmOpenRead | fmShareDenyNone);
    // A shared hold does not refuse the shared probe, so it is not reported as exclusive.
    EXPECT_FALSE(FileHeldExclusively(U(Dir.File("data"))));
  }
  EXPECT_FALSE(FileHeldExclusively(U(Dir.File("missing"))));
}

TEST(FileServices, FoldersDatesAndListingsByMask) {
  TTempDir Dir;
  const UnicodeString Deep = U(Dir.File("a/b/c"));
  // The trailing delimiter must not produce an extra, empty folder level.
  EXPECT_TRUE(ForceDirectories(Deep + u"/"));
  EXPECT_TRUE(DirectoryExists(Deep));
  EXPECT_FALSE(FileExists(Deep));
  // A folder that already exists counts as success.
  EXPECT_TRUE(ForceDirectories(Deep));

  WriteFileBytes(Dir.File("one.log"), "1");
  WriteFileBytes(Dir.File("two.log"), "22");
  WriteFileBytes(Dir.File("two.logx"), "");
  WriteFileBytes(Dir.File("noext"), "");
  // 86400 seconds is exactly one day after the POSIX epoch.
  EXPECT_TRUE(FileSetDate(U(Dir.File("two.log")), 86400));
  EXPECT_EQ(FileAge(U(Dir.File("two.log"))), 86400);
  EXPECT_EQ(FileAge(U(Dir.File("missing"))), -1);

  const auto Logs = FindFiles(U(Dir.File("*.log")));
  // "two.logx" stays out because the mask must cover the whole name.
  ASSERT_EQ(Logs.size(), 2u);
  EXPECT_EQ(Logs[0].Name, u"one.log");
  EXPECT_EQ(Logs[1].Name, u"two.log");
  EXPECT_EQ(Logs[1].Size, 2);
  EXPECT_EQ(Logs[1].Age, 86400);
  // '?' stands for the 'w', and the final '*' accepts both "log" and "logx".
  EXPECT_EQ(FindFiles(U(Dir.File("t?o.*"))).size(), 2u);
  EXPECT_EQ(FindFiles(U(Dir.File("*.*"))).size(), 4u);  // every file, dots or not
  // The fifth entry is the folder "a" made above; its subfolders are not listed.
  EXPECT_EQ(FindFiles(U(Dir.File("*")), true).size(), 5u);
  EXPECT_TRUE(FindFiles(U(Dir.File("nowhere/*"))).empty());
}

}  // namespace
}  // namespace Platform
