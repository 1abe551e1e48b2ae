// The server, and a process of the load over it, given options they must refuse, in a folder
// of their own: one line, exit 2 (bad options or settings, as the usage says), and no file
// made.

#include <gtest/gtest.h>

#include "PlatformTesting/BadArguments.h"

namespace {

using PlatformTesting::TBadArguments;

// A folder to serve and access rights beside it.
const std::vector<std::pair<std::string, std::string>> Served{
    {"served/.keep", ""}, {"rights.vsa", "[AUTHORIZE]\n127.0.0.1=\n"}};

TEST(RelayhostArguments, BadOptionsAndSettingsEndWithTwo) {
  // A command line with what the server requires. Its paths are relative, and Served lays out the
  // folder and the rights file they name.
  const std::vector<std::string> Good{"--serve",    "served",     "--vsa",
                                      "rights.vsa", "--tcp-port", "0"};
  // Copies Good before adding to it, so no case sees another's options, and the added option is
  // the one thing left to refuse.
  const auto With = [&Good](std::vector<std::string> More) {
    std::vector<std::string> Args = Good;
    Args.insert(Args.end(), More.begin(), More.end());
    return Args;
  };
  // The first two cases lay out no files, since the command line alone decides them. The others
  // pass Served, so that the refusal cannot come from a missing folder or rights file. Of the two
  // log cases, one names a file in a folder that does not exist and the other names a folder where
  // a file is wanted.
  for (const TBadArguments& Case : {
           TBadArguments{{"--bogus"}, "relayhost: unknown option '--bogus'", 2},
           TBadArguments{{}, "relayhost: --serve DIR[,DIR...] is required", 2},
           TBadArguments{With({"--bind", "999.1.1.1"}),
                         "relayhost: --bind wants an IP address, not '999.1.1.1'",
                         2,
                         {},
                         {},
                         Served},
           TBadArguments{With({"--bind", "localhost"}),
                         "relayhost: --bind wants an IP address, not 'localhost'",
                         2,
                         {},
                         {},
                         Served},
           TBadArguments{With({"--log", "nowhere/relayhost.log"}),
                         "relayhost: Cannot write the log nowhere/relayhost.log",
                         2,
                         {},
                         {},
                         Served},
           TBadArguments{With({"--log", "served"}),
                         "relayhost: Cannot write the log served",
                         2,
                         {},
                         {},
                         Served},
       })
    PlatformTesting::ExpectRefused(RELAYHOST_PROGRAM, Case);
}

TEST(RelayhostArguments, TheLoadProcessNamesWhatIsWrong) {
  // ProgramOptions::Parse refuses these before main starts any unit, and main hands it 2 as the
  // exit code. "client" lacks four required arguments; the message names the first, PORT.
  for (const TBadArguments& Case : {
           TBadArguments{{"--bogus"}, "relayhost_load: unknown option --bogus", 2},
           TBadArguments{{}, "relayhost_load: A subcommand is required", 2},
           TBadArguments{{"frob"}, "relayhost_load: unknown command 'frob'", 2},
           TBadArguments{{"client"}, "relayhost_load: PORT is required", 2},
       })
    PlatformTesting::ExpectRefused(RELAYHOST_LOAD_PROGRAM, Case);
}

}  // namespace
