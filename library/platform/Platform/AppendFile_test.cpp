// Appending lines to a shared file on a disk that fills up: a line the disk takes only in part
// still ends as a line, and a file that keeps room past its end goes on taking lines. The disk
// is a small tmpfs of the test's own; where the system does not let the test mount one, the
// tests are skipped.

#include "Platform/AppendFile.h"

#include <string>

#include <gtest/gtest.h>

#include "PlatformTesting/SmallDisk.h"
#include "PlatformTesting/TempDir.h"

namespace Platform {
namespace {

class AppendOnAFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Disk.Mounted()) GTEST_SKIP() << "no tmpfs of the test's own (" << Disk.Why() << ")";
  }
  bool Append(const std::string& Line, std::int64_t KeepRoom = 0) {
    return AppendToFile(Utf8ToUnicode(Name), Line.data(), static_cast<std::int64_t>(Line.size()),
                        KeepRoom);
  }

  PlatformTesting::TTempDir Dir;
  PlatformTesting::TSmallDisk Disk{Dir.Path(), 1 << 20};
  std::string Name = Dir.File("shared.log");
};

// The file ends 10 bytes short of a page and the disk has no page left: a line of 100 bytes
// gets 10 of them written. The last of those becomes a line end, so the file still ends with a
// whole line, and the next line (once there is room) starts on its own.
TEST_F(AppendOnAFullDisk, ALineTheDiskTakesInPartStillEndsTheFileWhole) {
  ASSERT_TRUE(Append(std::string(4096 - 11, 'a') + "\n"));
  Disk.Fill();
  const std::string Line = std::string(99, 'b') + "\n";
  EXPECT_FALSE(Append(Line));
  const std::string After = PlatformTesting::ReadFileBytes(Name);
  ASSERT_GT(After.size(), 4096u - 10);
  EXPECT_EQ(After.back(), '\n');
  EXPECT_EQ(After.substr(4096 - 10), std::string(After.size() - (4096 - 10) - 1, 'b') + "\n");
  Disk.Free();
  ASSERT_TRUE(Append("next\n"));
  const std::string Last = PlatformTesting::ReadFileBytes(Name);
  EXPECT_EQ(Last.substr(Last.size() - 6), "\nnext\n");
}

// Each line keeps 64 KiB of disk past the file's end: filled up by another file, the disk
// still takes some hundred lines of this one, whole.
TEST_F(AppendOnAFullDisk, AFileThatKeepsRoomTakesLinesOnAFullDisk) {
  constexpr std::int64_t Room = 64 * 1024;
  ASSERT_TRUE(Append("first\n", Room));
  Disk.Fill();
  const std::string Line = std::string(99, 'c') + "\n";
  for (int I = 0; I < 500; ++I) ASSERT_TRUE(Append(Line, Room)) << I;
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Name).size(), 6u + 500 * Line.size());
}

}  // namespace
}  // namespace Platform
