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

// A stamp tells a copy is current only once the clock passed its tick: a time ahead of the
// clock, or within the last tick, may yet be given to another rewrite. Times well in the past
// are settled, whole seconds as much as finer ones.
TEST(FileStamp, AStampIsSettledOnlyOnceTheClockPassedItsTick) {
  PlatformTesting::TTempDir Dir;
  const UnicodeString Name = Utf8ToUnicode(Dir.File("a.bin"));
  PlatformTesting::WriteFileBytes(Dir.File("a.bin"), "abcd");
  const std::int64_t Now = FileAge(Name);
  EXPECT_FALSE(StampSettled(TFileStamp{}));
  ASSERT_TRUE(FileSetDate(Name, Now + 3600));
  EXPECT_FALSE(StampSettled(FileStampOf(Name)));
  ASSERT_TRUE(FileSetDate(Name, Now - 3600));
  ASSERT_EQ(FileStampOf(Name).ModifiedNanoseconds, 0);
  EXPECT_TRUE(StampSettled(FileStampOf(Name)));
  TFileStamp Fine = FileStampOf(Name);
  Fine.ModifiedNanoseconds = 123456789;
  EXPECT_TRUE(StampSettled(Fine));
}

// A writer that has just written a file it holds puts its time back to one the clock has
// passed: the stamp is settled at once, no later rewrite (with the clock's time or under the
// discipline) can leave it again, and the time stays past every stamp it must follow. Where
// that time is not past them, the time goes just past the latest, never settled.
TEST(FileStamp, AJustWrittenFileIsGivenASettledTimePastTheStampsItFollows) {
  PlatformTesting::TTempDir Dir;
  const UnicodeString Name = Utf8ToUnicode(Dir.File("a.bin"));
  PlatformTesting::WriteFileBytes(Dir.File("a.bin"), "abcd");
  ASSERT_TRUE(FileSetDate(Name, FileAge(Name) - 3600));
  TFileStream File(Name, fmOpenReadWrite | fmShareExclusive);
  const TFileStamp Old = FileStampOf(File);
  File.WriteBuffer("wxyz", 4);
  const TFileStamp Written = FileStampOf(File);
  EXPECT_TRUE(SettleStamp(File, {Old, TFileStamp{}}));
  const TFileStamp Settled = FileStampOf(File);
  EXPECT_TRUE(StampSettled(Settled));
  EXPECT_TRUE(Settled.ModifiedSeconds > Old.ModifiedSeconds);
  EXPECT_TRUE(Settled.ModifiedSeconds < Written.ModifiedSeconds ||
              (Settled.ModifiedSeconds == Written.ModifiedSeconds &&
               Settled.ModifiedNanoseconds <= Written.ModifiedNanoseconds));
  EXPECT_TRUE(SettleStamp(File, {Old}));
  EXPECT_EQ(FileStampOf(File), Settled);

  // A rewrite of the same size by a writer that sets no time, at once, is another stamp.
  File.Seek(0, soBeginning);
  File.WriteBuffer("abcd", 4);
  EXPECT_NE(FileStampOf(File), Settled);

  // A stamp to follow that lies past the settled time (ahead of the clock here): the time goes
  // just past it, unsettled.
  ASSERT_TRUE(FileSetDate(Name, FileAge(Name) + 3600));
  TFileStamp Ahead = FileStampOf(File);
  ASSERT_EQ(Ahead.ModifiedNanoseconds, 0);
  Ahead.ModifiedSeconds -= 1800;
  EXPECT_FALSE(SettleStamp(File, {Old, Ahead}));
  const TFileStamp After = FileStampOf(File);
  EXPECT_EQ(After.ModifiedSeconds, Ahead.ModifiedSeconds);
  EXPECT_EQ(After.ModifiedNanoseconds, 1);

  // Under the seam nothing is set.
  File.WriteBuffer("efgh", 4);
  SimulateWholeSecondFileTimes(true);
  const TFileStamp Seamed = FileStampOf(File);
  EXPECT_FALSE(SettleStamp(File, {Old}));
  EXPECT_EQ(FileStampOf(File), Seamed);
  SimulateWholeSecondFileTimes(false);
}

// A file whose time is not past a stamp it must follow (here one ahead of the clock) is put just
// past it, as StampLaterThanReplaced puts it; for a file just written the time is set without a
// look at it first. Each time the stamp given back is the file's.
TEST(FileStamp, ASettledTimeGoesPastAStampAheadOfTheFileAndIsGivenBack) {
  PlatformTesting::TTempDir Dir;
  const UnicodeString Name = Utf8ToUnicode(Dir.File("a.bin"));
  PlatformTesting::WriteFileBytes(Dir.File("a.bin"), "abcd");
  TFileStream File(Name, fmOpenReadWrite | fmShareExclusive);
  const TFileStamp Old = FileStampOf(File);
  for (const bool Written : {false, true}) {
    SCOPED_TRACE(Written ? "just written" : "looked at first");
    File.WriteBuffer("wxyz", 4);
    TFileStamp Ahead = FileStampOf(File);
    Ahead.ModifiedSeconds += 3600;
    Ahead.ModifiedNanoseconds = 123456789;
    TFileStamp Given;
    EXPECT_FALSE(Written ? SettleWrittenStamp(File, {Old, Ahead}, &Given)
                         : SettleStamp(File, {Old, Ahead}, &Given));
    EXPECT_EQ(Given, FileStampOf(File));
    EXPECT_EQ(Given.ModifiedSeconds, Ahead.ModifiedSeconds);
    EXPECT_EQ(Given.ModifiedNanoseconds, Ahead.ModifiedNanoseconds + 1);

    // Written again and settled past the stamp it followed a moment ago (its own old one).
    const TFileStamp Own = FileStampOf(File);
    ASSERT_TRUE(FileSetDate(Name, FileAge(Name) - 7200));
    const TFileStamp Back = FileStampOf(File);
    File.WriteBuffer("abcd", 4);
    EXPECT_TRUE(Written ? SettleWrittenStamp(File, {Back}, &Given)
                        : SettleStamp(File, {Back}, &Given));
    EXPECT_EQ(Given, FileStampOf(File));
    EXPECT_TRUE(StampSettled(Given));
    EXPECT_NE(Given, Own);
  }
}

// The seam: whole-second times that this process may not set.
TEST(FileStamp, WholeSecondTimesThatCannotBeSetAsAFileSystemShowsThem) {
  PlatformTesting::TTempDir Dir;
  const UnicodeString Name = Utf8ToUnicode(Dir.File("a.bin"));
  PlatformTesting::WriteFileBytes(Dir.File("a.bin"), "abcd");
  ASSERT_TRUE(FileSetDate(Name, FileAge(Name) + 1000));
  TFileStream File(Name, fmOpenReadWrite | fmShareExclusive);
  const TFileStamp Before = FileStampOf(File);
  File.WriteBuffer("wxyz", 4);
  SimulateWholeSecondFileTimes(true);
  const TFileStamp Written = FileStampOf(File);
  EXPECT_EQ(Written.ModifiedNanoseconds, 0);
  EXPECT_FALSE(StampLaterThan(File, Before));
  EXPECT_FALSE(StampLaterThanReplaced(File, Before));
  EXPECT_EQ(FileStampOf(File), Written);
  SimulateWholeSecondFileTimes(false);
  EXPECT_LT(FileStampOf(File).ModifiedSeconds, Before.ModifiedSeconds);
}

}  // namespace
}  // namespace Platform
