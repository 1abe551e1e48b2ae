/*
 * Tests the size fields of transaction texts by writing a value to bytes, checking their order and
 * reading it back, including reads at offsets where four bytes are not available. It also pins
 * some protocol constants that both sides of a connection must share.
 */
#include "Sharevault/TxnSzRecord.h"

#include <bit>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "Sharevault/TransactionCodes.h"

namespace {

using namespace std::string_literals;
using Bytewell::AnsiString;
using Sharevault::TTxnSzRecord;

TEST(TxnSzRecord, WritesTheSizeLowByteFirst) {
  const struct {
    std::uint32_t Sz;
    std::string Bytes;
  } Cases[] = {
      {200, "\xC8\x00\x00\x00"s},
      {0x12345678, "\x78\x56\x34\x12"s},
      {0xFFFFFFFF, "\xFF\xFF\xFF\xFF"s},
      {0, "\x00\x00\x00\x00"s},
  };
  for (const auto& Case : Cases) {
    const TTxnSzRecord R{Case.Sz};
    EXPECT_EQ(R.AsString(), AnsiString(std::string_view(Case.Bytes))) << Case.Sz;
    TTxnSzRecord Back;
    Back.FrmString(R.AsString(), 0);
    EXPECT_EQ(Back.Sz, Case.Sz);
  }
  const TTxnSzRecord R{0x12345678};
  EXPECT_EQ(R.low(), 0x5678);
  EXPECT_EQ(R.high(), 0x1234);
  EXPECT_EQ(Sharevault::TSmallSzRecord{0x1234}.AsString(), AnsiString("\x34\x12"));
}

TEST(TxnSzRecord, EveryByteValueComesThroughInEveryPosition) {
  // Puts each byte value into each of the four places. For example, 200 at position 1 is a size of
  // 51200, which must come out as character 1 and read back unchanged.
  for (int Position = 0; Position < 4; ++Position) {
    for (int Value = 0; Value < 256; ++Value) {
      TTxnSzRecord R;
      R.Sz = static_cast<std::uint32_t>(Value) << (8 * Position);
      const AnsiString S = R.AsString();
      ASSERT_EQ(S.GetLength(), 4);
      ASSERT_EQ(static_cast<int>(S[Position]), Value);
      TTxnSzRecord Back;
      Back.FrmString(S, 0);
      ASSERT_EQ(Back.Sz, R.Sz);
    }
  }
}

TEST(TxnSzRecord, ReadsFourBytesAtAnOffsetOnlyWhenAllAreThere) {
  // At offset 32 the longer text has exactly four bytes left and the shorter one three. Offset 33
  // leaves three in the longer text, and -1 lies before its start.
  const AnsiString Text36(std::string(32, 'x') + "\x01\x02\x03\x04"s);
  const AnsiString Text35(std::string(31, 'x') + "\x01\x02\x03\x04"s);
  const struct {
    const AnsiString* Text;
    int Offset;
    std::uint32_t Sz;
  } Cases[] = {
      {&Text36, 32, 0x04030201},
      {&Text35, 32, 0},
      {&Text36, 33, 0},
      {&Text36, -1, 0},
  };
  for (const auto& Case : Cases) {
    // Starting from a nonzero value shows that a failed read sets Sz to 0 and does not leave the
    // old size standing.
    TTxnSzRecord R{0xDEADBEEF};
    R.FrmString(*Case.Text, Case.Offset);
    EXPECT_EQ(R.Sz, Case.Sz) << Case.Text->GetLength() << "@" << Case.Offset;
  }
}

TEST(TransactionCodes, NonAuthenticatedKeyHasItsFixedWireBytes) {
  const std::uint64_t Bits = std::bit_cast<std::uint64_t>(Sharevault::NonAuthStartupKey);
  EXPECT_EQ(Bits, 0x3FF9E3779B97F4A8u);  // on the wire: A8 F4 97 9B 77 E3 F9 3F
  EXPECT_LT(Sharevault::NonAuthStartupKey, 2.0);
  EXPECT_EQ(Sharevault::MaxChunkDataSize, 100006u);
  EXPECT_EQ(Sharevault::MaxTransactionBodySize, 32u * 1024 * 1024);
}

}  // namespace
