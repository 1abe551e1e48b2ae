/*
 * Checks the quota on lines that peers cause, by writing bursts on a replaced clock and then
 * reading the log file back as text. The counts of lines, and the place of the summary line, show
 * what was written and what was only counted.
 */
#include "Relayhost/HostLog.h"

#include <algorithm>
#include <atomic>

#include <gtest/gtest.h>

#include "Platform/MonotonicClock.h"
#include "PlatformTesting/TempDir.h"

namespace {

using Relayhost::THostLog;

int CountOf(const std::string& Text, const std::string& Part) {
  int Count = 0;
  for (std::size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
    ++Count;
  return Count;
}

class HostLog : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::SetMonotonicClock([this] { return Clock.load(); });
  }
  void TearDown() override { Platform::SetMonotonicClock({}); }

  std::atomic<std::int64_t> Clock{5000000};
  PlatformTesting::TTempDir Dir;
};

TEST_F(HostLog, LinesPeersBringAboutAreCappedPerKindAndTheRestCounted) {
  const std::string File = Dir.File("host.log");
  {
    // The inner scope destroys the log before the file is read, since the destructor writes the
    // last summary.
    THostLog Log(File);
    for (int I = 0; I < 60; ++I)
      Log.PeerLine("closed connections", "closed peer " + std::to_string(I));
    // Another kind, and the server's own lines, are not held back by it.
    Log.PeerLine("refused handshakes", "refused one");
    Log.Line("session start");
    // Exactly one window later is already a new window, as the comparison is "greater or equal".
    Clock += THostLog::PeerWindowMs;
    Log.PeerLine("closed connections", "closed after the window");
    for (int I = 0; I < THostLog::PeerLinesPerWindow + 3; ++I)
      Log.PeerLine("closed connections", "closed again");
  }
  const std::string Text = PlatformTesting::ReadFileBytes(File);
  EXPECT_EQ(CountOf(Text, "closed peer "), THostLog::PeerLinesPerWindow);
  EXPECT_EQ(CountOf(Text, "refused one"), 1);
  EXPECT_EQ(CountOf(Text, "session start"), 1);
  // The count comes with the next line after the window; what is left at the end, at the end.
  const std::size_t LeftOut = Text.find("left out 10 more lines of closed connections");
  ASSERT_NE(LeftOut, std::string::npos) << Text;
  EXPECT_LT(LeftOut, Text.find("closed after the window"));
  EXPECT_EQ(CountOf(Text, "closed again"), THostLog::PeerLinesPerWindow - 1);
  EXPECT_NE(Text.find("left out 4 more lines of closed connections"), std::string::npos) << Text;
}

}  // namespace
