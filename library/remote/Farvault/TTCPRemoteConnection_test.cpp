/*
 * Exercises the TCP connection against scripted servers, a silent listener and a closed port,
 * checking what the caller gets back as well as what the server received. A script is a list of
 * steps that starts with a handshake answer; a step that drops the link is followed by another
 * handshake answer where a reconnect is expected. The session keys tell the sessions apart:
 * SESSIONKEY1 belongs to the first handshake and SESSIONKEY2 to the one after a reconnect. The
 * fixture's Owner collects the connection's log lines and outlives the cases of a table, so tests
 * that inspect the lines clear them first.
 */
#include "Farvault/TTCPRemoteConnection.h"

#include <string>

#include <gtest/gtest.h>

#include "Farvault/FarvaultTestSupport.h"
#include "PlatformTesting/SilentListener.h"
#include "Sharevault/TransactionCodes.h"
#include "Wirepact/Handshake.h"
#include "Wirepact/RemoteDb.h"
#include "Wirepact/StreamCount.h"
#include "Wirepact/TransactionChunks.h"

namespace {

using namespace FarvaultTesting;
using namespace std::string_literals;
using Wirepact::TTransactionTypes;

// A reply text of Length bytes: Code, then bytes that vary with their position.
AnsiString ReplyText(const std::string& Code, int Length) {
  std::string Text(static_cast<std::size_t>(Length), '\0');
  Text.replace(0, 3, Code);
  // The product wraps at 256, and because 7 is odd the pattern repeats only after 256 positions:
  // position 3 holds 21, position 37 holds 259 - 256 = 3. A chunk that is lost, swapped or shifted
  // by less than that therefore shows up in a body comparison.
  for (int I = 3; I < Length; ++I) Text[static_cast<std::size_t>(I)] = static_cast<char>(I * 7);
  return AnsiString(std::string_view(Text));
}

// Matches at position 0 only. An empty Start would match the first line whatever it says, so
// callers must not use it to mean "no line expected".
bool HasLineStarting(const std::vector<std::string>& Lines, const std::string& Start) {
  for (const auto& Line : Lines)
    if (Line.rfind(Start, 0) == 0) return true;
  return false;
}

using TCPConnection = TCPConnectionTest;

TEST_F(TCPConnection, APlainExchangeTravelsScrambledAndComesBackPlain) {
  TScriptedServer Server({TStep::AnswerHandshake(), TStep::Answer("Got42"),
                          TStep::Answer(AnsiString("Pot") + AnsiString("reply body"))});
  auto Connection = Open(Server);
  ASSERT_TRUE(Connection->Connected());
  EXPECT_EQ(Connection->RandomKey(), AnsiString("SESSIONKEY1"));
  EXPECT_FALSE(Connection->NotAuthorized());
  EXPECT_FALSE(Connection->DbEncrypted());

  const TReply Got = Send(*Connection, "Got");
  EXPECT_EQ(Got.Kind, TTransactionTypes::GetTotalObj);
  EXPECT_EQ(Got.Code, "Got");
  EXPECT_EQ(Got.Body, "42");
  const TReply Pot = Send(*Connection, "Potrequest body");
  EXPECT_EQ(Pot.Code, "Pot");
  EXPECT_EQ(Pot.Body, "reply body");

  // Three frames, because the handshake is a request like the others and comes first.
  const auto Received = Server.Received();
  ASSERT_EQ(Received.size(), 3u);
  EXPECT_EQ(Received[0].Code, AnsiString("Sct"));
  EXPECT_EQ(Received[1].Code, AnsiString("Got"));
  EXPECT_EQ(Received[2].Body, AnsiString("request body"));  // unscrambled by the server's key
  EXPECT_EQ(Server.Connections(), 1);
}

// Calls ReadATransactionRecord directly, because SendTransaction would answer the closed socket by
// reconnecting and sending "Got" again, hiding the state the read leaves behind. In the first case
// the head announces 2 bytes, "ab" fills them and "#" stands where ">" must be. That check comes
// after the read's own error handling, so it closes the socket without a log line, whereas the
// other two fail inside the read and are logged.
TEST_F(TCPConnection, AReplyThatIsNotWholeGivesNothingAndClosesTheSocket) {
  struct {
    const char* What;
    std::string Reply;
    const char* LogStart;  // of the line the read writes, "" for none
  } const Cases[] = {
      {"no end byte", "<\x02\0\0\0Gotab#"s, ""},
      {"size above the cap", "<\xFF\xFF\xFF\x7FGot"s,
       "Closing ReadOneTransaction::DecodeTransactionStart::"},
      {"cut short", "<\x09\0\0\0Gotab"s, "Closing ReadOneTransaction::Read Less Than"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TScriptedServer Server({TStep::AnswerHandshake(), TStep::SendThenHangup(Case.Reply)});
    Owner.Lines.clear();
    auto Connection = Open(Server);
    const AnsiString Frame = Wirepact::PackTransaction("Got", Connection->RandomKey());
    ASSERT_EQ(Connection->TCPClient().Write(Frame), Frame.GetLength());

    TTransactionTypes Kind{};
    // Filled beforehand so that the empty results below prove the read cleared them.
    AnsiString Code("x");
    AnsiString Body("x");
    Connection->ReadATransactionRecord(Kind, Code, Body);
    EXPECT_EQ(Code, AnsiString());
    EXPECT_EQ(Body, AnsiString());
    EXPECT_FALSE(Connection->Connected());
    if (*Case.LogStart) {
      EXPECT_TRUE(HasLineStarting(Owner.Lines, Case.LogStart));
    }
  }
}

// The frames arrive as "Ptd"; the reassembly puts the reply's own kind and code in their place, so
// the caller cannot tell that the reply was split. The body is 249997 bytes, the text less its
// 3-character code.
TEST_F(TCPConnection, AChunkedReplyArrivesAsOneBodyWithItsRealCode) {
  const AnsiString Text = ReplyText("Pot", 250000);
  TScriptedServer Server({TStep::AnswerHandshake(), TStep::AnswerInChunks(Text)});
  auto Connection = Open(Server);
  const TReply Reply = Send(*Connection, "Pot1");
  EXPECT_EQ(Reply.Kind, TTransactionTypes::PopObj);
  EXPECT_EQ(Reply.Code, "Pot");
  EXPECT_EQ(Reply.Body, std::string(Text.View().substr(3)));
  EXPECT_TRUE(Connection->Connected());
}

TEST_F(TCPConnection, AFailedReassemblyClosesTheSocketAndIsNotResent) {
  // The chunks as the server packs them under the first session key.
  AnsiString Text = ReplyText("Pot", 250000);
  std::uint16_t Number = 0;
  // Both calls work on the same Text and Number, so their order decides which chunk is which.
  // Sending the second one first gives the out-of-order case.
  const AnsiString Chunk0 = Wirepact::GenerateTransactionChunkData(Text, Number);
  const AnsiString Chunk1 = Wirepact::GenerateTransactionChunkData(Text, Number);
  // Must equal the key the server hands out in its first handshake: these replies are packed here
  // in advance, and under another key the connection would unscramble them to noise.
  const AnsiString Key("SESSIONKEY1");
  auto Packed = [&Key](const AnsiString& T) {
    return Wirepact::PackTransaction(T, Key).ToStdString();
  };
  struct {
    const char* What;
    std::string Reply;
    const char* Failure;
  } const Cases[] = {
      {"empty chunk", Packed(Chunk0) + Packed("Ptd"),
       "Send Remote Transaction::Error SendTransaction ReadLoopCount<0"},
      {"chunk out of order", Packed(Chunk1),
       "Send Remote Transaction::BuildFullTransaction:Chunk out of order"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TScriptedServer Server(
        {TStep::AnswerHandshake(), TStep::Send(Case.Reply), TStep::AnswerHandshake()});
    Owner.Lines.clear();
    auto Connection = Open(Server);
    // "Put" is not in the resendable set, so the failure after a written request takes the path
    // that reconnects once and then rethrows. That gives one "Put", two connections and the second
    // session key.
    EXPECT_EQ(FailureOf([&] { Send(*Connection, "Put0123"); }), Case.Failure);
    EXPECT_EQ(Count(Server, "Put"), 1);
    EXPECT_EQ(Server.Connections(), 2);  // the rest of the run was never read
    EXPECT_TRUE(Connection->Connected());
    EXPECT_EQ(Connection->RandomKey(), AnsiString("SESSIONKEY2"));
    EXPECT_TRUE(HasLineStarting(Owner.Lines, "SendTransaction - Send Remote Transaction::"));
  }
}

TEST_F(TCPConnection, ALostReplyIsResentOnlyForRequestsThatChangeNothing) {
  // 32 bytes, the length of a serial, so that the lock character of a "Lut" request lands at body
  // offset 32, where MayResend looks. It reads that byte through the scrambling: 32 % 11 = 10
  // picks the "1" of SESSIONKEY1, "Q" (0x51) travels as 0x60, and 0x60 ^ 0x31 gives "Q" again.
  const std::string Serial(32, '\x11');
  struct {
    std::string Request;
    bool Resent;
  } const Cases[] = {
      {"Got", true},
      {"Bit17", true},
      {"Pot" + Serial, true},
      {"FtBfile^0^100", true},
      {"Lrt"
       "N",
       true},
      {"Lrt"
       "NE",
       true},
      {"Rst.VX0N\0\0\0\0"s, true},
      {"Lut" + Serial + "Q123", true},
      {"Put0" + Serial, false},
      {"Lrt"
       "L",
       false},
      {"Rst.VX0Y\0\0\0\0"s, false},
      {"Lut" + Serial + "L123", false},
      {"Lut" + Serial + "N123FRC10", false},
      {"Dot" + Serial, false},
      {"RotTContact", false},
      {"Smpcommand", false},
  };
  for (const auto& Case : Cases) {
    // Built from a view, which carries the length, so the zero bytes in the "Rst" bodies stay part
    // of the request.
    const AnsiString Request{std::string_view(Case.Request)};
    const std::string Code = Case.Request.substr(0, 3);
    SCOPED_TRACE(Case.Request);
    // The first session is dropped after the request was received, so the client cannot know
    // whether it was performed. The last answer is used only when the request comes again.
    TScriptedServer Server({TStep::AnswerHandshake(), TStep::Hangup(), TStep::AnswerHandshake(),
                            TStep::Answer(AnsiString(Code + "answer"))});
    auto Connection = Open(Server);
    if (Case.Resent) {
      const TReply Reply = Send(*Connection, Request);
      EXPECT_EQ(Reply.Code, Code);
      EXPECT_EQ(Reply.Body, "answer");
      ASSERT_EQ(Count(Server, Code.c_str()), 2);
      // Sent again under the new session's key, the server reads the same request.
      for (const auto& Frame : Server.Received()) {
        // Both copies must read the same although they travelled under different keys: Reconnect
        // takes the old key off the pending frame before the handshake and puts the new one on
        // after it.
        if (Frame.Code == AnsiString(Code)) {
          EXPECT_EQ(Frame.Body, AnsiString(std::string_view(Case.Request).substr(3)));
        }
      }
    } else {
      // The text carries no address or wait, because a hang-up is not a wait that ran out.
      EXPECT_EQ(FailureOf([&] { Send(*Connection, Request); }),
                "Send Remote Transaction::No Reply To " + Code);
      EXPECT_EQ(Count(Server, Code.c_str()), 1);
      EXPECT_TRUE(Connection->Connected());  // ready for the next request
    }
    EXPECT_EQ(Server.SessionKeys().size(), 2u);
    EXPECT_EQ(Connection->RandomKey(), AnsiString("SESSIONKEY2"));
  }
}

TEST_F(TCPConnection, AServerThatKeepsDroppingEndsTheSendAfterFivePasses) {
  std::vector<TStep> Script{TStep::AnswerHandshake()};
  // Longer than the send can use, so that it is the client's limit, not the end of the script,
  // that stops it. A pass without a reply costs one of the 5 tries and raises nothing for a
  // resendable request; the next pass finds the socket closed and reconnects before writing.
  for (int I = 0; I < 10; ++I) {
    Script.push_back(TStep::Hangup());
    Script.push_back(TStep::AnswerHandshake());
  }
  TScriptedServer Server(Script);
  auto Connection = Open(Server);
  TReply Reply{TTransactionTypes::FlgError, "x", "x"};
  EXPECT_EQ(FailureOf([&] { Reply = Send(*Connection, "Got"); }), "no failure");
  EXPECT_EQ(Reply.Code, "");  // no reply: the caller reports it
  EXPECT_EQ(Reply.Body, "");
  EXPECT_EQ(Count(Server, "Got"), 5);
}

TEST_F(TCPConnection, AClosedPortIsAReconnectError) {
  const int Port = SocklinkTesting::ClosedPort();
  const std::string Failure = FailureOf([&] {
    TTCPRemoteConnection Connection("127.0.0.1", SocklinkTesting::TestDbFileName, Port, &Owner,
                                    TestSettings());
  });
  // Only the prefix is compared, since the rest is the socket layer's text.
  EXPECT_EQ(Failure.rfind("Reconnect Error::", 0), 0u) << Failure;
  EXPECT_EQ(Wirepact::StreamCount.load(), 0);
}

// A server that takes the connection and never answers the handshake: one wait, then the
// failure names the server's address and port and the wait.
TEST_F(TCPConnection, AServerThatNeverAnswersEndsTheHandshakeAfterOneWaitNamingIt) {
  const PlatformTesting::TSilentListener Silent;
  Farvault::TTCPConnectionSettings Settings = TestSettings();
  Settings.HeadTries = 1;
  // The note rounds the wait up to whole seconds: (300 * 1 + 999) / 1000 = 1, hence "within 1 s"
  // below.
  Settings.ReadWaitMs = 300;
  EXPECT_EQ(FailureOf([&] {
              TTCPRemoteConnection Connection("127.0.0.1", SocklinkTesting::TestDbFileName,
                                              Silent.Port(), &Owner, Settings);
            }),
            "Reconnect Error::No Response From " + std::string(SocklinkTesting::TestDbFileName) +
                " (127.0.0.1:" + std::to_string(Silent.Port()) + " sent no reply within 1 s)");
}

// Without a usable port the constructor leaves the connection closed and does not raise. The send
// then tries a reconnect of its own, still has no socket and fails before any write.
TEST_F(TCPConnection, WithoutAPortNothingIsWritten) {
  TTCPRemoteConnection Connection("127.0.0.1", SocklinkTesting::TestDbFileName, 0, &Owner,
                                  TestSettings());
  EXPECT_FALSE(Connection.Connected());
  EXPECT_EQ(FailureOf([&] { Send(Connection, "Got"); }), "Send Remote Transaction::No Data Write");
}

TEST_F(TCPConnection, TwoConnectionsOpenedAndClosedLeaveNoStreamCounted) {
  TScriptedServer Server({TStep::AnswerHandshake(), TStep::AnswerHandshake()});
  {
    auto First = Open(Server);
    EXPECT_EQ(Wirepact::StreamCount.load(), 1);
    // Destroyed before the second is opened; otherwise the count below would be 2.
    First.reset();
    auto Second = Open(Server);
    EXPECT_EQ(Wirepact::StreamCount.load(), 1);
  }
  EXPECT_EQ(Wirepact::StreamCount.load(), 0);
  EXPECT_EQ(Server.Connections(), 2);
}

TEST_F(TCPConnection, AnAddressAsPersonalityBecomesThisMachinesAddressOnTheLocalSubnet) {
  TTestOwner AddressOwner("10.1.2.3");
  TScriptedServer Server({TStep::HandshakeAnswer("DS")});
  Farvault::TTCPConnectionSettings Settings = TestSettings();
  // A fixed start key lets the test unscramble the handshake body itself: the session key never
  // covers "Sct" frames. The value must match the one given to ScrambleWithStartKey below.
  Settings.StartKey = [] { return 46000.5; };
  TTCPRemoteConnection Connection("127.0.0.1", SocklinkTesting::TestDbFileName, Server.Port(),
                                  &AddressOwner, Settings);
  const auto Received = Server.Received();
  ASSERT_EQ(Received.size(), 1u);
  AnsiString Data = Received[0].Body;
  Wirepact::ScrambleWithStartKey(Data, 46000.5);
  EXPECT_EQ(Wirepact::TRemoteDb::PersonalityFromTransactionData(Data), AnsiString("127.0.0.1"));

  EXPECT_EQ(Connection.GetPersonality(), AnsiString("127.0.0.1"));
  EXPECT_EQ(Connection.ThisIpAddress(), AnsiString("127.0.0.1"));
  EXPECT_EQ(Connection.ServerIpAddress(), AnsiString("127.0.0.1"));
  // With the socket gone both addresses are cleared and the subnet test is False, so an address
  // personality becomes empty. A personality that is not an address, as set below, is returned
  // without looking at the socket.
  Connection.TCPClient().Close();
  EXPECT_EQ(Connection.GetPersonality(), AnsiString());
  EXPECT_FALSE(Connection.IPAddressIsLocalSubnet());

  Connection.SetPersonality("TESTCLIENT01");
  EXPECT_EQ(Connection.GetPersonality(), AnsiString("TESTCLIENT01"));
}

// A connection whose handshake asks for a reconnect of its own.
class TReenteringConnection : public TTCPRemoteConnection {
 public:
  using TTCPRemoteConnection::TTCPRemoteConnection;
  bool Reenter = false;
  // Not reached while the base constructor runs its first handshake, because a virtual call there
  // resolves to the base class. Opening therefore works normally, and Reenter takes effect from
  // the next Reconnect.
  AnsiString GetPersonality() override {
    if (Reenter) {
      AnsiString NoFrame;
      Reconnect(NoFrame);
    }
    return TTCPRemoteConnection::GetPersonality();
  }
};

TEST_F(TCPConnection, AReconnectDoesNotReenterItself) {
  TScriptedServer Server({TStep::AnswerHandshake()});
  TReenteringConnection Connection("127.0.0.1", SocklinkTesting::TestDbFileName, Server.Port(),
                                   &Owner, TestSettings());
  Connection.Reenter = true;
  AnsiString NoFrame;
  // The inner call raises before it sets up its own clearing of the flag, so the outer reconnect's
  // guard stays up, and the outer one adds the prefix once.
  EXPECT_EQ(FailureOf([&] { Connection.Reconnect(NoFrame); }),
            "Reconnect Error::Rentering Reconnect");
  // The guard is down again afterwards.
  Connection.Reenter = false;
  // The script holds no second handshake answer, so this reconnect may still fail; what matters is
  // that it does not fail on the guard.
  EXPECT_NE(FailureOf([&] { Connection.Reconnect(NoFrame); }),
            "Reconnect Error::Rentering Reconnect");
}

}  // namespace
