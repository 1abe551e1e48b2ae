/*
 * Checks key words against worked values, including numbers below 1 and the mask itself, then
 * codes and decodes a name and tries the length limit from both sides.
 */
#include "KVDbGeneralObj/UserNameCoding.h"

#include <string>

#include <gtest/gtest.h>

namespace KVDbGeneralObj {
namespace {

TEST(UserNameCoding, KeyWordsFollowTheirObjectNumbers) {
  const struct {
    std::int32_t Number;
    std::uint32_t KeyWord;
  } Cases[] = {
      {1, 0x4A8C9F54},                        // 7^10 = 0x10D63AF1, XOR 0x5A5AA5A5
      {0, 0x4A8C9F54},                        // as 1
      {-5, 0x4A8C9F54},                       // as 1
      {7, 0x4A8C9F54},                        // 7 * 7^9 is the same power
      {2, 0x7BF6D047},                        // 2 * 7^10 = 0x21AC75E2
      {0x10000000, 0x10000000 ^ 0x5A5AA5A5},  // already at the bound: no multiplication
      {0x5A5AA5A5, 0x5A5AA5A5},               // would be 0: the mask itself
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(ObjectKeyWord(Case.Number), Case.KeyWord) << Case.Number;
  }
}

TEST(UserNameCoding, NamesCodeWithTheKeyWordsBytesLowFirstAndDecodeBack) {
  const Bytewell::AnsiString Coded = CodeName("ADMIN", ObjectKeyWord(1));
  // 'A' is 0x41, and XOR with the low key byte 0x54 gives 0x15. The fifth letter, 'N' (0x4E),
  // meets that same byte again and gives 0x1A.
  EXPECT_EQ(Coded.ToStdString(), std::string("\x15\xDB\xC1\x03\x1A", 5));
  EXPECT_EQ(DecodeName(Coded, ObjectKeyWord(1)), "ADMIN");
  EXPECT_EQ(DecodeName(Coded, 0), "");
  const Bytewell::AnsiString Longest(std::string(255, 'Q'));
  EXPECT_EQ(DecodeName(CodeName(Longest, 77), 77), Longest);
  // CodeName has no length check and codes all 256 bytes; the empty result comes from DecodeName.
  const Bytewell::AnsiString TooLong(std::string(256, 'Q'));
  EXPECT_EQ(DecodeName(CodeName(TooLong, 77), 77), "");
}

}  // namespace
}  // namespace KVDbGeneralObj
