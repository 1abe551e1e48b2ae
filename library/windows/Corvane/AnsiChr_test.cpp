/*
 * Checks all 256 byte values; the counter is an int, since a byte could never exceed 255.
 */
#include "Corvane/AnsiChr.h"

#include <gtest/gtest.h>

namespace Corvane {
namespace {

TEST(AnsiChr, GivesTheByteCharacterOfEveryValue) {
  for (int Value = 0; Value <= 255; ++Value) {
    const Bytewell::AnsiChar C = AnsiChr(static_cast<Bytewell::Byte>(Value));
    EXPECT_EQ(C.FData, Value);
    EXPECT_EQ(C.FPtr, nullptr);
  }
}

}  // namespace
}  // namespace Corvane
