/*
 * Checks the handshake through TCP connections to a scripted local server, and the explanation of
 * unreadable replies by calling it directly. A fixed start key goes into the client settings, so a
 * test can unscramble with the same value what the server received. FailureOf turns an exception
 * into its text and yields "no failure" when none comes, which lets one table hold good and bad
 * cases.
 */
#include "Farvault/TBaseRemoteConnection.h"

#include <string>

#include <gtest/gtest.h>

#include "Farvault/FarvaultTestSupport.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/Handshake.h"

namespace {

using namespace FarvaultTesting;
using namespace std::string_literals;

// A fixed start key, so that the bytes of a handshake reply are known before it is read.
constexpr Platform::TDateTime FixedStartKey = 46000.123456789;

// The lambda captures nothing and returns a namespace constant, so the settings can outlive this
// call.
Farvault::TTCPConnectionSettings FixedKeySettings() {
  Farvault::TTCPConnectionSettings Settings = TestSettings();
  Settings.StartKey = [] { return FixedStartKey; };
  return Settings;
}

using Handshake = TCPConnectionTest;

TEST_F(Handshake, RepliesAreReadByTheirAnswerBytes) {
  // An empty Failure means that the connection must be made without an exception. Only such rows
  // have their flags and session key compared, so those columns are idle in the failing rows.
  struct {
    const char* What;
    AnsiString Body;  // the plain reply body the server scrambles with the start key
    bool Authorised;
    bool Encrypted;
    bool IndexBuildFailed;
    const char* SessionKey;
    const char* Failure;
  } const Cases[] = {
      {"granted", "DSKEYX", true, false, false, "KEYX", ""},
      {"granted, encrypted, index build failed", "EF", true, true, true, "", ""},
      {"refused", "U", false, false, false, "", ""},
      {"bad index byte", "DXSECRETKEY", true, false, false, "",
       "Reconnect Error::Bad Index Response::DX"},
      {"garbage", AnsiString(std::string_view("\x01\x02\x03"s)), true, false, false, "",
       "Reconnect Error::Bad Response:: Personality <***> Access Failed :: Corrupted Response "
       "Data"},
      {"empty", AnsiString(), true, false, false, "",
       "Reconnect Error::No Response From /data/clients.vdb"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TScriptedServer Server({TStep::HandshakeAnswer(Case.Body)});
    std::unique_ptr<TTCPRemoteConnection> Connection;
    // The expected texts start with "Reconnect Error::", which MakeConnection does not add itself:
    // the failure is seen here after it has passed through the transport.
    EXPECT_EQ(FailureOf([&] { Connection = Open(Server, FixedKeySettings()); }),
              *Case.Failure ? Case.Failure : "no failure");
    // A failed Open leaves Connection null, so the checks below must not run.
    if (*Case.Failure) continue;
    EXPECT_EQ(Connection->NotAuthorized(), !Case.Authorised);
    EXPECT_EQ(Connection->DbEncrypted(), Case.Encrypted);
    EXPECT_EQ(Connection->DbInitialIndexBuildFailed(), Case.IndexBuildFailed);
    EXPECT_EQ(Connection->RandomKey(), AnsiString(Case.SessionKey));
  }
}

TEST_F(Handshake, TheServersRefusalsAreToldApart) {
  // A personality the server knows but the database does not admit: a refusal under the
  // client's own start key. One the server cannot read at all: a refusal scrambled with the
  // non-authorised key, which the client explains.
  struct {
    const char* Personality;
    const char* Failure;
  } const Cases[] = {
      {SocklinkTesting::RefusedPersonality, "no failure"},
      {"STRANGER99", "Reconnect Error::Personality <***> Access Failed ::U"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Personality);
    // Declared before Connection and so destroyed after it: the connection keeps a plain pointer
    // to its owner.
    TTestOwner Client(Case.Personality);
    TScriptedServer Server({TStep::AnswerHandshake()});
    std::unique_ptr<TTCPRemoteConnection> Connection;
    EXPECT_EQ(FailureOf([&] {
                Connection = std::make_unique<TTCPRemoteConnection>(
                    "127.0.0.1", SocklinkTesting::TestDbFileName, Server.Port(), &Client,
                    FixedKeySettings());
              }),
              Case.Failure);
    if (Connection) {
      EXPECT_TRUE(Connection->NotAuthorized());
    }
    // Runs for both rows, because a refusal that raises and one that does not must both keep the
    // personality out of the log.
    for (const auto& Line : Client.Lines)
      EXPECT_EQ(Line.find(Case.Personality), std::string::npos) << Line;
  }
}

TEST_F(Handshake, TheHandshakeCarriesThePersonalityAndTheFileName) {
  TScriptedServer Server({TStep::AnswerHandshake()});
  auto Connection = Open(Server, FixedKeySettings());
  const auto Received = Server.Received();
  // An assertion that stops the test, since Received[0] is read next.
  ASSERT_EQ(Received.size(), 1u);
  AnsiString Data = Received[0].Body;
  Wirepact::ScrambleWithStartKey(Data, FixedStartKey);
  // The personality comes first and the file name second, each between its opening mark and the
  // shared closing mark.
  EXPECT_EQ(Data, AnsiString("Pr^~}TESTCLIENT01e~}^fn^~}/data/clients.vdbe~}^"));
}

// Every branch of the explanation of an unreadable handshake reply. Wire is the reply as it
// came; the connection hands over what its start key made of it.
TEST_F(Handshake, AnUnreadableReplyIsExplained) {
  // 'U' is 0x55, and 0x55 ^ 0xA8 = 0xFD: that is the wire byte which the non-authorised key turns
  // back into "U".
  const Bytewell::Byte NonAuth0 = 0xA8;  // first byte of the non-authorised key on the wire
  struct {
    std::string Wire;
    const char* Failure;
  } const Cases[] = {
      {"", "Bad Response:: Personality <***> Access Failed :: No Response Data"},
      {std::string(1, static_cast<char>('U' ^ NonAuth0)) + "junk",
       "Personality <***> Access Failed ::U"},
      {std::string(1, static_cast<char>('D' ^ NonAuth0)), "Personality <***> Access Failed ::D"},
      {std::string(1, static_cast<char>(243 ^ NonAuth0)),
       "Personality <***> Access Failed Corupted::\xF3"},
      {"E", "Personality <***> Encryption Failed ::E"},
      {"x", "Bad Response:: Personality <***> Access Failed :: Corrupted Response Data"},
  };
  TTCPRemoteConnection Connection("127.0.0.1", SocklinkTesting::TestDbFileName, 0, &Owner,
                                  TestSettings());
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Failure);
    Owner.Lines.clear();
    AnsiString Reply{std::string_view(Case.Wire)};
    // Puts Reply into the state in which MakeConnection hands it over; the explanation's own XOR
    // with the same key then returns Wire.
    Wirepact::ScrambleWithStartKey(Reply, FixedStartKey);
    EXPECT_EQ(FailureOf([&] { Connection.DecodeDataErrorAndRaiseException(Reply, FixedStartKey); }),
              Case.Failure);
    ASSERT_FALSE(Owner.Lines.empty());
    EXPECT_EQ(Owner.Lines[0], Case.Failure);
    if (!Case.Wire.empty()) {
      // The explanation, ResponseData, Data1 and Data2 make four lines; an empty reply logs the
      // explanation alone.
      ASSERT_EQ(Owner.Lines.size(), 4u);
      EXPECT_EQ(Owner.Lines[2], "Data1::" + Case.Wire);
    }
  }
}

TEST_F(Handshake, WithoutADatabaseNothingIsLogged) {
  TTCPRemoteConnection Connection("127.0.0.1", SocklinkTesting::TestDbFileName, 0, nullptr,
                                  TestSettings());
  EXPECT_EQ(Connection.Personality(), AnsiString());
  // The start key 5.0 has no effect here, because an empty reply is explained without any
  // unscrambling.
  EXPECT_EQ(FailureOf([&] { Connection.DecodeDataErrorAndRaiseException(AnsiString(), 5.0); }),
            "Bad Response:: Personality <***> Access Failed :: No Response Data");
}

}  // namespace
