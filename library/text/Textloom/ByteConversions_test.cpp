/*
 * Checks the conversions against literal byte sequences, including the limits at which a value no
 * longer fits its count. Numbers are tested in each direction and then as a round trip, while the
 * text cases concentrate on zero bytes, empty input and wildcards that are not at the end.
 */
#include "Textloom/ByteConversions.h"

#include <string>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Textloom {
namespace {

// Builds the string from a range, so zero bytes in the list count towards its length.
std::string Bytes(std::initializer_list<unsigned char> List) {
  return std::string(List.begin(), List.end());
}

TEST(U8A, NarrowsTextOnlyWhenEveryUnitFitsAByte) {
  EXPECT_EQ(U8A(u"abc").ToStdString(), "abc");
  EXPECT_EQ(U8A(u"a\u00E9").ToStdString(), Bytes({'a', 0xE9}));
  EXPECT_TRUE(U8A(u"a\u0100b").IsEmpty());
  // The length is passed because a plain literal would end at the zero unit; that unit must
  // survive as a byte.
  EXPECT_EQ(U8A(UnicodeString(u"a\0b", 3)).Length(), 3);
  EXPECT_EQ(A8U(AnsiString("xy")), AnsiString("xy"));
}

TEST(AsAnsi, WritesLittleEndianBytesOfTheCount) {
  EXPECT_EQ(AsAnsi(std::uint16_t{4660}).ToStdString(), Bytes({0x34, 0x12}));
  EXPECT_EQ(AsAnsi(std::uint16_t{0}).ToStdString(), Bytes({0, 0}));
  // A plain literal is an int, so this goes through the signed overload, which forwards to the
  // unsigned one.
  EXPECT_EQ(AsAnsi(0x123456, 3).ToStdString(), Bytes({0x56, 0x34, 0x12}));
  EXPECT_EQ(AsAnsi(std::uint32_t{0xDEADBEEF}, 4).ToStdString(), Bytes({0xEF, 0xBE, 0xAD, 0xDE}));
  EXPECT_EQ(AsAnsi(255u, 1).ToStdString(), Bytes({0xFF}));
  EXPECT_EQ(AsAnsi(-1, 4).ToStdString(), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(AsAnsi(0x123456, 5).IsEmpty());
  EXPECT_TRUE(AsAnsi(7, 0).IsEmpty());
}

TEST(AsAnsi, AValueTooLargeForTheCountRaises) {
  struct TCase {
    std::uint32_t Value;
    int Count;
  };
  // 256 and 0x1000000 are the smallest values that no longer fit in 1 and 3 bytes.
  for (const TCase& Case : {TCase{256, 1}, TCase{0x123456, 2}, TCase{0x1000000, 3}}) {
    try {
      AsAnsi(Case.Value, Case.Count);
      FAIL() << Case.Value;
    } catch (const Platform::ERangeError& E) {
      EXPECT_EQ(E.Message(), "AsAnsi Overload");
    }
  }
  // As unsigned bits -1 is 0xFFFFFFFF, far above the two-byte limit of 65536.
  EXPECT_THROW(AsAnsi(-1, 2), Platform::ERangeError);
}

TEST(ValFromAnsi, ReadsOnlyTheCountBytes) {
  const AnsiString Data{0x56, 0x34, 0x12, 0x99};
  EXPECT_EQ(ValFromAnsi(Data, 3), 0x123456);
  EXPECT_EQ(ValFromAnsi(Data, 1), 0x56);
  EXPECT_EQ(ValFromAnsi(Data, 5), 0);
  EXPECT_EQ(ValFromAnsi(AnsiString{0xFF, 0xFF, 0xFF, 0xFF}, 4), -1);
  EXPECT_EQ(ValFromAnsi(AnsiString{0, 1}, 2), 256);  // a byte 0 is an ordinary byte here
  EXPECT_EQ(ValFromAnsi(PAnsiChar(), 2), 0);
  // The result is cast back to unsigned because 0xFFFFFFFF returns as -1.
  for (std::uint32_t Value : {0u, 1u, 0xFFFFu, 0x123456u, 0xFFFFFFFFu})
    EXPECT_EQ(static_cast<std::uint32_t>(ValFromAnsi(AsAnsi(Value, 4), 4)), Value);
}

TEST(PAnsiChrLen, MeasuresToTheFirstZeroByte) {
  EXPECT_EQ(PAnsiChrLen(AnsiString("hello")), 5);
  EXPECT_EQ(PAnsiChrLen(AnsiString(std::string_view("ab\0cd", 5))), 2);
  EXPECT_EQ(PAnsiChrLen(PAnsiChar()), 0);
}

TEST(StarQuestionFilterLength, IndexOfTheLastByteBeforeTrailingWildcards) {
  struct TCase {
    const char* Filter;
    int Expected;
  };
  for (const TCase& Case : {TCase{"ab*?", 1}, TCase{"**", -1}, TCase{"", -1}, TCase{"a*b", 2},
                            TCase{"?a", 1}, TCase{"abc", 2}}) {
    EXPECT_EQ(StarQuestionFilterLength(Case.Filter), Case.Expected) << Case.Filter;
  }
}

}  // namespace
}  // namespace Textloom
