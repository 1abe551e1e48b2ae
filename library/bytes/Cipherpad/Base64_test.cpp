#include "Cipherpad/Base64.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Cipherpad {
namespace {

AnsiString Bytes(const std::string& S) { return AnsiString(std::string_view(S)); }

std::string Text(const AnsiString& S) { return S.ToStdString(); }

std::string Encoded(const std::string& Plain) { return Text(Base64Encode(Bytes(Plain))); }

struct TDecoded {
  std::int32_t Result;
  std::string Written;
};

TDecoded Decoded(const std::string& Code, std::int32_t BufLen) {
  std::vector<char> Buffer(static_cast<std::size_t>(BufLen > 0 ? BufLen : 1), '#');
  const std::int32_t Result = Base64ToBinaryDecode(Buffer.data(), BufLen, Bytes(Code));
  const std::size_t Count = Result < 0 ? static_cast<std::size_t>(BufLen) : Result;
  return {Result, std::string(Buffer.data(), Count)};
}

std::string DecodeError(const std::string& Code) {
  char Buffer[64];
  try {
    Base64ToBinaryDecode(Buffer, sizeof Buffer, Bytes(Code));
  } catch (const Platform::Exception& E) {
    return E.Message();
  }
  return "no exception";
}

TEST(Base64, EncodesGroupsWithPadding) {
  EXPECT_EQ(Encoded(""), "");
  EXPECT_EQ(Encoded("M"), "TQ==");
  EXPECT_EQ(Encoded("Ma"), "TWE=");
  EXPECT_EQ(Encoded("Man"), "TWFu");
  EXPECT_EQ(Encoded(std::string("\0\xFF\xFE", 3)), "AP/+");
  EXPECT_EQ(Text(BinaryToBase64Encode("Man", 0)), "");
  EXPECT_EQ(Text(BinaryToBase64Encode("Man", -5)), "");
}

// The line format byte for byte: 76 characters, then CR LF only when more input follows.
TEST(Base64, BreaksLinesAfter76CharactersOnlyWhenInputRemains) {
  std::string Plain(200, '\0');
  for (std::size_t I = 0; I < Plain.size(); ++I) Plain[I] = static_cast<char>(I * 7 + 3);
  const std::string Line1 = Encoded(Plain.substr(0, 57));
  ASSERT_EQ(Line1.size(), 76u);
  EXPECT_EQ(Line1.find('\r'), std::string::npos);

  const std::string Two = Encoded(Plain.substr(0, 58));
  ASSERT_EQ(Two.size(), 76u + 2 + 4);
  EXPECT_EQ(Two.substr(0, 76), Line1);
  EXPECT_EQ(Two.substr(76, 2), "\r\n");
  EXPECT_EQ(Two.substr(78), Encoded(Plain.substr(57, 1)));

  const std::string Exact = Encoded(Plain.substr(0, 114));  // two full lines, no trailing break
  EXPECT_EQ(Exact, Line1 + "\r\n" + Encoded(Plain.substr(57, 57)));

  const std::string Long = Encoded(Plain);
  EXPECT_EQ(Long.size(), 268u + 3 * 2);
  EXPECT_EQ(Long.substr(Long.size() - 2, 1).find('='), std::string::npos);
  EXPECT_EQ(Long.back(), '=');  // 200 = 66 * 3 + 2: one pad character
}

TEST(Base64, DecodesIntoTheBufferAndReportsOverflow) {
  struct TCase {
    std::string Code;
    std::int32_t BufLen;
    std::int32_t Result;
    std::string Written;
  };
  const TCase Cases[] = {
      {"TWFu", 3, 3, "Man"},
      {"TWFu", 2, -1, "Ma"},  // what fitted is written
      {"TWFu\r\nTQ==", 10, 4, "ManM"},
      {"TWE=", 10, 2, "Ma"},
      {"TQ==", 10, 1, "M"},
      {"TWFuTWFu", 3, 3, "Man"},  // exactly full after a group: the rest is ignored
      {"TWFuTQ==", 3, 3, "Man"},
      {"", 10, 0, ""},
      {"TWFu", 0, 0, ""},
      {std::string("TWFu\0TQ==", 9), 10, 3, "Man"},  // the text ends at a byte 0
      {"T\nW\rF\r\nu", 10, 3, "Man"},                // breaks inside a group are skipped
      {"AP/+", 3, 3, std::string("\0\xFF\xFE", 3)},
      {"====", 10, 0, ""},                      // a group of padding writes nothing
      {"T!!u", 10, 3, std::string("L\0.", 3)},  // outside the alphabet reads as 0
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Code);
    const TDecoded Got = Decoded(Case.Code, Case.BufLen);
    EXPECT_EQ(Got.Result, Case.Result);
    EXPECT_EQ(Got.Written, Case.Written);
  }
}

TEST(Base64, TrailingLineBreakAfterTheLastGroupDecodes) {
  EXPECT_EQ(Decoded("TWFu\r\n", 10).Written, "Man");
  EXPECT_EQ(Decoded("TQ==\r\n", 10).Written, "M");
  EXPECT_EQ(Decoded("TWFu\n\n\n", 10).Result, 3);
}

TEST(Base64, MisconstructedCodeRaisesWrappedMessage) {
  EXPECT_EQ(DecodeError("TQ==TWFu"),
            "Base64ToBinaryDecode :<TQ==TWFu>:MisConstructed Base 64 Code 1:: Internal Padding "
            "\"=\"");
  EXPECT_EQ(DecodeError("TWF"),
            "Base64ToBinaryDecode :<TWF>:MisConstructed Base 64 Code 2:: No Padding \"=\"");
  EXPECT_EQ(DecodeError("TWFu\r\nT\r\n"),
            "Base64ToBinaryDecode :<TWFu\r\nT\r\n>:MisConstructed Base 64 Code 2:: No Padding "
            "\"=\"");
  // Bytes that are not text appear one character per byte, as UTF-8.
  EXPECT_EQ(DecodeError("\xE9"),
            "Base64ToBinaryDecode :<\xC3\xA9>:MisConstructed Base 64 Code 2:: No Padding \"=\"");
}

TEST(Base64, EveryByteValueAndLengthRoundTrips) {
  for (std::size_t Length : {1u, 2u, 3u, 56u, 57u, 58u, 256u, 1000u}) {
    std::string Plain(Length, '\0');
    for (std::size_t I = 0; I < Length; ++I) Plain[I] = static_cast<char>(255 - I % 256);
    SCOPED_TRACE(Length);
    const TDecoded Got = Decoded(Encoded(Plain), static_cast<std::int32_t>(Length));
    EXPECT_EQ(Got.Result, static_cast<std::int32_t>(Length));
    EXPECT_EQ(Got.Written, Plain);
  }
}

// The decoding rules written out one character at a time, as plainly as they read: the
// yardstick the decoder is compared with below. Result, then the bytes written or the error.
std::pair<std::int32_t, std::string> DecodedByTheRules(const std::string& Code,
                                                       std::int32_t BufLen) {
  const auto Value = [](char C) -> std::uint32_t {
    const std::size_t At = Base64Code.find(C);
    return At == std::string_view::npos ? 0 : static_cast<std::uint32_t>(At);
  };
  const auto IsBreak = [](char C) { return C == '\r' || C == '\n'; };
  const std::size_t End = std::min(Code.find('\0'), Code.size());
  std::string Out;
  int Pads = 0;
  std::size_t I = 0;
  while (I < End && static_cast<std::int32_t>(Out.size()) < BufLen) {
    while (I < End && IsBreak(Code[I])) ++I;
    if (I >= End) break;
    if (Pads > 0) return {0, "MisConstructed Base 64 Code 1:: Internal Padding \"=\""};
    std::uint32_t V = 0;
    for (int K = 0; K < 4; ++K) {
      while (I < End && IsBreak(Code[I])) ++I;
      if (I >= End) return {0, "MisConstructed Base 64 Code 2:: No Padding \"=\""};
      if (Code[I] == '=') ++Pads;
      V = V * 64 + Value(Code[I++]);
    }
    for (int Byte = 0; Byte < 3 - Pads; ++Byte) {
      if (static_cast<std::int32_t>(Out.size()) >= BufLen) return {-1, Out};
      Out += static_cast<char>(V >> (16 - 8 * Byte));
    }
  }
  return {static_cast<std::int32_t>(Out.size()), Out};
}

TEST(Base64, DecodingFollowsTheRulesForAnyText) {
  // Texts of every length up to 24 drawn from the alphabet's corners, the pad, both line
  // breaks, bytes outside the alphabet and byte 0, into buffers of every size up to 18.
  const std::string Pieces = std::string("AZaz09+/==\r\n!\xE9") + std::string(1, '\0');
  std::uint32_t Seed = 7;
  const auto Next = [&Seed] { return (Seed = Seed * 1103515245u + 12345u) >> 16; };
  for (int Round = 0; Round < 4000; ++Round) {
    std::string Code;
    const std::size_t Length = Next() % 25;
    // Mostly alphabet, so that long runs reach the groups a decoder takes whole.
    for (std::size_t I = 0; I < Length; ++I)
      Code += Next() % 4 != 0 ? Base64Code[Next() % 64] : Pieces[Next() % Pieces.size()];
    const std::int32_t BufLen = static_cast<std::int32_t>(Next() % 19);
    SCOPED_TRACE(testing::PrintToString(Code) + " into " + std::to_string(BufLen));
    std::pair<std::int32_t, std::string> Got;
    try {
      const TDecoded Decoding = Decoded(Code, BufLen);
      Got = {Decoding.Result, Decoding.Written};
    } catch (const Platform::Exception& E) {
      // The message wraps the reason after the code itself.
      const std::string Prefix = "Base64ToBinaryDecode :<";
      ASSERT_EQ(E.Message().rfind(Prefix, 0), 0u);
      Got = {0, E.Message().substr(E.Message().find(">:MisConstructed") + 2)};
    }
    EXPECT_EQ(Got, DecodedByTheRules(Code, BufLen));
  }
}

}  // namespace
}  // namespace Cipherpad
