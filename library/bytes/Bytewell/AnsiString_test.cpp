#include "Bytewell/AnsiString.h"

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Bytewell {
namespace {

TEST(AnsiString, BuildsFromLiteralsBytesAndText) {
  const AnsiString A = "abc";
  EXPECT_EQ(A.GetLength(), 3);
  EXPECT_EQ(A.View(), "abc");
  EXPECT_EQ(AnsiString({97, 98, 99}), A);
  EXPECT_EQ(AnsiString(u"abc"), A);
  EXPECT_EQ(UnicodeString(A), u"abc");
  EXPECT_EQ(AnsiString(std::string_view("a\0b", 3)).GetLength(), 3);
}

}  // namespace
}  // namespace Bytewell
