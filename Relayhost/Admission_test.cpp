/*
 * Tests the checks a client meets at the door: replayed start keys, handshake rate, address form,
 * session keys, text made fit for the log, and the lookup of a database by name. The tests that
 * depend on time share a fixture that swaps the monotonic clock for a plain counter, so a minute
 * or a day passes by adding to NowMs. The others need no clock and compare results directly or run
 * through a table of cases.
 */
#include "Relayhost/Admission.h"

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "Platform/MonotonicClock.h"
#include "PlatformTesting/TempDir.h"
#include "Relayhost/HostLog.h"
#include "Relayhost/ServedDatabases.h"

namespace {

using namespace Relayhost;

class Admission : public ::testing::Test {
 protected:
  void SetUp() override {
    Platform::SetMonotonicClock([this] { return NowMs; });
  }
  // The replacement clock holds a pointer to this fixture, so it must be taken out before the
  // fixture is destroyed.
  void TearDown() override { Platform::SetMonotonicClock(nullptr); }
  std::int64_t NowMs = 1000;
};

TEST_F(Admission, AStartKeyIsAcceptedOnceIn24Hours) {
  TReplayGuard Guard;
  EXPECT_TRUE(Guard.AcceptOnce(46001.25));
  EXPECT_TRUE(Guard.AcceptOnce(46001.5));
  // Both keys were taken at 1000, so at 86400999 the first is still 1 ms short of a day. The
  // refused try must not restart its 24 hours, or the acceptance at 86401000 would fail.
  NowMs += 24LL * 3600 * 1000 - 1;
  EXPECT_FALSE(Guard.AcceptOnce(46001.25));
  NowMs += 1;
  EXPECT_TRUE(Guard.AcceptOnce(46001.25));  // a day later it is forgotten, and taken anew
  EXPECT_FALSE(Guard.AcceptOnce(46001.25));
}

TEST_F(Admission, HandshakesAreCountedPerPeerOverTheLastMinute) {
  THandshakeRate Rate(3);
  for (int I = 0; I < 3; ++I) EXPECT_TRUE(Rate.Allow("10.0.0.1")) << I;
  EXPECT_FALSE(Rate.Allow("10.0.0.1"));
  EXPECT_TRUE(Rate.Allow("10.0.0.2"));  // another peer has its own count
  // At 60999 the three handshakes allowed at 1000 are 59999 ms old and still fill the limit of 3.
  NowMs += 59999;
  EXPECT_FALSE(Rate.Allow("10.0.0.1"));
  // The first three have left the window; the two refused ones at 1000 and 60999 have not.
  NowMs += 1;
  EXPECT_TRUE(Rate.Allow("10.0.0.1"));
  NowMs += 60000;
  EXPECT_TRUE(Rate.Allow("10.0.0.1"));
}

TEST(AdmissionChecks, TellsDottedAddressesFromNames) {
  const struct {
    const char* Text;
    bool Address;
  } Cases[] = {{"127.0.0.1", true},  {"10.1.2.3", true},  {"255.255.255.255", true},
               {"256.1.1.1", false}, {"1.2.3", false},    {"1.2.3.4.5", false},
               {"1..2.3", false},    {"1.2.3.4 ", false}, {"TESTCLIENT01", false},
               {"", false},          {"1.2.3.4x", false}, {"0001.2.3.4", false}};
  for (const auto& Case : Cases) EXPECT_EQ(IsDottedIPv4(Case.Text), Case.Address) << Case.Text;
}

TEST(AdmissionChecks, SessionKeysAreTwentyRandomCapitals) {
  const std::string First = NewSessionKey(false);
  const std::string Second = NewSessionKey(false);
  EXPECT_TRUE(std::regex_match(First, std::regex("[A-Z]{20}"))) << First;
  EXPECT_TRUE(std::regex_match(Second, std::regex("[A-Z]{20}"))) << Second;
  EXPECT_NE(First, Second);
  EXPECT_EQ(NewSessionKey(true), "DEBUGKEYZ");
}

TEST(AdmissionChecks, PeerTextIsLoggedOnlyInAHarmlessForm) {
  EXPECT_EQ(THostLog::Safe("CLIENTS"), "CLIENTS");
  // The length 7 is passed because the text ends in a zero byte, which a plain C string would
  // lose.
  EXPECT_EQ(THostLog::Safe(std::string("A\r\nB\x7F\xC3\0", 7)), "A[0D][0A]B[7F][C3][00]");
  EXPECT_EQ(THostLog::Safe(std::string(150, 'x')), std::string(100, 'x') + "...");
}

TEST(AdmissionChecks, ADatabaseIsOneFileOfItsNameInTheServedFolders) {
  PlatformTesting::TTempDir Dir;
  std::filesystem::create_directories(Dir.File("a/SUB.VDB"));  // a folder never counts
  std::filesystem::create_directories(Dir.File("b"));
  // The names differ in case from the ones looked up, so the search must ignore case in both name
  // and extension.
  PlatformTesting::WriteFileBytes(Dir.File("a/Clients.vdb"), "");
  PlatformTesting::WriteFileBytes(Dir.File("a/TWICE.VDB"), "");
  PlatformTesting::WriteFileBytes(Dir.File("b/twice.VDB"), "");
  PlatformTesting::WriteFileBytes(Dir.File("b/OTHER.VIX"), "");
  const std::vector<std::string> Folders = {Dir.File("a"), Dir.File("b")};
  const struct {
    const char* Name;
    TLookup Result;
    const char* Path;
  } Cases[] = {{"CLIENTS", TLookup::Found, "a/Clients.vdb"},
               {"TWICE", TLookup::Ambiguous, ""},
               {"OTHER", TLookup::Missing, ""},
               {"SUB", TLookup::Missing, ""},
               {"", TLookup::Missing, ""}};
  for (const auto& Case : Cases) {
    std::string Path;
    EXPECT_EQ(FindServedDatabase(Folders, Case.Name, Path), Case.Result) << Case.Name;
    // Path is compared only for a found database; for the other results its content is left open.
    if (Case.Result == TLookup::Found) {
      EXPECT_EQ(Path, Dir.File(Case.Path));
    }
  }
}

}  // namespace
