/*
 * Checks HexDigitValue at the edges of its three ranges, then over all 16-bit characters.
 */
#include "Platform/HexDigit.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

TEST(HexDigit, ValueOfEachDigitAndNothingElse) {
  const struct {
    char16_t C;
    int Value;
  } Cases[] = {
      {u'0', 0},  {u'9', 9},   {u'A', 10}, {u'F', 15}, {u'a', 10},      {u'f', 15},
      {u'/', -1}, {u':', -1},  {u'@', -1}, {u'G', -1}, {u'`', -1},      {u'g', -1},
      {u' ', -1}, {u'\0', -1}, {u'$', -1}, {u'x', -1}, {u'\xFF10', -1},  // a wide digit 0
  };
  for (const auto& Case : Cases) EXPECT_EQ(HexDigitValue(Case.C), Case.Value) << int(Case.C);
  int Digits = 0;
  // The counter is wider than char16_t, which would wrap after 0xFFFF and never end the loop. 22
  // is 10 + 6 + 6.
  for (char32_t C = 0; C <= 0xFFFF; ++C) Digits += HexDigitValue(static_cast<char16_t>(C)) >= 0;
  EXPECT_EQ(Digits, 22);
}

}  // namespace
}  // namespace Platform
