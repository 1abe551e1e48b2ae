#include "Platform/KillPoint.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/PlatformText.h"
#include "Platform/PositionedIO.h"
#include "Platform/RangeLock.h"
#include "Platform/TFileStream.h"
#include "PlatformTesting/ChildProcess.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

using PlatformTesting::ReadFileBytes;
using PlatformTesting::TChildProcess;
using PlatformTesting::TTempDir;

constexpr int KilledBySigkill = 128 + 9;

// In a child armed at At: opens the empty file (its share-mode lock is step 1), writes
// "first" at 0 (step 2), locks a range (step 3), writes "second!!" at 5 (step 4) and empties
// the file (step 5). The child exits 0 only when nothing stopped it.
int Steps(const std::string& Name, std::uint64_t At, bool Torn) {
  PlatformTesting::WriteFileBytes(Name, "");
  TChildProcess Child([&](TChildProcess&) {
    ArmKillPoint(At, Torn);
    TFileStream File(Utf8ToUnicode(Name), fmOpenReadWrite);
    WriteAt(File, 0, "first", 5);
    TryLockRange(File.Handle(), 0, 1);
    WriteAt(File, 5, "second!!", 8);
    File.SetSize(0);
    return KillPointSteps() == 5 ? 0 : 1;
  });
  return Child.Wait();
}

TEST(KillPoint, EndsTheProcessJustBeforeTheChosenStep) {
  TTempDir Dir;
  const std::string Name = Dir.File("f");
  struct TCase {
    std::uint64_t At;
    int Code;
    std::string Left;
  } Cases[] = {{0, 0, ""},  // counts only
               {1, KilledBySigkill, ""},
               {2, KilledBySigkill, ""},
               {3, KilledBySigkill, "first"},
               {4, KilledBySigkill, "first"},
               {5, KilledBySigkill, "firstsecond!!"},
               {6, 0, ""}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.At);
    EXPECT_EQ(Steps(Name, Case.At, false), Case.Code);
    EXPECT_EQ(ReadFileBytes(Name), Case.Left);
  }
}

TEST(KillPoint, ATornWriteLeavesTheFirstHalfOfItsBytes) {
  TTempDir Dir;
  const std::string Name = Dir.File("f");
  EXPECT_EQ(Steps(Name, 4, true), KilledBySigkill);
  EXPECT_EQ(ReadFileBytes(Name), "firstseco");
  // A lock step has no bytes to tear: the process just ends there.
  EXPECT_EQ(Steps(Name, 3, true), KilledBySigkill);
  EXPECT_EQ(ReadFileBytes(Name), "first");
}

// A write cut as a kill cuts it: a write across a page boundary stops at the boundary, one
// within a page is not made at all.
TEST(KillPoint, APageCutWriteStopsAtItsFirstPageBoundary) {
  TTempDir Dir;
  const std::string Name = Dir.File("f");
  const std::int64_t Page = WritePageSize();
  struct TCase {
    const char* Name;
    std::int64_t At;
    std::int64_t Count;
    std::int64_t Left;  // the file's length after the kill
  } Cases[] = {{"across a boundary", Page - 10, 30, Page},
               {"across two boundaries", 5, 2 * Page + 10, Page},
               {"within a page", Page + 1, 100, 0}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    PlatformTesting::WriteFileBytes(Name, "");
    TChildProcess Child([&](TChildProcess&) {
      TFileStream File(Utf8ToUnicode(Name), fmOpenReadWrite);
      const std::string Bytes(static_cast<std::size_t>(Case.Count), 'w');
      ArmKillPoint(1, false, true);
      WriteAt(File, Case.At, Bytes.data(), Case.Count);
      return 0;
    });
    EXPECT_EQ(Child.Wait(), KilledBySigkill);
    const std::string Left = ReadFileBytes(Name);
    EXPECT_EQ(static_cast<std::int64_t>(Left.size()), Case.Left);
    if (Case.Left > 0) {
      EXPECT_EQ(Left.substr(static_cast<std::size_t>(Case.At)),
                std::string(static_cast<std::size_t>(Case.Left - Case.At), 'w'));
    }
  }
}

// A write of pieces is one step, cut as one write of the joined bytes would be.
TEST(KillPoint, AWriteOfPiecesIsOneStepCutAsOneWrite) {
  TTempDir Dir;
  const std::string Name = Dir.File("f");
  const std::int64_t Page = WritePageSize();
  PlatformTesting::WriteFileBytes(Name, "");
  const std::string First(static_cast<std::size_t>(Page - 10), 'a');
  const std::string Second(30, 'b');
  TChildProcess Child([&](TChildProcess&) {
    TFileStream File(Utf8ToUnicode(Name), fmOpenReadWrite);
    ArmKillPoint(2, false, true);
    WritePiecesAt(File, 0, {First, Second});  // step 1: written whole
    WritePiecesAt(File, 0, {Second, First});  // step 2: cut at the first page boundary
    return 0;
  });
  EXPECT_EQ(Child.Wait(), KilledBySigkill);
  const std::string Left = ReadFileBytes(Name);
  ASSERT_EQ(static_cast<std::int64_t>(Left.size()), Page + 20);
  EXPECT_EQ(Left.substr(0, static_cast<std::size_t>(Page)),
            Second + First.substr(0, static_cast<std::size_t>(Page) - Second.size()));
  EXPECT_EQ(Left.substr(static_cast<std::size_t>(Page)), std::string(20, 'b'));
}

}  // namespace
}  // namespace Platform
