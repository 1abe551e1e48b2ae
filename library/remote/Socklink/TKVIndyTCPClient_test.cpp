/*
 * Drives TKVIndyTCPClient over the loopback address, mostly against a scripted server that runs on
 * its own thread in the test process. A network test hands the server its replies, connects,
 * writes a frame to make the server take its next step, then checks what the client returns or
 * raises. As the server speaks only after it has received a frame, a test has to write before it
 * reads. The tests of the stream count rely on a counter that the whole process shares, so no
 * other client may be connected while they run. The address helpers are checked from tables,
 * without a server.
 */
#include "Socklink/TKVIndyTCPClient.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "SocklinkTesting/TScriptedServer.h"
#include "Wirepact/StreamCount.h"
#include "Wirepact/TransactionFrame.h"

namespace {

using Bytewell::AnsiString;
using Socklink::TKVIndyTCPClient;
using Socklink::TSocketBinding;
using SocklinkTesting::TScriptedServer;
using SocklinkTesting::TStep;
using namespace std::string_literals;

// Every wait of these tests is bounded by this; none is expected to run out.
constexpr int Wait = 10000;

// Sent to make the server take its next step; the script, not this frame's code, decides the
// reply.
const AnsiString GotFrame = Wirepact::PackTransaction("Got", AnsiString());

// Takes the length from the buffer, so the zero bytes of a frame's size field stay in the compared
// text.
std::string Bytes(const std::vector<Bytewell::Byte>& Buffer) {
  return std::string(Buffer.begin(), Buffer.end());
}

// A failed ASSERT leaves only this helper, not the calling test, which then goes on without a
// connection.
void Connect(TKVIndyTCPClient& Client, int Port) {
  Client.SetAddress(u"127.0.0.1");
  Client.SetPort(Port);
  ASSERT_TRUE(Client.Activate());
}

// Turns the outcome into text that can be compared whole; a read that succeeds gives "no failure",
// which matches no expected message.
std::string ReadFailure(TKVIndyTCPClient& Client) {
  std::vector<Bytewell::Byte> Buffer;
  try {
    Client.ReadOneTransaction(Buffer, Wait);
  } catch (const Platform::Exception& E) {
    return E.Message();
  }
  return "no failure";
}

TEST(IndyTCPClient, ActivateNeedsAnAddressAndAPort) {
  TScriptedServer Server({});
  // Each case spoils one of the two settings; the first uses a port that is listening, so only the
  // empty address can stop the connect.
  struct {
    const char16_t* Address;
    int Port;
  } const Cases[] = {{u"", Server.Port()}, {u"127.0.0.1", 0}, {u"127.0.0.1", -1}};
  for (const auto& Case : Cases) {
    TKVIndyTCPClient Client;
    Client.SetAddress(Case.Address);
    Client.SetPort(Case.Port);
    EXPECT_FALSE(Client.Activate());
    EXPECT_FALSE(Client.GetActive());
  }
  EXPECT_EQ(Server.Connections(), 0);
}

TEST(IndyTCPClient, ReadsExactlyOneFrameAtATime) {
  // Two frames in one write: an empty "Got" body (9 bytes) and a 3-byte "Pot" body.
  const std::string Empty = "<\0\0\0\0Got>"s;
  const std::string Three = "<\x03\0\0\0Potabc>"s;
  TScriptedServer Server({TStep::Send(Empty + Three)});
  TKVIndyTCPClient Client;
  Connect(Client, Server.Port());
  EXPECT_EQ(Client.Write(GotFrame), GotFrame.Length());

  // Starts with two stale bytes to show that a read replaces the contents and doesn't append to
  // them.
  std::vector<Bytewell::Byte> Buffer{'x', 'y'};
  EXPECT_EQ(Client.ReadOneTransaction(Buffer, Wait), 9);
  EXPECT_EQ(Bytes(Buffer), Empty);
  // Needs no second write, as both frames answered the first one: 8 head bytes, 3 of body and the
  // end byte make 12.
  EXPECT_EQ(Client.ReadOneTransaction(Buffer, Wait), 12);
  EXPECT_EQ(Bytes(Buffer), Three);
  // The server records a frame before it answers, so once the reply is read the record is there
  // without waiting.
  ASSERT_EQ(Server.Received().size(), 1u);
  EXPECT_EQ(Server.Received()[0].Code, AnsiString("Got"));
}

TEST(IndyTCPClient, ShortOrOversizedFramesAreRefused) {
  // In the second case the head announces 10 bytes, so 11 are due with the end byte, and only
  // "abc" comes: the message ends in 3. The third has a whole head and fails on its first
  // character.
  struct {
    std::string Reply;
    std::string Failure;
  } const Cases[] = {
      {"<\x05\0\0"s, "ReadOneTransaction::Read Less Than MinTransactionSz::4"},
      {"<\x0A\0\0\0Potabc"s, "ReadOneTransaction::Read Less Than TransactionSz::3"},
      {"#\x01\0\0\0Potx>"s, "ReadOneTransaction::Invalid Transaction Sz=8 Start=#  Type::Pot"},
  };
  for (const auto& Case : Cases) {
    // The hang-up ends the stream, so a short read returns at once and doesn't use up the whole
    // wait.
    TScriptedServer Server({TStep::SendThenHangup(Case.Reply)});
    TKVIndyTCPClient Client;
    Connect(Client, Server.Port());
    Client.Write(GotFrame);
    EXPECT_EQ(ReadFailure(Client), Case.Failure);
  }
}

TEST(IndyTCPClient, AnnouncedSizeAboveTheCapIsRefusedBeforeAnyRoomIsMade) {
  // 0x7FFFFFFF bytes announced and none sent: reading the body would wait, allocating it would
  // take 2 GiB; the head alone is refused.
  TScriptedServer Server({TStep::Send("<\xFF\xFF\xFF\x7FPot"s)});
  TKVIndyTCPClient Client;
  Connect(Client, Server.Port());
  Client.Write(GotFrame);
  const std::string Failure = ReadFailure(Client);
  // Searching backwards from position 0 makes this a test of the beginning only; the rest of the
  // decoder's text is left open.
  EXPECT_EQ(Failure.rfind("ReadOneTransaction::DecodeTransactionStart::", 0), 0u) << Failure;
}

TEST(IndyTCPClient, ChangingAddressOrPortClosesTheConnection) {
  TScriptedServer Server({});
  TKVIndyTCPClient Client;
  Connect(Client, Server.Port());
  // The same address again still closes: the setter doesn't compare the old value with the new.
  Client.SetAddress(u"127.0.0.1");
  EXPECT_FALSE(Client.GetActive());
  ASSERT_TRUE(Client.Activate());
  Client.SetPort(Server.Port());
  EXPECT_FALSE(Client.GetActive());
  Client.SetActive(true);
  EXPECT_TRUE(Client.GetActive());
  Client.SetActive(false);
  EXPECT_FALSE(Client.GetActive());
}

TEST(IndyTCPClient, WaitForDataSeesBytesOnlyWhenThereAreSome) {
  TScriptedServer Server({TStep::Send("<\0\0\0\0Got>"s)});
  TKVIndyTCPClient Client;
  EXPECT_FALSE(Client.WaitForData(0));
  Connect(Client, Server.Port());
  // The server answers only what it receives: nothing is there before the write.
  EXPECT_FALSE(Client.WaitForData(0));
  Client.Write(GotFrame);
  EXPECT_TRUE(Client.WaitForData(Wait));
}

TEST(IndyTCPClient, AddressesOfBothEnds) {
  TScriptedServer Server({});
  TKVIndyTCPClient Client;
  Client.SetAddress(u"127.0.0.1");
  Client.SetPort(Server.Port());
  EXPECT_EQ(Client.RemoteAddress(), AnsiString("127.0.0.1"));  // resolved from the address
  EXPECT_EQ(Client.LocalAddress(), AnsiString());
  EXPECT_FALSE(Client.CallOnLocalSubNet());
  ASSERT_TRUE(Client.Activate());
  EXPECT_EQ(Client.RemoteAddress(), AnsiString("127.0.0.1"));
  EXPECT_EQ(Client.LocalAddress(), AnsiString("127.0.0.1"));
  EXPECT_TRUE(Client.CallOnLocalSubNet());
}

TEST(IndyTCPClient, BindingIsLocalIsATextPrefixTest) {
  // The first row passes because a loopback peer is accepted before the local address is looked
  // at.
  struct {
    const char* Local;
    const char* Peer;
    bool Local_;
  } const Cases[] = {
      {"", "127.0.0.1", true},
      {"192.168.1.7", "192.168.1.20", true},
      {"192.168.1.7", "192.168.10.5", true},  // prefix "192.168.1" of the text
      {"192.168.1.7", "192.169.1.7", false},
      {"192.168.1.7", "", false},
      {"", "192.168.1.7", false},
      {"localhost", "192.168.1.7", false},  // no dot in the local address
  };
  for (const auto& Case : Cases) {
    const TSocketBinding Binding{Case.Local, Case.Peer};
    EXPECT_EQ(TKVIndyTCPClient::BindingIsLocal(&Binding), Case.Local_)
        << Case.Local << " / " << Case.Peer;
  }
  EXPECT_FALSE(TKVIndyTCPClient::BindingIsLocal(nullptr));
}

TEST(IndyTCPClient, IsIPAddressTakesDottedAddressesOnly) {
  struct {
    const char16_t* Text;
    bool IsIP;
  } const Cases[] = {
      {u".1.2.3", false}, {u"10.0.0.1", true},      {u"  10.0.0.1 ", true}, {u"", false},
      {u"1.2.3", false},  {u"host.example", false}, {u"localhost", false},  {u"300.0.0.1", false},
  };
  for (const auto& Case : Cases) {
    AnsiString Out("unchanged");
    EXPECT_EQ(Socklink::IsIPAddress(Out, Case.Text), Case.IsIP)
        << Platform::UnicodeToUtf8(Case.Text);
    EXPECT_EQ(Out, AnsiString("unchanged"));
  }
}

TEST(IndyTCPClient, DecodeIpAddressResolvesOrRaises) {
  EXPECT_EQ(Socklink::DecodeIpAddress("127.0.0.1"), AnsiString("127.0.0.1"));
  EXPECT_THROW(Socklink::DecodeIpAddress(""), Platform::Exception);
}

TEST(IndyTCPClient, ALiveSocketCountsInStreamCount) {
  TScriptedServer Server({});
  {
    TKVIndyTCPClient First;
    TKVIndyTCPClient Second;
    Connect(First, Server.Port());
    // The server is still busy with the first connection; this connect succeeds because the system
    // completes it from the listen queue.
    Connect(Second, Server.Port());
    EXPECT_EQ(Wirepact::StreamCount.load(), 2);
    First.Close();
    EXPECT_EQ(Wirepact::StreamCount.load(), 1);
    First.Close();  // closing twice counts once
    EXPECT_EQ(Wirepact::StreamCount.load(), 1);
  }
  // Second was never closed by hand; its destructor at the end of the block takes the last count
  // off.
  EXPECT_EQ(Wirepact::StreamCount.load(), 0);
}

TEST(IndyTCPClient, ARefusedConnectRaises) {
  TKVIndyTCPClient Client;
  Client.SetAddress(u"127.0.0.1");
  Client.SetPort(SocklinkTesting::ClosedPort());
  EXPECT_THROW(Client.Activate(), Platform::Exception);
  EXPECT_FALSE(Client.GetActive());
  // The count goes up only after a successful connect, so the discarded socket must not take one
  // off.
  EXPECT_EQ(Wirepact::StreamCount.load(), 0);
}

}  // namespace
