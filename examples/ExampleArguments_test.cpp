// The examples given arguments they must refuse, each in an empty folder of its own: what they
// say, their exit code, and no file made; remote_demo's --create run again; and the clients
// facing a server that never answers.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformTesting/BadArguments.h"
#include "PlatformTesting/ProgramUnderTest.h"
#include "PlatformTesting/SilentListener.h"
#include "PlatformTesting/TempDir.h"

namespace {

using PlatformTesting::ExpectRefused;
using PlatformTesting::TBadArguments;

// The environment most address book cases run with. CheckOptions looks for the password after the
// command's shape, the server or gateway and the user, but before it reads the personality file
// and looks for the import file, so the two "cannot read" cases get their message only with it
// set.
const std::pair<std::string, std::string> Password{"ADDRESS_BOOK_PASSWORD", "Initial-1"};

// CheckOptions ends the program at the first mistake it meets, so each case has to be right in
// everything checked earlier, or another message comes out. The personality file case, for one,
// gives h:1, a server text that passes ServerAddress, so that the missing file is what gets
// refused.
TEST(ExampleArguments, AddressBookRefusesBeforeItOpensAnything) {
  const std::vector<std::string> Admin{"--db", "Book", "--admin", "admin"};
  // Works on a copy of Admin, so words added for one case don't carry over into the next.
  const auto With = [&Admin](std::vector<std::string> More) {
    std::vector<std::string> Args = Admin;
    Args.insert(Args.end(), More.begin(), More.end());
    return Args;
  };
  // The type is spelled out on each element because a range-for over a braced list needs them all
  // to be of one type. The text is only a part of what the program prints: "--server needs a
  // host", for example, goes on with the HOST:PORT hint. In ":80" the colon is at 0, which leaves
  // the host empty; "h:99999" reads as a number and fails only the range check.
  for (const TBadArguments& Case : {
           // Here --db is given, while the next case lacks it too: the unknown option has to be
           // named ahead of the missing --db.
           TBadArguments{{"--db", "Book", "--bogus", "init"}, "unknown option --bogus", 2},
           TBadArguments{{"--bogus"}, "unknown option --bogus", 2},
           TBadArguments{{"init"}, "--db is required", 2},
           TBadArguments{With({"frobnicate"}), "unknown command 'frobnicate'", 2, {Password}},
           TBadArguments{With({}), "a command is needed", 2, {Password}},
           TBadArguments{With({"add", "Smith"}), "the command is add FAMILY GIVEN", 2, {Password}},
           TBadArguments{With({"phone"}), "the command is phone NUMBER", 2, {Password}},
           TBadArguments{With({"import", "people.txt"}), "cannot read people.txt", 2, {Password}},
           TBadArguments{With({"--server", "h:abc", "init"}),
                         "--server's port 'abc' is not a number",
                         2,
                         {Password}},
           TBadArguments{With({"--server", "h:99999", "init"}),
                         "--server's port 99999 is not from 1 to 65535",
                         2,
                         {Password}},
           TBadArguments{With({"--server", ":80", "init"}), "--server needs a host", 2, {Password}},
           TBadArguments{
               With({"--server", "h", "init"}), "--server needs HOST:PORT", 2, {Password}},
           TBadArguments{With({"--personality-file", "none", "--server", "h:1", "init"}),
                         "cannot read none",
                         2,
                         {Password}},
           TBadArguments{{"--db", "Book", "init"}, "no user to log on as", 2, {Password}},
           TBadArguments{With({"init"}),
                         "ADDRESS_BOOK_PASSWORD is not set",
                         2,
                         {},
                         {"ADDRESS_BOOK_PASSWORD"}},
           TBadArguments{With({"init"}),
                         "ADDRESS_BOOK_PASSWORD is empty",
                         2,
                         {{"ADDRESS_BOOK_PASSWORD", ""}}},
           TBadArguments{With({"--http", "ftp://h/x", "init"}),
                         "--http needs an http:// or https:// URL, not 'ftp://h/x'",
                         2,
                         {Password}},
           TBadArguments{With({"--http", "http://h:http/x", "init"}),
                         "--http's port in 'http://h:http/x' is not a number",
                         2,
                         {Password}},
           TBadArguments{
               With({"--http", "https:///x", "init"}), "--http needs a host", 2, {Password}},
       })
    ExpectRefused(KV_ADDRESS_BOOK, Case);
}

TEST(ExampleArguments, RemoteDemoRefusesWithoutMakingADatabase) {
  for (const TBadArguments& Case : {
           // An empty name and one that ends in a slash get the same answer, as neither leaves a
           // base name for the database's files.
           TBadArguments{{"--create", ""}, "--create needs the database's name", 2},
           TBadArguments{{"--create", "sub/"}, "--create needs the database's name", 2},
           TBadArguments{{"--bogus"}, "unknown option --bogus", 2},
           TBadArguments{{}, "give --create DB or PORT", 2},
           TBadArguments{{"abc"}, "abc", 2},
           TBadArguments{{"0"}, "PORT", 2},
           TBadArguments{{"--create", "Contacts", "7"}, "excludes", 2},
       })
    ExpectRefused(KV_REMOTE_DEMO, Case);
}

// After the demo its database is there: --create says so and leaves it, so that the commands
// the demo showed can be pasted and run again.
TEST(ExampleArguments, RemoteDemoLeavesADatabaseThatIsThereAsItIs) {
  PlatformTesting::TTempDir Dir;
  const std::string Base = Dir.File("Contacts");
  // Reads the output to its end before waiting for the exit, since a program stuck on output
  // nobody takes would never finish. It also checks for exit code 0 on both runs, so finding the
  // database there already counts as success.
  const auto Create = [&Base] {
    PlatformTesting::TProgramUnderTest Demo({KV_REMOTE_DEMO, "--create", Base});
    const std::string Said = Demo.ReadAllOutput(60000);
    EXPECT_EQ(Demo.Wait(60000), 0);
    return Said;
  };
  EXPECT_EQ(Create(), "made the empty database " + Base +
                          ": Contacts.VDB Contacts.VIL Contacts.VIX Contacts.log\n");
  // Taken between the two runs, so that the last comparison shows whether the second one touched
  // the data file.
  const std::string Data = PlatformTesting::ReadFileBytes(Base + ".VDB");
  EXPECT_EQ(Create(), "the database " + Base +
                          " is there already: Contacts.VDB Contacts.VIL Contacts.VIX Contacts.log "
                          "(left as it is; remove its files to make it anew)\n");
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Base + ".VDB"), Data);
}

// A port where something takes the connection and never answers (a hung server, or another
// program): each client ends after the handshake's one wait, naming the address and port that
// did not answer, over TCP and over HTTP alike.
TEST(ExampleArguments, ClientsFacingAServerThatNeverAnswersEndNamingIt) {
  // Declared ahead of Running, and so destroyed after it: the port stays taken for as long as the
  // clients' objects exist.
  const PlatformTesting::TSilentListener Silent;
  const std::string Where = "127.0.0.1:" + std::to_string(Silent.Port());
  PlatformTesting::TTempDir Dir;
  // The clients run in the temporary folder, so the relative name Book, and any file made from it
  // by mistake, falls inside Dir.
  const PlatformTesting::TProgramStart Start{
      {Password, {"XDG_DATA_HOME", Dir.File("data")}}, {}, Dir.Path()};
  const std::vector<std::vector<std::string>> Clients{
      {KV_ADDRESS_BOOK, "--db", "Book", "--admin", "admin", "--server", Where, "names", "lee"},
      {KV_ADDRESS_BOOK, "--db", "Book", "--admin", "admin", "--http",
       "http://" + Where + "/cgi-bin/Relaygate.exe", "names", "lee"},
      {KV_REMOTE_DEMO, std::to_string(Silent.Port())},
  };
  // All at once: the test waits the handshake's wait once.
  std::vector<std::unique_ptr<PlatformTesting::TProgramUnderTest>> Running;
  for (const std::vector<std::string>& Client : Clients)
    Running.push_back(std::make_unique<PlatformTesting::TProgramUnderTest>(Client, Start));
  // Far more than the one wait of 25 s a handshake has, far less than ten of them.
  constexpr int EndsWithinMs = 150000;
  // The clients are read in turn while the others go on waiting, so their 25 s overlap. The limit
  // of 150 s applies to each call, six times the one wait; a client that tried the handshake ten
  // times would need 250 s and fail here.
  for (std::size_t I = 0; I < Clients.size(); ++I) {
    std::string Command;
    for (const std::string& Word : Clients[I]) Command += Word + " ";
    SCOPED_TRACE(Command);
    const std::string Said = Running[I]->ReadAllErrors(EndsWithinMs);
    // In the address book an exception out of Run leaves main's exit code at its initial 1; the
    // test asks only that it is not 0.
    EXPECT_NE(Running[I]->Wait(EndsWithinMs), 0);
    EXPECT_NE(Said.find(Where + " sent no reply within 25 s"), std::string::npos) << Said;
  }
  // With --server or --http, OpenBook skips the branch that makes local files, so a failed
  // connection must not leave a database in the working folder.
  EXPECT_EQ(PlatformTesting::ReadFileBytes(Dir.File("Book.VDB")), "");
}

TEST(ExampleArguments, KeepsakeAndSharevaultDemosNameWhatIsWrong) {
  for (const TBadArguments& Case : {
           TBadArguments{{"--bogus"}, "unknown option --bogus", 2},
           TBadArguments{{"one.kvo", "two.kvo"}, "two.kvo", 2},
       })
    ExpectRefused(KV_KEEPSAKE_DEMO, Case);
  // The last case gives an option the program knows but no database, so it must fail on the
  // missing DB and not on the option.
  for (const TBadArguments& Case : {
           TBadArguments{{"--bogus"}, "unknown option --bogus", 2},
           TBadArguments{{}, "DB is required", 2},
           TBadArguments{{"--second"}, "DB is required", 2},
       })
    ExpectRefused(KV_SHAREVAULT_DEMO, Case);
}

}  // namespace
