/*
 * Checks the HTTP body form in both directions: fixed bodies against bytes worked out by hand, a
 * long body on a round trip, and malformed texts that must give no frame. Body and Unpack wrap the
 * two functions under test for std::string, while MaskedBytes undoes only the Base64, so that the
 * mask itself can be compared.
 */
#include "KVHTTPConnection/HttpBody.h"

#include <string>

#include <gtest/gtest.h>

#include "Cipherpad/Base64.h"
#include "KVHTTPConnection/KVHTTPConnectionTestSupport.h"

namespace {

using namespace KVHTTPConnection;
using KVHTTPConnectionTesting::RawFrame;

std::string Body(const std::string& Frame, int RefId) {
  return PackageforHTTP(AnsiString(std::string_view(Frame)), RefId).ToStdString();
}

std::string Unpack(const std::string& Text, int& RefId) {
  return UnPackageHTTP(AnsiString(std::string_view(Text)), RefId).ToStdString();
}

// The masked bytes a body carries, Base64 undone but the mask kept.
std::string MaskedBytes(const std::string& Text) {
  const std::size_t Start = Text.find("<HTTP><BODY>") + 12;
  const AnsiString Code(std::string_view(Text).substr(Start, Text.find("</BODY>") - Start));
  std::string Bytes(Text.size(), '\0');
  Bytes.resize(static_cast<std::size_t>(
      Cipherpad::Base64ToBinaryDecode(Bytes.data(), static_cast<int>(Bytes.size()), Code)));
  return Bytes;
}

TEST(HttpBody, BodiesAreTheMarkersAroundBase64OfTheMaskedIdAndFrame) {
  // Written out by hand from the layout: "%12d" id, "*", frame, XOR 1B A9 C7 5E, Base64.
  EXPECT_EQ(Body(RawFrame("Got", ""), 0),
            "<HTTP><BODY>O4nnfjuJ5347ieduMZXHXhupgDFvlw==</BODY></HTTP>");
  // The largest int has 10 digits, so two blanks still fill the id to its 12 bytes.
  EXPECT_EQ(Body(RawFrame("Pot", "12"), 2147483647),
            "<HTTP><BODY>O4n1by+e82Yon/NpMZXFXhuplzFvmPVg</BODY></HTTP>");
  // The first request of a connection: eleven blanks, "0", "*", then the frame's "<".
  const std::string Masked = MaskedBytes(Body(RawFrame("Sct", "x"), 0));
  // A blank is 20 hex, and 20 XOR 1B gives 3B; the "0" at offset 11 meets the fourth mask byte, 30
  // XOR 5E = 6E.
  const unsigned char Expected[] = {0x3b, 0x89, 0xe7, 0x7e, 0x3b, 0x89, 0xe7,
                                    0x7e, 0x3b, 0x89, 0xe7, 0x6e, 0x31, 0x95};
  ASSERT_GE(Masked.size(), sizeof Expected);
  for (std::size_t I = 0; I < sizeof Expected; ++I)
    EXPECT_EQ(static_cast<unsigned char>(Masked[I]), Expected[I]) << I;
  const std::array<Bytewell::Byte, 4> Mask = HttpMask();
  EXPECT_EQ(Mask[0], 0x1B);
  EXPECT_EQ(Mask[3], 0x5E);
}

TEST(HttpBody, LongBodiesBreakTheirBase64EveryLineOf76AndComeBackWhole) {
  std::string Payload(5000, '\0');
  for (std::size_t I = 0; I < Payload.size(); ++I) Payload[I] = static_cast<char>(I * 31 + 7);
  const std::string Frame = RawFrame("Put", Payload);
  const std::string Text = Body(Frame, 42);
  // 12 and 14 are the lengths of the start and end markers.
  const std::string Base64 = Text.substr(12, Text.size() - 12 - 14);
  // Each step is 76 characters and the two of the line break. The frame's 5009 bytes and 13 for id
  // and star make 5022, or 6696 characters: 88 full lines and 8 characters more.
  for (std::size_t I = 76; I < Base64.size(); I += 78) ASSERT_EQ(Base64.substr(I, 2), "\r\n") << I;
  EXPECT_NE(Base64.substr(Base64.size() - 2), "\r\n");
  int RefId = 0;
  EXPECT_EQ(Unpack(Text, RefId), Frame);
  EXPECT_EQ(RefId, 42);
}

TEST(HttpBody, BodiesThatAreNoneGiveNoFrame) {
  const std::string Good = Body(RawFrame("Got", ""), 9);
  const struct {
    const char* What;
    std::string Text;
  } Cases[] = {
      {"no markers", "plain text"},
      {"no end marker", Good.substr(0, Good.size() - 14)},
      {"no start marker", Good.substr(12)},
      {"end before start", "</BODY></HTTP><HTTP><BODY>"},
      {"empty payload", "<HTTP><BODY></BODY></HTTP>"},
      // The payload must be as long as the start marker's position counted from 1.
      {"short payload behind other text", std::string(40, ' ') + "<HTTP><BODY>O4nn</BODY></HTTP>"},
      {"too few bytes for the id", "<HTTP><BODY>O4nnfjuJ</BODY></HTTP>"},
  };
  for (const auto& Case : Cases) {
    // Starting at -1 shows that the call itself sets the id to 0.
    int RefId = -1;
    EXPECT_EQ(Unpack(Case.Text, RefId), "") << Case.What;
    EXPECT_EQ(RefId, 0) << Case.What;
  }
  // Text before the markers is allowed when the payload is long enough.
  int RefId = 0;
  // The marker stands at offset 14, so at least 15 characters are needed; the 22 masked bytes make
  // 32.
  EXPECT_EQ(Unpack("HTTP/1.1 junk " + Good, RefId), RawFrame("Got", ""));
  EXPECT_EQ(RefId, 9);
}

TEST(HttpBody, AnIdThatIsNoNumberReadsAsZero) {
  const std::string Frame = RawFrame("Got", "");
  // Parsing stops at the "x" after reading 12, and a number that does not fill the whole field
  // counts as none; the frame is returned all the same.
  std::string Bytes = "    12x45678*" + Frame;
  for (std::size_t I = 0; I < Bytes.size(); ++I)
    Bytes[I] = static_cast<char>(Bytes[I] ^ HttpMask()[I % 4]);
  const std::string Text =
      "<HTTP><BODY>" + Cipherpad::Base64Encode(AnsiString(std::string_view(Bytes))).ToStdString() +
      "</BODY></HTTP>";
  int RefId = -1;
  EXPECT_EQ(Unpack(Text, RefId), Frame);
  EXPECT_EQ(RefId, 0);
}

}  // namespace
