// The mixed expressions other code writes every day must compile, pick the intended overload
// and give the byte-text result.

#include <map>
#include <type_traits>
#include <unordered_set>

#include <gtest/gtest.h>

#include "Bytewell/AnsiCharSet.h"
#include "Bytewell/AnsiString.h"
#include "Bytewell/ByteText.h"
#include "Bytewell/PAnsiChar.h"

namespace Bytewell {
namespace {

// The static_asserts pin the result type of each expression at compile time, so a changed overload
// set stops the build; the EXPECT lines below check the values.
TEST(Operators, JoinsPickTheByteStringOverloads) {
  const AnsiString S = "ab";
  const UnicodeString U = u"x\u0141";
  const AnsiChar C = 'c';
  static_assert(std::is_same_v<decltype(S + S), AnsiString>);
  static_assert(std::is_same_v<decltype(S + "z"), AnsiString>);
  static_assert(std::is_same_v<decltype("z" + S), AnsiString>);
  static_assert(std::is_same_v<decltype(S + C), AnsiString>);
  static_assert(std::is_same_v<decltype(S + 'c'), AnsiString>);
  static_assert(std::is_same_v<decltype(S + u'c'), AnsiString>);
  static_assert(std::is_same_v<decltype(S + Byte{99}), AnsiString>);
  static_assert(std::is_same_v<decltype(S + U), AnsiString>);
  static_assert(std::is_same_v<decltype(U + S), AnsiString>);
  // Two byte characters join to UTF-16 text, while a byte character and an int add as numbers: 'c'
  // + 1 is 99 + 1 = 100.
  static_assert(std::is_same_v<decltype(C + C), UnicodeString>);
  static_assert(std::is_same_v<decltype(C + 1), int>);
  static_assert(std::is_same_v<decltype(U + C), UnicodeString>);
  EXPECT_EQ(S + S, "abab");
  EXPECT_EQ(S + "z", "abz");
  EXPECT_EQ("z" + S, "zab");
  EXPECT_EQ(S + C, "abc");
  EXPECT_EQ(S + 'c', "abc");
  EXPECT_EQ(S + u'\u0163', "abc");  // the low 8 bits of U+0163 are 'c'
  EXPECT_EQ("ab" + C, "abc");
  EXPECT_EQ(C + "d", "cd");
  // The UTF-16 side is narrowed to the low byte of each code unit, so U+0141 arrives as 0x41 in
  // either order of operands.
  EXPECT_EQ(S + U, (AnsiString{97, 98, 120, 0x41}));
  EXPECT_EQ(U + S, (AnsiString{120, 0x41, 97, 98}));
  EXPECT_EQ(C + AnsiChar('d'), u"cd");
  EXPECT_EQ(C + 1, 100);
  EXPECT_EQ(u"ab" + C, u"abc");
}

TEST(Operators, ComparisonsPickTheByteOverloads) {
  const AnsiString S = "ab";
  const AnsiChar C = 'A';
  EXPECT_TRUE(S == "ab");
  EXPECT_TRUE("ab" == S);
  EXPECT_TRUE(S != "abc");
  // A string that is a prefix of the other orders before it.
  EXPECT_TRUE(S < "abc");
  EXPECT_TRUE(S > "aa");
  EXPECT_TRUE(S == AnsiString(u"ab"));
  EXPECT_TRUE(C == 'A');
  EXPECT_TRUE(C == 65);
  EXPECT_TRUE(C == Byte{65});
  // Only the low 8 bits of the wide character count: U+0141 gives 0x41, which is 'A'. Both operand
  // orders must agree.
  EXPECT_TRUE(C == u'\u0141');
  EXPECT_TRUE(u'\u0141' == C);
  EXPECT_TRUE(C != 'B');
  EXPECT_TRUE(S[0] == 'a');
  EXPECT_TRUE(S[1] == S[1]);
}

TEST(Operators, ConversionsBetweenBytesCharactersAndText) {
  const AnsiChar C = u'\u0141';
  EXPECT_EQ(C.FData, 0x41);
  const Byte B = C;
  const WideChar W = C;
  EXPECT_EQ(B, 0x41);
  EXPECT_EQ(W, u'A');
  UnicodeString U = u"x";
  U += C;
  EXPECT_EQ(U, u"xA");
  const AnsiString FromChar = C;
  EXPECT_EQ(FromChar, "A");
  // The low byte of U+0100 is 0, so the result is a string of one byte 0, not an empty one. The
  // explicit length 1 is needed because a plain literal would end at that byte.
  EXPECT_EQ(AnsiString(u'\u0100'), AnsiString(std::string_view("\0", 1)));
  const UnicodeString Back = AnsiString("hi");
  EXPECT_EQ(Back, u"hi");
  // This must compile: a switch needs the indexed value to convert to an integral type without
  // ambiguity.
  switch (AnsiString("q")[0]) {
    case 'q':
      break;
    default:
      ADD_FAILURE();
  }
}

TEST(Operators, ByteStringsServeAsKeys) {
  // As a signed char the byte 200 would be -56 and come first; here it has to come last.
  std::map<AnsiString, int> Ordered{{"b", 2}, {"a", 1}, {AnsiString{200}, 3}};
  EXPECT_EQ(Ordered.begin()->first, "a");
  EXPECT_EQ(Ordered.rbegin()->first, AnsiString{200});  // bytes order as unsigned values
  // The second "x" must hash and compare equal to the first, leaving two entries.
  std::unordered_set<AnsiString> Hashed{"x", "y", "x"};
  EXPECT_EQ(Hashed.size(), 2u);
}

TEST(Operators, TwinRoutinesForByteAndUtf16TextStayApart) {
  EXPECT_EQ(UpperCase(AnsiString("ab")), "AB");
  EXPECT_EQ(UpperCase(UnicodeString(u"ab")), u"AB");
  // A bare UTF-16 literal has to reach the UTF-16 routine without a cast.
  EXPECT_EQ(UpperCase(u"ab"), u"AB");
  EXPECT_EQ(Copy(AnsiString("abc"), 2, 1), "b");
  EXPECT_EQ(Copy(UnicodeString(u"abc"), 2, 1), u"b");
  // The text sought comes first, and the result is a 1-based position.
  EXPECT_EQ(Pos(AnsiString("c"), "abc"), 3);
}

TEST(Operators, CharacterSetsHoldBytes) {
  AnsiCharSet Set = AnsiCharSet::Range('0', '9') + AnsiCharSet{'_'};
  EXPECT_TRUE(Set.Contains('5'));
  EXPECT_TRUE(Set.Contains(AnsiChar('_')));
  // A set does not narrow a wide character as the byte character does, so U+0135 is not taken for
  // '5'.
  EXPECT_FALSE(Set.Contains(u'\u0135'));  // low byte '5', but above 255
  Set.Exclude('5');
  EXPECT_FALSE(Set.Contains(Byte{'5'}));
  // '5' is 53 = 6 * 8 + 5, so clearing bit 5 turns 0xFF into 0xDF. '8' and '9' belong to byte 7
  // and '_' (95) to byte 11, so they do not show here.
  EXPECT_EQ(Set.Bits()[6], 0xDF);  // '0'..'7' are bits 0..7 of byte 6, '5' taken out
}

}  // namespace
}  // namespace Bytewell
