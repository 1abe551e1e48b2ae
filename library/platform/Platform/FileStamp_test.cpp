#include "Platform/FileStamp.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/FileServices.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

TEST(FileStamp, ChangesWithEveryRewriteUnderTheWritersDiscipline) {
  PlatformTesting::TTempDir Dir;
  const UnicodeString Name = Utf8ToUnicode(Dir.File("a.bin"));
  EXPECT_FALSE(FileStampOf(Name).Exists);
  EXPECT_EQ(FileStampOf(Name), TFileStamp{});

  PlatformTesting::WriteFileBytes(Dir.File("a.bin"), "abcd");
  const TFileStamp First = FileStampOf(Name);
  ASSERT_TRUE(First.Exists);
  EXPECT_EQ(First.Size, 4);
  EXPECT_GT(First.Inode, 0u);

  // Many same-size rewrites in a row, far inside one tick of the file clock: each leaves a
  // stamp of its own, and the times only grow.
  TFileStamp Last = First;
  for (int I = 0; I < 50; ++I) {
    TFileStream File(Name, fmOpenReadWrite | fmShareExclusive);
    const TFileStamp Before = FileStampOf(File);
    EXPECT_EQ(Before, Last);
    File.WriteBuffer("wxyz", 4);
    EXPECT_TRUE(StampLaterThan(File, Before));
    const TFileStamp After = FileStampOf(File);
    EXPECT_NE(After, Before);
    EXPECT_TRUE(After.ModifiedSeconds > Before.ModifiedSeconds ||
                (After.ModifiedSeconds == Before.ModifiedSeconds &&
                 After.ModifiedNanoseconds > Before.ModifiedNanoseconds));
    EXPECT_EQ(FileStampOf(Name), After);
    Last = After;
  }

  // A file put in the place of another is another file, whatever its time and size.
  const TFileStamp Old = FileStampOf(Name);
  PlatformTesting::WriteFileBytes(Dir.File("b.bin"), "wxyz");
  ASSERT_TRUE(DeleteFile(Name));
  ASSERT_TRUE(RenameFile(Utf8ToUnicode(Dir.File("b.bin")), Name));
  EXPECT_NE(FileStampOf(Name).Inode, Old.Inode);

  // Another file's stamp, or none, moves nothing.
  TFileStream File(Name, fmOpenReadWrite | fmShareExclusive);
  const TFileStamp Mine = FileStampOf(File);
  EXPECT_TRUE(StampLaterThan(File, Old));
  EXPECT_TRUE(StampLaterThan(File, TFileStamp{}));
  EXPECT_EQ(FileStampOf(File), Mine);
  EXPECT_FALSE(FileStampOf(Utf8ToUnicode(Dir.Path())).Exists);
}

TEST(FileStamp, AWriteThatLeavesAnEarlierTimeIsMovedPastTheStampItFound) {
  // A file clock that lags the time a file carries (a coarse tick, a clock set back) must not
  // give a rewrite the stamp of what it replaced.
  PlatformTesting::TTempDir Dir;
  const UnicodeString Name = Utf8ToUnicode(Dir.File("a.bin"));
  PlatformTesting::WriteFileBytes(Dir.File("a.bin"), "abcd");
  const std::int64_t Ahead = FileAge(Name) + 1000;
  ASSERT_TRUE(FileSetDate(Name, Ahead));
  TFileStream File(Name, fmOpenReadWrite | fmShareExclusive);
  const TFileStamp Before = FileStampOf(File);
  ASSERT_EQ(Before.ModifiedSeconds, Ahead);
  File.WriteBuffer("wxyz", 4);
  ASSERT_LT(FileStampOf(File).ModifiedSeconds, Ahead);
  EXPECT_TRUE(StampLaterThan(File, Before));
  const TFileStamp After = FileStampOf(File);
  EXPECT_EQ(After.ModifiedSeconds, Ahead);
  EXPECT_EQ(After.ModifiedNanoseconds, Before.ModifiedNanoseconds + 1);
}

}  // namespace
}  // namespace Platform
