// The relayhost program as its users run it, on 127.0.0.1 and an ephemeral port, talked to by
// the tests' own wire client.

#include <chrono>
#include <regex>

#include "Keepsake/TKVObjectFile.h"
#include "Relayhost/HostTestSupport.h"

namespace {

using RelayhostTesting::FreshStartKey;
using RelayhostTesting::HostTest;
using RelayhostTesting::TWireClient;

using RelayhostProcess = HostTest;

using RelayhostTesting::Contains;

TEST_F(RelayhostProcess, AdmitsWithARandomKeyAndServesTheSession) {
  auto Program = StartProgram();
  TWireClient Client(Port);
  // The client sends a path of its own machine; the log lines checked below show it was served
  // CLIENTS from the served folder.
  const std::string Reply =
      Client.Handshake("TESTCLIENT01", "/client/side/clients.vdb", FreshStartKey());
  ASSERT_TRUE(std::regex_match(Reply, std::regex("DS[A-Z]{20}"))) << Reply;
  // Kept aside because the second handshake replaces Client.SessionKey; both keys are looked for
  // in the log at the end.
  const std::string FirstKey = Client.SessionKey;

  const RelayhostTesting::TFrame Total = Client.Request("Got", "");
  EXPECT_EQ(Total.Code, "Got");
  EXPECT_TRUE(std::regex_match(Total.Body, std::regex("[0-9]+"))) << Total.Body;
  const RelayhostTesting::TFrame Details = Client.Request("Lsd", "client details");
  EXPECT_EQ(Details.Code, "Lsd");
  EXPECT_EQ(Details.Body, "");
  // A request the executor refuses comes back as an error reply.
  const RelayhostTesting::TFrame Refused = Client.Request("Cit", "12");
  EXPECT_EQ(Refused.Code, "Err");
  EXPECT_EQ(Refused.Body, "Error: Txn=Cit::Bad Sz");

  // A later handshake on the same connection starts a new session with a new key; the host's
  // default personality is admitted by "APPLICATION DEFAULT".
  EXPECT_EQ(Client.Handshake("HOSTDEFAULT9", "clients", FreshStartKey()).substr(0, 2), "DS");
  EXPECT_NE(Client.SessionKey, FirstKey);
  EXPECT_EQ(Client.Request("Got", "").Code, "Got");

  // The program is stopped and waited for before the log is read, as the session end line is due
  // only when the session closes.
  Program->Terminate();
  ASSERT_EQ(Program->Wait(30000), 0);
  const std::string Log = LogText();
  EXPECT_TRUE(Contains(Log, "serving CLIENTS from " + Served() + "/Clients.VDB")) << Log;
  EXPECT_TRUE(Contains(Log, "not serving GHOST: no GHOST.VDB in the served folders")) << Log;
  EXPECT_TRUE(Contains(Log, "session start 127.0.0.1:")) << Log;
  EXPECT_TRUE(Contains(Log, "session end 127.0.0.1:")) << Log;
  // No secret reaches the log: personalities, keys, bodies.
  for (const std::string& Secret : {std::string("TESTCLIENT01"), std::string("HOSTDEFAULT9"),
                                    FirstKey, Client.SessionKey, std::string("client details")})
    EXPECT_FALSE(Contains(Log, Secret)) << Secret;
}

TEST_F(RelayhostProcess, RefusesWithUAndLogsTheReasonLocally) {
  auto Program = StartProgram();
  // Each case reaches a different reason for refusal. GHOST is listed in the access rights but has
  // no file, while UNLISTED is not known at all, so the two give different log lines for the same
  // "U".
  const struct {
    const char* Personality;
    const char* DbFile;
    const char* Reason;
  } Cases[] = {
      {"NOBODYKNOWN1", "clients.vdb", "no start key found: personality unknown or data damaged"},
      {"TESTCLIENT01", "unlisted.vdb", "database not known: UNLISTED"},
      {"TESTCLIENT01", "ghost.vdb", "no GHOST.VDB in the served folders"},
      {"OTHERCLIENT1", "clients.vdb", "personality not admitted to CLIENTS"},
      // Admitted by the access rights, but an address personality must be the peer's own.
      {"10.1.2.3", "clients.vdb", "address personality is not the peer's address"},
  };
  for (const auto& Case : Cases) {
    // A refusal closes the connection, so each case needs a client of its own.
    TWireClient Client(Port);
    EXPECT_EQ(Client.Handshake(Case.Personality, Case.DbFile, FreshStartKey()), "U") << Case.Reason;
    EXPECT_TRUE(Client.ClosedByServer()) << Case.Reason;
    EXPECT_TRUE(Contains(LogText(), "refused 127.0.0.1:")) << Case.Reason;
    // One program serves all the cases, so its log gathers their refusals; the reason, different
    // in each case, ties a line to this one.
    EXPECT_TRUE(Contains(LogText(), std::string(": ") + Case.Reason)) << LogText();
  }

  // The peer's own address is a good personality; anonymous clients pass "ALLOW ALL".
  TWireClient ByAddress(Port);
  EXPECT_EQ(ByAddress.Handshake("127.0.0.1", "clients.vdb", FreshStartKey()).substr(0, 2), "DS");
  TWireClient Anonymous(Port);
  // An empty personality makes the client anonymous, and OPENDB lets it in.
  EXPECT_EQ(Anonymous.Handshake("", "opendb.vdb", FreshStartKey()).substr(0, 2), "DS");
  EXPECT_TRUE(Contains(LogText(), "warning: [OPENDB] has ALLOW ALL")) << LogText();

  // A start key is good for one handshake: the same request again is a replay.
  const double Key = FreshStartKey();
  TWireClient First(Port);
  EXPECT_EQ(First.Handshake("TESTCLIENT01", "clients.vdb", Key).substr(0, 2), "DS");
  // The second use comes over another connection while First is still open, so the server has to
  // remember used keys beyond the connection that brought them.
  TWireClient Replay(Port);
  EXPECT_EQ(Replay.Handshake("TESTCLIENT01", "clients.vdb", Key), "U");
  EXPECT_TRUE(Contains(LogText(), ": start key already used")) << LogText();
}

TEST_F(RelayhostProcess, RefusesAnonymousClientsWhenAsked) {
  auto Program = StartProgram({"--refuse-anonymous"});
  TWireClient Anonymous(Port);
  // A name need not be empty to count as anonymous: the log line below says so of "SHORT".
  EXPECT_EQ(Anonymous.Handshake("SHORT", "opendb.vdb", FreshStartKey()), "U");
  EXPECT_TRUE(Contains(LogText(), ": anonymous client for OPENDB (--refuse-anonymous)"))
      << LogText();
  TWireClient Named(Port);
  // The same database admits a named client, so the refusal above hangs on the personality and not
  // on OPENDB.
  EXPECT_EQ(Named.Handshake("TESTCLIENT01", "opendb.vdb", FreshStartKey()).substr(0, 2), "DS");
}

TEST_F(RelayhostProcess, LimitsHandshakesPerPeerAndMinute) {
  auto Program = StartProgram({"--max-handshakes-per-minute", "10"});
  for (int I = 0; I < 10; ++I) {
    TWireClient Client(Port);
    // ASSERT, because after an early refusal the eleventh handshake would prove nothing about the
    // limit.
    ASSERT_EQ(Client.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()).substr(0, 2), "DS")
        << I;
  }
  TWireClient Eleventh(Port);
  EXPECT_EQ(Eleventh.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()), "U");
  EXPECT_TRUE(Contains(LogText(), ": more than 10 handshakes in a minute")) << LogText();
}

TEST_F(RelayhostProcess, GivesTheFixedKeyOnlyWhenATestAsks) {
  auto Program = StartProgram({"--test-fixed-key"});
  TWireClient Client(Port);
  // The fixed key has nine letters, unlike the twenty of a random one, so the whole reply can be
  // compared as it stands.
  EXPECT_EQ(Client.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()), "DSDEBUGKEYZ");
  // The fixed key must also carry requests, not just appear in the handshake's reply.
  EXPECT_EQ(Client.Request("Got", "").Code, "Got");
}

TEST_F(RelayhostProcess, TellsAClientThatItsDatabaseIsEncrypted) {
  // An encrypted data file starts with the magic number XOR-ed with the build's mask.
  std::string Data = PlatformTesting::ReadFileBytes(Served() + "/OPENDB.VDB");
  const std::uint32_t Encrypted =
      static_cast<std::uint32_t>(Keepsake::MagicNumber ^ Keepsake::EncryptMagicNumberWith);
  // The first four bytes, the magic number in little-endian order, are swapped for four others;
  // the rest of the file stays as the engine wrote it.
  Data.replace(0, 4, RelayhostTesting::Le32(Encrypted));
  PlatformTesting::WriteFileBytes(Served() + "/OPENDB.VDB", Data);
  // Started after the file was changed, so the server cannot have seen the plain header.
  auto Program = StartProgram();
  TWireClient Client(Port);
  const std::string Reply = Client.Handshake("TESTCLIENT01", "opendb.vdb", FreshStartKey());
  // "ES" takes the place of "DS", but a key of twenty letters still follows.
  EXPECT_TRUE(std::regex_match(Reply, std::regex("ES[A-Z]{20}"))) << Reply;
}

TEST_F(RelayhostProcess, FindsTheDatabaseByItsBareNameOnly) {
  // The second folder gets a database that the first one also holds, OPENDB. CLIENTS stays in the
  // first alone, so the loop below still finds it without doubt.
  std::filesystem::create_directory(Dir.File("served2"));
  RelayhostTesting::MakeDatabase(Dir.File("served2") + "/opendb");
  auto Program = StartProgram({"--serve", Dir.File("served2")});
  // Backslashes, slashes, a missing extension and mixed case all come down to the same bare name,
  // CLIENTS; the folders in the client's path play no part.
  for (const char* Path :
       {"C:\\Data\\Clients\\CLIENTS.VDB", "../../../etc/clients", "clients", "/x/y/Clients.Vdb"}) {
    TWireClient Client(Port);
    EXPECT_EQ(Client.Handshake("TESTCLIENT01", Path, FreshStartKey()).substr(0, 2), "DS") << Path;
  }
  // Found in two served folders: which one the client meant cannot be told.
  TWireClient Twice(Port);
  EXPECT_EQ(Twice.Handshake("TESTCLIENT01", "opendb.vdb", FreshStartKey()), "U");
  EXPECT_TRUE(Contains(LogText(), ": more than one OPENDB.VDB in the served folders")) << LogText();
}

// The stalled frames below are closed at the frame's idle limit, here a second (30 s unless
// set), which every other byte of the test comes well within.
TEST_F(RelayhostProcess, ClosesConnectionsThatBreakTheFrame) {
  auto Program = StartProgram({"--frame-idle-ms", "1000"});
  {
    // A first frame other than the handshake: "Err", then the connection is closed.
    TWireClient Client(Port);
    Client.Send(RelayhostTesting::Frame("Got", ""));
    const RelayhostTesting::TFrame Reply = Client.ReadFrame();
    EXPECT_EQ(Reply.Code, "Err");
    // rfind from position 0 tests for a prefix: the wording after "::" is left open.
    EXPECT_EQ(Reply.Body.rfind("Error: Txn=Got::", 0), 0u) << Reply.Body;
    EXPECT_TRUE(Client.ClosedByServer());
  }
  // A frame is '<', four bytes of size in little-endian order, a code of three letters, the body
  // and '>'. The first size reads 2147483647 and the second 33554433, one over the cap. The
  // stalled head stops after 3 bytes of 8, and the stalled body brings 3 of the 10 bytes it
  // announced. The last case has 'X' where '>' belongs. The strings with an explicit length need
  // it where a zero byte would otherwise end the literal early.
  const struct {
    const char* What;
    std::string Bytes;
  } Broken[] = {
      {"size over the cap", std::string("<\xFF\xFF\xFF\x7FPut", 8)},
      {"size just over 32 MiB", "<" + RelayhostTesting::Le32(32u * 1024 * 1024 + 1) + "Put"},
      {"stalled head", std::string("<\x05\x00", 3)},
      {"stalled body", "<" + RelayhostTesting::Le32(10) + "Put" + "abc"},
      {"no start byte", "[" + RelayhostTesting::Le32(0) + "Got>"},
      {"no end byte", "<" + RelayhostTesting::Le32(1) + "GotxX"},
  };
  for (const auto& Case : Broken) {
    // Each broken frame is sent both as the first thing on a connection and within an admitted
    // session, as both have to end in a close.
    for (const bool AfterHandshake : {false, true}) {
      auto Client = AfterHandshake ? Admitted() : std::make_unique<TWireClient>(Port);
      Client->Send(Case.Bytes);
      EXPECT_TRUE(Client->ClosedByServer()) << Case.What << " " << AfterHandshake;
    }
  }
}

TEST_F(RelayhostProcess, ServesAtMost64SessionsAtOnce) {
  auto Program = StartProgram();
  std::vector<std::unique_ptr<TWireClient>> Clients;
  // The vector keeps the clients alive; one destroyed here would give its place back and let the
  // next client in.
  for (int I = 0; I < 64; ++I) Clients.push_back(Admitted());
  TWireClient OneTooMany(Port);
  EXPECT_EQ(OneTooMany.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()), "U");
  EXPECT_TRUE(OneTooMany.ClosedByServer());
  EXPECT_TRUE(Contains(LogText(), ": 64 sessions served already")) << LogText();
  // A place set free is taken again.
  Clients.pop_back();
  bool Admitted65th = false;
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Each pass makes a new client and drops it at the end, as a refused connection cannot be used
  // again. The loop ends at the first admission or after 20 seconds, so a place that is never
  // freed fails the test instead of hanging it.
  while (!Admitted65th && std::chrono::steady_clock::now() < Deadline) {
    // The server sees the end of the freed connection on its own time; until then a new one
    // is refused, and the next try follows.
    TWireClient Next(Port);
    // A try may also end in a raised runtime_error instead of a "U"; both mean that the place is
    // not free yet.
    try {
      Admitted65th =
          Next.Handshake("TESTCLIENT01", "clients.vdb", FreshStartKey()).substr(0, 2) == "DS";
    } catch (const std::runtime_error&) {
    }
  }
  EXPECT_TRUE(Admitted65th);
}

TEST_F(RelayhostProcess, StopsOnSigtermOrSigintWithAClientConnected) {
  // The first pass stops the program with SIGTERM, the second starts another and stops it with
  // SIGINT.
  for (const bool UseSigint : {false, true}) {
    auto Program = StartProgram();
    auto Client = Admitted();
    // An answered request shows that the session is live when the signal comes.
    ASSERT_EQ(Client->Request("Got", "").Code, "Got");
    if (UseSigint)
      Program->Interrupt();
    else
      Program->Terminate();
    // The client has not hung up, so the close it sees is the server's doing.
    EXPECT_TRUE(Client->ClosedByServer());
    ASSERT_EQ(Program->Wait(30000), 0);
    const std::string Log = LogText();
    EXPECT_TRUE(Contains(Log, UseSigint ? "stopping on SIGINT" : "stopping on SIGTERM")) << Log;
    // rfind takes the last of each line, so the order is judged on the end of the log.
    const std::size_t End = Log.rfind("session end 127.0.0.1:");
    const std::size_t Closed = Log.rfind("closed database CLIENTS");
    const std::size_t Stop = Log.rfind(" stop\n");
    // These are ASSERTs because npos is the largest size_t: with the "closed database" line
    // missing, End < Closed would hold and the order would seem right.
    ASSERT_NE(End, std::string::npos) << Log;
    ASSERT_NE(Closed, std::string::npos) << Log;
    ASSERT_NE(Stop, std::string::npos) << Log;
    // The order of a clean stop: the session ends first, then its database is closed, and the stop
    // line comes last.
    EXPECT_LT(End, Closed);
    EXPECT_LT(Closed, Stop);
  }
}

TEST_F(RelayhostProcess, RefusesToStartOnBadSettingsWithOneLineAndExit2) {
  std::filesystem::create_directory(Dir.File("served/sub"));
  // Access rights inside a served folder are a reason to refuse the start, whatever they contain.
  PlatformTesting::WriteFileBytes(Served() + "/inside.vsa", "[DATABASES]\n");
  // Serving this folder would put the program itself among the served files, which the server also
  // refuses.
  const std::string ProgramFolder = std::filesystem::path(RELAYHOST_PROGRAM).parent_path().string();
  const struct {
    std::vector<std::string> Extra;
    const char* Line;
  } Cases[] = {
      {{"--tcp-port", "x"}, "relayhost: --tcp-port wants a number from 0 to 65535, not 'x'\n"},
      {{"--vsa", Dir.File("missing.vsa")}, "relayhost: cannot read the access rights "},
      {{"--serve", Dir.File("nowhere")}, "relayhost: served folder "},
      {{"--vsa", Served() + "/inside.vsa"}, "relayhost: the access rights "},
      {{"--serve", ProgramFolder}, "relayhost: the program "},
      {{"--default-personality-file", Dir.File("none")},
       "relayhost: cannot read the default personality file "},
      {{"--http-port", "0", "--tls-cert", Dir.File("none.crt"), "--tls-key", Dir.File("k")},
       "relayhost: cannot read "},
  };
  for (const auto& Case : Cases) {
    // Started directly, as this program is meant to exit instead of serving.
    PlatformTesting::TProgramUnderTest Program(Arguments(Case.Extra));
    const std::string Errors = Program.ReadAllErrors(30000);
    EXPECT_EQ(Program.Wait(30000), 2) << Case.Line;
    // Compares the beginning only, since most of these lines go on with a path that differs from
    // run to run; the first case spells out its whole line.
    EXPECT_EQ(Errors.rfind(Case.Line, 0), 0u) << Errors;
    // Exactly one line break: neither a usage text nor a second message may follow the refusal.
    EXPECT_EQ(std::count(Errors.begin(), Errors.end(), '\n'), 1) << Errors;
  }
}

}  // namespace
