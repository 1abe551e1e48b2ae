#include "Platform/Val.h"

#include <string>

#include <gtest/gtest.h>

namespace Platform {
namespace {

struct TIntCase {
  std::u16string Text;
  std::int32_t Value;
  int Code;
};

TEST(Val, ReadsIntegersAndReportsTheFirstUnusableCharacter) {
  const TIntCase Cases[] = {
      {u"42", 42, 0},
      {u"  -17", -17, 0},
      {u"+8", 8, 0},
      {u"12abc", 12, 3},
      {u"12 ", 12, 3},  // a trailing blank is not used
      {u"12.5", 12, 3},
      {u"abc", 0, 1},
      {u"", 0, 1},
      {u"-", 0, 2},
      {u"  ", 0, 3},
      {u"$1F", 31, 0},
      {u"0x1f", 31, 0},
      {u"$FFFFFFFF", -1, 0},
      {u"$", 0, 2},
      {u"2147483647", 2147483647, 0},
      {u"-2147483648", -2147483647 - 1, 0},
      {u"2147483648", 214748364, 10},  // the digit that overflows is refused
  };
  for (const TIntCase& Case : Cases) {
    std::int32_t Value = -99;
    int Code = -99;
    Val(Case.Text, Value, Code);
    EXPECT_EQ(Value, Case.Value) << std::string(Case.Text.begin(), Case.Text.end());
    EXPECT_EQ(Code, Case.Code) << std::string(Case.Text.begin(), Case.Text.end());
  }
}

struct TRealCase {
  std::u16string Text;
  double Value;
  int Code;
};

TEST(Val, ReadsRealsWithAPointAndAnExponent) {
  const TRealCase Cases[] = {
      {u"3.5", 3.5, 0},      {u" -0.25", -0.25, 0}, {u"+2", 2, 0},
      {u"5.", 5, 0},         {u".5", 0.5, 0},       {u"1e3", 1000, 0},
      {u"1.5E-2", 0.015, 0}, {u"2e+2", 200, 0},     {u"3.5 kg", 3.5, 4},
      {u"3.5e kg", 3.5, 4},  // an 'e' without digits is not part of the number
      {u"1,5", 1, 2},        // the point is '.' in every locale
      {u".", 0, 1},          {u"-x", 0, 2},         {u"", 0, 1},
      {u"1e-400", 0, 0},  // too small: reads as 0
      {u"1e400", 0, 1},   // too large: refused
      {u"  -1e400", 0, 3},
  };
  for (const TRealCase& Case : Cases) {
    double Value = -99;
    int Code = -99;
    Val(Case.Text, Value, Code);
    EXPECT_DOUBLE_EQ(Value, Case.Value) << std::string(Case.Text.begin(), Case.Text.end());
    EXPECT_EQ(Code, Case.Code) << std::string(Case.Text.begin(), Case.Text.end());
  }
}

}  // namespace
}  // namespace Platform
