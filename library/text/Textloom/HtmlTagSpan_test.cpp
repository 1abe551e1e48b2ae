#include "Textloom/HtmlTagSpan.h"

#include <gtest/gtest.h>

namespace Textloom::HtmlTagSpan {
namespace {

TEST(HtmlTagSpan, LowerByteChangesTheAsciiCapitalsOnly) {
  for (int B = 0; B < 256; ++B) {
    const auto Byte = static_cast<std::uint8_t>(B);
    const int Expected = B >= 'A' && B <= 'Z' ? B + 32 : B;  // 0xC1 and the like stay
    EXPECT_EQ(LowerByte(Byte), Expected) << B;
  }
}

}  // namespace
}  // namespace Textloom::HtmlTagSpan
