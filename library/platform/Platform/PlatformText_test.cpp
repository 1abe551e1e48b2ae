/*
 * Checks the text routines at their edges: extreme indexes and counts, absent and empty patterns,
 * characters just outside the ASCII letters, integers at and beyond the 32-bit limits, and
 * malformed UTF-8. The tests share no state, and expected values are written out literally, so a
 * change in behaviour shows up as a differing text or number.
 */
#include "Platform/PlatformText.h"

#include <climits>

#include <gtest/gtest.h>

#include "Platform/Exception.h"

namespace Platform {
namespace {

TEST(PlatformText, CopyClampsIndexAndCountWithoutOverflow) {
  const UnicodeString S = u"abcdef";
  struct TCase {
    int Index, Count;
    const char16_t* Expected;
  };
  // The rows with INT_MAX and INT_MIN would overflow if Index + Count were added in 32 bits. In
  // {0, 2} and {-5, 7} the sum is 2, one past the last position copied, so just "a" remains; {-5,
  // INT_MAX} is clipped to the whole text.
  const TCase Cases[] = {
      {1, 3, u"abc"},    {2, INT_MAX, u"bcdef"}, {INT_MAX, INT_MAX, u""},
      {0, 2, u"a"},      {-5, 7, u"a"},          {-5, INT_MAX, u"abcdef"},
      {INT_MIN, 3, u""}, {6, 1, u"f"},           {7, 1, u""},
      {3, 0, u""},       {3, -1, u""},           {1, INT_MIN, u""},
  };
  for (const TCase& Case : Cases) {
    EXPECT_EQ(Copy(S, Case.Index, Case.Count), Case.Expected)
        << "Copy(S, " << Case.Index << ", " << Case.Count << ")";
  }
  EXPECT_EQ(Copy(u"", 1, INT_MAX), u"");
}

TEST(PlatformText, PosCountsFromOneAndGivesZeroWhenAbsentOrEmpty) {
  EXPECT_EQ(Pos(u"a", u"abca"), 1);
  EXPECT_EQ(Pos(u"ca", u"abca"), 3);
  EXPECT_EQ(Pos(u"a", u"abca", 2), 4);
  EXPECT_EQ(Pos(u"x", u"abca"), 0);
  EXPECT_EQ(Pos(u"", u"abc"), 0);
  EXPECT_EQ(Pos(u"", u""), 0);
  EXPECT_EQ(Pos(u"a", u""), 0);
  EXPECT_EQ(Pos(u"abcd", u"abc"), 0);
  // Offsets on both sides of the valid range 1..3 give 0 instead of being clamped.
  EXPECT_EQ(Pos(u"a", u"abc", 0), 0);
  EXPECT_EQ(Pos(u"c", u"abc", 4), 0);
  EXPECT_EQ(Pos(u"A", u"abc"), 0);  // case matters
}

TEST(PlatformText, TrimRemovesCodes32AndBelowOnly) {
  // The blank between x and y must survive, since trimming works from the ends only.
  const UnicodeString S = u"\x01\t \r\nx y\x1f \x20";
  EXPECT_EQ(Trim(S), u"x y");
  EXPECT_EQ(TrimLeft(S), u"x y\x1f \x20");
  EXPECT_EQ(TrimRight(S), u"\x01\t \r\nx y");
  EXPECT_EQ(Trim(u"\u00a0x\u00a0"), u"\u00a0x\u00a0");  // no-break space is not blank
  EXPECT_EQ(Trim(u"  "), u"");
}

TEST(PlatformText, CaseChangesAndCaseFreeComparisonsFoldAsciiOnly) {
  // The characters [, ` and { lie directly beside the letter ranges, so a bound that is off by one
  // would change them.
  EXPECT_EQ(UpperCase(u"abz\u00e9\u00ff[`{"), u"ABZ\u00e9\u00ff[`{");
  EXPECT_EQ(LowerCase(u"ABZ\u00c9@[`"), u"abz\u00c9@[`");
  EXPECT_TRUE(SameText(u"Hello", u"hELLO"));
  // These two differ by 32, just as ASCII cases do, so folding that reached beyond ASCII would
  // make them equal.
  EXPECT_FALSE(SameText(u"\u00e9", u"\u00c9"));
  EXPECT_EQ(CompareText(u"abc", u"ABD"), -1);
  EXPECT_EQ(CompareText(u"ab", u"AB"), 0);
  EXPECT_EQ(CompareText(u"ab", u"abc"), -1);
  // Folding is to upper case: '_' (95) sorts after 'A'..'Z' (65..90) whatever the case.
  EXPECT_GT(CompareText(u"_", u"a"), 0);
  EXPECT_LT(CompareStr(u"B", u"a"), 0);  // ordinal: capitals first
  EXPECT_GT(CompareStr(u"abc", u"ab"), 0);
}

TEST(PlatformText, StringReplaceHonoursItsFlags) {
  EXPECT_EQ(StringReplace(u"aAaA", u"a", u"x", {}), u"xAaA");
  EXPECT_EQ(StringReplace(u"aAaA", u"a", u"x", {rfReplaceAll}), u"xAxA");
  EXPECT_EQ(StringReplace(u"aAaA", u"a", u"x", {rfIgnoreCase}), u"xAaA");
  EXPECT_EQ(StringReplace(u"aAaA", u"a", u"x", {rfReplaceAll, rfIgnoreCase}), u"xxxx");
  // The scan continues after each replacement, so a replacement holding the pattern is safe.
  EXPECT_EQ(StringReplace(u"aa", u"a", u"aa", {rfReplaceAll}), u"aaaa");
  // Matches do not overlap: the first takes two of the three letters, and the one left over is too
  // short to match.
  EXPECT_EQ(StringReplace(u"aaa", u"aa", u"b", {rfReplaceAll}), u"ba");
  EXPECT_EQ(StringReplace(u"abc", u"", u"x", {rfReplaceAll}), u"abc");
}

TEST(PlatformText, IntegerTextRoundTripsAndRejectsBadInput) {
  EXPECT_EQ(IntToStr(-2147483648ll), u"-2147483648");
  EXPECT_EQ(IntToStr(INT64_MAX), u"9223372036854775807");
  EXPECT_EQ(IntToHex(255, 4), u"00FF");
  // Digits is a minimum width, so a longer number is not cut.
  EXPECT_EQ(IntToHex(0x12345, 2), u"12345");
  EXPECT_EQ(IntToHex(-1, 1), u"FFFFFFFF");
  EXPECT_EQ(IntToHex(std::int64_t{-1}, 1), u"FFFFFFFFFFFFFFFF");

  EXPECT_EQ(StrToInt(u"  -42"), -42);
  EXPECT_EQ(StrToInt(u"+7"), 7);
  EXPECT_EQ(StrToInt(u"$ff"), 255);
  EXPECT_EQ(StrToInt(u"0x7FFFFFFF"), INT32_MAX);
  EXPECT_EQ(StrToInt(u"-2147483648"), INT32_MIN);
  // Each text goes through both functions, which must agree on what is no number. The list has
  // missing digits, trailing characters, a doubled sign, and values one beyond either limit or too
  // wide in hex.
  for (const char16_t* Bad :
       {u"", u" ", u"12a", u"2147483648", u"-2147483649", u"1 ", u"$", u"--1", u"$1FFFFFFFF"}) {
    EXPECT_THROW(StrToInt(Bad), EConvertError) << UnicodeToUtf8(Bad);
    EXPECT_EQ(StrToIntDef(Bad, 99), 99);
  }
  try {
    StrToInt(u"x\u00e9");
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "'x\xc3\xa9' is not a valid integer value");
  }
}

TEST(PlatformText, Utf8ConversionRoundTripsAndReplacesMalformedInput) {
  const UnicodeString Text = u"a\u00e9\u20ac\U0001F600z";
  const std::string Utf8 = UnicodeToUtf8(Text);
  // The text holds characters of one, two, three and four bytes, so each encoded length is covered
  // in both directions.
  EXPECT_EQ(Utf8, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z");
  EXPECT_EQ(Utf8ToUnicode(Utf8), Text);
  EXPECT_EQ(UnicodeToUtf8(UnicodeString(1, char16_t(0xD800)) + u"x"), "\xef\xbf\xbdx");
  // C0 cannot lead a sequence and AF is then a stray continuation byte, hence two replacements.
  // The truncated and surrogate cases below consume their bytes as one sequence and give one.
  EXPECT_EQ(Utf8ToUnicode("\xc0\xafx"), u"\ufffd\ufffdx");  // overlong
  EXPECT_EQ(Utf8ToUnicode("\xe2\x82"), u"\ufffd");          // truncated at the end
  EXPECT_EQ(Utf8ToUnicode("\xed\xa0\x80y"), u"\ufffdy");    // encoded surrogate
  EXPECT_EQ(Utf8ToUnicode("\xe2(x"), u"\ufffd(x");          // bad continuation
}

}  // namespace
}  // namespace Platform
