/*
 * Checks the command line from outside, through ParseHostCommandLine alone. The tests cover a line
 * that sets nearly everything, the shortest useful line with its defaults, a table of refused
 * lines with their exact messages, and the help text. No files are needed: the paths given are
 * only compared as strings.
 */
#include "Relayhost/HostOptions.h"

#include <gtest/gtest.h>

namespace {

using Relayhost::EHostUsage;
using Relayhost::ParseHostCommandLine;

// Reduces a parse to one string that can be compared: the message of the EHostUsage thrown, or
// "(accepted)" if nothing was. EHostHelp is not derived from EHostUsage, so it passes through here
// and fails the calling test.
std::string UsageOf(const std::vector<std::string>& Args) {
  try {
    ParseHostCommandLine(Args);
  } catch (const EHostUsage& E) {
    return E.Message();
  }
  return "(accepted)";
}

// Mixes "--option value" with "--option=value" in one line, so both spellings must work side by
// side. The values differ from the defaults, so a setter that wrote to the wrong field would show
// up.
TEST(HostOptions, ReadsEveryOptionInBothSpellings) {
  const Relayhost::THostOptions O = ParseHostCommandLine({"--serve",
                                                          "/a,/b",
                                                          "--serve=/c",
                                                          "--tcp-port",
                                                          "0",
                                                          "--default-personality-file=/p",
                                                          "--vsa",
                                                          "/r.vsa",
                                                          "--timer-ms",
                                                          "250",
                                                          "--test-fixed-key",
                                                          "--refuse-anonymous",
                                                          "--bind",
                                                          "0.0.0.0",
                                                          "--log=/l.log",
                                                          "--max-handshakes-per-minute",
                                                          "10",
                                                          "--frame-idle-ms",
                                                          "300",
                                                          "--handshake-ms=2000",
                                                          "--fresh-session-ms",
                                                          "4000",
                                                          "--max-unadmitted",
                                                          "32",
                                                          "--max-unadmitted-per-address",
                                                          "2",
                                                          "--http-head-ms",
                                                          "700",
                                                          "--http-body-ms=900",
                                                          "--http-connections-per-address",
                                                          "3",
                                                          "--http-path",
                                                          "/gw"});
  // Covers both ways of naming several folders, a comma list and a repeated option, and that they
  // are joined in the order typed.
  EXPECT_EQ(O.ServedFolders, (std::vector<std::string>{"/a", "/b", "/c"}));
  EXPECT_EQ(O.TcpPort, 0);
  // Not given above, so it must still hold the value for "no HTTP front"; port 0 on the line
  // before is a front that was asked for.
  EXPECT_EQ(O.HttpPort, -1);
  EXPECT_EQ(O.DefaultPersonalityFile, "/p");
  EXPECT_EQ(O.VsaFile, "/r.vsa");
  EXPECT_EQ(O.TimerMs, 250);
  EXPECT_TRUE(O.TestFixedKey);
  EXPECT_TRUE(O.RefuseAnonymous);
  EXPECT_EQ(O.Bind, "0.0.0.0");
  EXPECT_EQ(O.LogFile, "/l.log");
  EXPECT_EQ(O.MaxHandshakesPerMinute, 10);
  EXPECT_EQ(O.FrameIdleMs, 300);
  EXPECT_EQ(O.HandshakeMs, 2000);
  EXPECT_EQ(O.FreshSessionMs, 4000);
  EXPECT_EQ(O.MaxUnadmitted, 32);
  EXPECT_EQ(O.MaxUnadmittedPerAddress, 2);
  EXPECT_EQ(O.HttpHeadMs, 700);
  EXPECT_EQ(O.HttpBodyMs, 900);
  EXPECT_EQ(O.HttpConnectionsPerAddress, 3);
  EXPECT_EQ(O.HttpPath, "/gw");
}

// Passes only what the parser insists on, a folder and one front, so the values seen below come
// from the initializers in THostOptions. The help texts quote several of these defaults as plain
// text, so a changed default needs changing there too.
TEST(HostOptions, DefaultsAreTheServersOwn) {
  const Relayhost::THostOptions O = ParseHostCommandLine({"--serve", "/a", "--tcp-port", "7000"});
  EXPECT_EQ(O.Bind, "127.0.0.1");
  EXPECT_EQ(O.LogFile, "");
  EXPECT_EQ(O.TimerMs, 1000);
  EXPECT_EQ(O.MaxHandshakesPerMinute, 120);
  EXPECT_EQ(O.FrameIdleMs, 30000);
  EXPECT_EQ(O.HandshakeMs, 5000);
  EXPECT_EQ(O.FreshSessionMs, 30000);
  EXPECT_EQ(O.MaxUnadmitted, 256);
  EXPECT_EQ(O.MaxUnadmittedPerAddress, 8);
  EXPECT_EQ(O.HttpHeadMs, 10000);
  EXPECT_EQ(O.HttpBodyMs, 120000);
  EXPECT_EQ(O.HttpConnectionsPerAddress, 32);
  EXPECT_FALSE(O.TestFixedKey);
  EXPECT_FALSE(O.RefuseAnonymous);
  EXPECT_EQ(O.VsaFile, "");
}

// Each line holds a single fault and is otherwise complete, so the message can only come from the
// check meant. The faults are caught at different stages: a missing value while CLI11 parses,
// "--verbose" among the words left over, "65536" in a setter, and a certificate without its key in
// the closing checks.
TEST(HostOptions, RefusesWhatItCannotUseWithOneLine) {
  const struct {
    std::vector<std::string> Args;
    const char* Usage;
  } Cases[] = {
      {{"--tcp-port", "0"}, "--serve DIR[,DIR...] is required"},
      {{"--serve", "/a"}, "give --tcp-port or --http-port (0: any free port)"},
      {{"--serve", "/a", "--http-port", "0", "--tls-cert", "/c"},
       "--tls-cert and --tls-key go together"},
      {{"--serve", "/a", "--tcp-port", "0", "--tls-cert", "/c", "--tls-key", "/k"},
       "--tls-cert serves the HTTP gateway: give --http-port"},
      {{"--serve", "/a,", "--tcp-port", "0"}, "--serve has an empty folder name"},
      {{"--serve", "/a", "--tcp-port", "65536"},
       "--tcp-port wants a number from 0 to 65535, not '65536'"},
      {{"--serve", "/a", "--tcp-port", "12x"},
       "--tcp-port wants a number from 0 to 65535, not '12x'"},
      {{"--serve", "/a", "--tcp-port"}, "--tcp-port wants a value"},
      {{"--serve", "/a", "--tcp-port", "0", "--timer-ms", "0"},
       "--timer-ms wants a number from 1 to 3600000, not '0'"},
      {{"--serve", "/a", "--tcp-port", "0", "--verbose"}, "unknown option '--verbose'"},
      {{"--serve", "/a", "--tcp-port", "0", "--bind", "999.1.1.1"},
       "--bind wants an IP address, not '999.1.1.1'"},
      {{"--serve", "/a", "--tcp-port", "0", "--test-fixed-key=yes"},
       "--test-fixed-key takes no value"},
      {{"--serve", "/a", "--tcp-port", "0", "--http-path", "gw"},
       "--http-path must start with '/'"},
      // Command lines are public: the secret has no option of its own.
      {{"--serve", "/a", "--tcp-port", "0", "--default-personality", "SECRET99"},
       "the default personality is a secret: give it with --default-personality-file or "
       "RELAYHOST_DEFAULT_PERSONALITY, never on the command line"},
  };
  // UsageOf returns a std::string, so this compares text, not pointers. The match is on the whole
  // message: rewording one in the parser means changing it here as well.
  for (const auto& Case : Cases) EXPECT_EQ(UsageOf(Case.Args), Case.Usage);
}

// Neither line would be accepted without the help option: the first names no folder and the second
// no front. Getting the usage all the same shows that help is answered while parsing, before the
// closing checks run.
TEST(HostOptions, HelpGivesTheUsageWithEveryOption) {
  // The first element spells out its type so that the list's element type can be deduced; the
  // second, a bare braced list, is then converted to it.
  for (const std::vector<std::string>& Args :
       {std::vector<std::string>{"--help"}, {"--serve", "/a", "-h"}}) {
    try {
      ParseHostCommandLine(Args);
      // Reached only if the parser returns normally. An EHostUsage is not caught here either, and
      // would fail the test by escaping it.
      ADD_FAILURE() << "no usage";
    } catch (const Relayhost::EHostHelp& E) {
      const std::string Usage = E.Message();
      // The program name in this line is the one given to CLI::App, not one taken from the
      // arguments, which hold no program name.
      EXPECT_NE(Usage.find("Usage: relayhost [OPTIONS]"), std::string::npos) << Usage;
      // Looks for each name anywhere in the text, so the order and layout of the usage may change
      // freely. An option added to the parser is checked only once it is added here.
      for (const char* Option :
           {"--serve", "--tcp-port", "--http-port", "--http-path", "--default-personality-file",
            "--tls-cert", "--tls-key", "--vsa", "--timer-ms", "--bind", "--log",
            "--max-handshakes-per-minute", "--frame-idle-ms", "--handshake-ms",
            "--fresh-session-ms", "--max-unadmitted", "--max-unadmitted-per-address",
            "--test-fixed-key", "--refuse-anonymous"})
        EXPECT_NE(Usage.find(Option), std::string::npos) << Option;
    }
  }
}

}  // namespace
