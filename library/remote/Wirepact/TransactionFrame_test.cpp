#include "Wirepact/TransactionFrame.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"
#include "Wirepact/WirepactTestSupport.h"

namespace {

using namespace std::string_literals;
using Wirepact::AnsiString;
using Wirepact::PackTransaction;
using Wirepact::TTransactionTypes;
using WirepactTesting::Bytes;

TEST(TransactionFrame, PacksHeadCodeScrambledBodyAndEnd) {
  const struct {
    std::string Text;
    std::string Key;
    std::string Frame;
  } Cases[] = {
      // An empty body: head, code and end only.
      {"Got", "", "\x3C\x00\x00\x00\x00Got\x3E"s},
      // Body bytes XOR-ed with the key repeated; head, code and end left alone.
      {"Put\x10\x20"s, "\x01", "<\x02\x00\x00\x00Put\x11\x21>"s},
      {"Put\x10\x20\x30"s, "\x01\x02", "<\x03\x00\x00\x00Put\x11\x22\x31>"s},
      // No key: the body travels as it is.
      {"Put\x10\x20"s, "", "<\x02\x00\x00\x00Put\x10\x20>"s},
      // Handshakes and error replies are never scrambled with the session key.
      {"Sct\x10\x20"s, "\x01", "<\x02\x00\x00\x00Sct\x10\x20>"s},
      {"Err\x10\x20"s, "\x01",
       "<\x02\x00\x00\x00"
       "Err\x10\x20>"s},
      // Too short for a code, or no known code: the whole text is a simple action's body.
      {"ab", "", "<\x02\x00\x00\x00Smpab>"s},
      {"", "", "<\x00\x00\x00\x00Smp>"s},
      {"hello", "", "<\x05\x00\x00\x00Smphello>"s},
      {"hello", "\x01", "<\x05\x00\x00\x00Smpidmmn>"s},
  };
  for (const auto& Case : Cases) {
    const AnsiString Text = Bytes(Case.Text);
    const AnsiString Kept = Bytes(Case.Text);
    EXPECT_EQ(PackTransaction(Text, Bytes(Case.Key)), Bytes(Case.Frame)) << Case.Text;
    EXPECT_EQ(Text, Kept) << "the input text changed";
  }
}

TEST(TransactionFrame, ALongBodyRoundTripsThroughTheReceiverWithALongKey) {
  const AnsiString Text = WirepactTesting::ReplyText("Pot", 5000);
  const AnsiString Key("SESSIONKEYOF20CHARSX");
  const AnsiString Frame = PackTransaction(Text, Key);
  ASSERT_EQ(Frame.GetLength(), 5000 + 6);
  for (int I = 0; I < 4997; ++I)
    ASSERT_EQ(Frame[8 + I], static_cast<Bytewell::Byte>(Text[3 + I] ^ Key[I % 20])) << I;
  const auto Received = WirepactTesting::ReceiveFrame(Frame, Key);
  EXPECT_EQ(Received.Kind, TTransactionTypes::PopObj);
  EXPECT_EQ(Received.Code, AnsiString("Pot"));
  EXPECT_EQ(Received.Body, AnsiString(Text.View().substr(3)));
}

TEST(TransactionFrame, PackingFailuresNameTheTextAndTheCause) {
  const AnsiString TooLongKey(std::string(70000, 'k'));
  try {
    PackTransaction(Bytes("Put\x10\x20"s), TooLongKey);
    FAIL() << "packed with a key the scrambler cannot take";
  } catch (const Platform::Exception& E) {
    EXPECT_EQ(E.Message(),
              "PackTransaction::<Put\x10\x20> Message::Session key longer than 65535 bytes"s);
  }
}

struct TDecoded {
  std::uint32_t Size = 0;
  TTransactionTypes Kind{};
  AnsiString Code;
  AnsiString Data;
};

TDecoded DecodeHead(const std::string& Buffer, int Count) {
  TDecoded D;
  Wirepact::DecodeTransactionStart(
      std::span<const Bytewell::Byte>(reinterpret_cast<const Bytewell::Byte*>(Buffer.data()),
                                      Buffer.size()),
      Count, D.Size, D.Kind, D.Code, D.Data);
  return D;
}

TEST(TransactionFrame, DecodesAHeadWithWhatFollowsItUpToTheEndByte) {
  const std::string Frame = "<\x0A\x00\x00\x00Put0123456789>"s;
  // A head and 3 of the 10 body bytes: the data is those 3 bytes.
  TDecoded D = DecodeHead(Frame, 11);
  EXPECT_EQ(D.Size, 10u);
  EXPECT_EQ(D.Kind, TTransactionTypes::PutObj);
  EXPECT_EQ(D.Code, AnsiString("Put"));
  EXPECT_EQ(D.Data, AnsiString("012"));
  // The head alone.
  EXPECT_TRUE(DecodeHead(Frame, 8).Data.IsEmpty());
  // A whole frame and the start of the next: the body and its end byte, nothing more.
  const std::string Two = Frame + "<\x00\x00\x00\x00Got>"s;
  D = DecodeHead(Two, static_cast<int>(Two.size()));
  EXPECT_EQ(D.Data, AnsiString("0123456789>"));
  // A count beyond the buffer is cut to the buffer.
  EXPECT_EQ(DecodeHead(Frame, 1000).Data, AnsiString("0123456789>"));
  // The largest body a reader accepts.
  const std::string Largest = "<\x00\x00\x00\x02Got"s;
  EXPECT_EQ(DecodeHead(Largest, 8).Size, Sharevault::MaxTransactionBodySize);
}

TEST(TransactionFrame, RefusesBadHeadsWithTheirTexts) {
  const struct {
    std::string Buffer;
    int Count;
    std::string Message;
  } Cases[] = {
      {"<\x02\x00\x00\x00Put"s, 5, "Invalid Transaction Sz=5 Start=<  Type::Put"},
      {"X\x02\x00\x00\x00Got"s, 8, "Invalid Transaction Sz=8 Start=X  Type::Got"},
      {"", 0, "Invalid Transaction Sz=0 Start=  Type::"},
      {"<\x02\x00\x00\x00Zzz"s, 8, "DecodeTransactionStart::DecodeTransactionType::<Zzz>"},
      // A peer announcing more than the cap is refused before anything is allocated for it.
      {"<\x01\x00\x00\x02Got"s, 8, "DecodeTransactionStart::Transaction too long Sz=33554433"},
      {"<\xFF\xFF\xFF\xFFGot"s, 8, "DecodeTransactionStart::Transaction too long Sz=4294967295"},
  };
  for (const auto& Case : Cases) {
    try {
      DecodeHead(Case.Buffer, Case.Count);
      ADD_FAILURE() << "accepted " << Case.Message;
    } catch (const Platform::Exception& E) {
      EXPECT_EQ(E.Message(), Case.Message);
    }
  }
}

TEST(TransactionFrame, BufferFromStringTakesWhatTheTextHolds) {
  const AnsiString Text("abcdef");
  const struct {
    int Start;
    int Count;
    std::string Expected;
  } Cases[] = {
      {3, 10, "cdef"}, {2, 2, "bc"}, {1, 6, "abcdef"}, {6, 1, "f"},
      {7, 1, ""},      {1, 0, ""},   {0, 3, ""},       {3, -1, ""},
  };
  for (const auto& Case : Cases) {
    const Wirepact::TArrayOfByte Buffer = Wirepact::BufferFromString(Text, Case.Start, Case.Count);
    EXPECT_EQ(std::string(Buffer.begin(), Buffer.end()), Case.Expected)
        << Case.Start << "," << Case.Count;
  }
}

TEST(TransactionFrame, DebugKeyIsNineCapitals) {
  EXPECT_EQ(Wirepact::DebugNonRandomKey(), AnsiString("DEBUGKEYZ"));
}

}  // namespace
