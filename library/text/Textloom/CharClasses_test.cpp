/*
 * Runs the character tests and searches, with one table serving both the byte and the UTF-16 form
 * where both exist, so that a difference between them shows up as a failure. Single characters are
 * tried over all 256 byte values, while the texts cover the empty text, stray signs and digits at
 * either end. The position tests also fix where each search starts counting and what it gives for
 * a miss.
 */
#include "Textloom/CharClasses.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

TEST(KVNumeric, SingleCharactersAreDigitsOrWithTheFlagSignsAndPoint) {
  // The counter is an int because a Byte could never reach 256 and the loop would not end.
  for (int Code = 0; Code < 256; ++Code) {
    const bool Digit = Code >= '0' && Code <= '9';
    const bool SignOrPoint = Code == '+' || Code == '-' || Code == '.';
    const Byte B = static_cast<Byte>(Code);
    EXPECT_EQ(KVNumeric(B, false), Digit) << Code;
    EXPECT_EQ(KVNumeric(B, true), Digit || SignOrPoint) << Code;
    EXPECT_EQ(KVNumeric(AnsiChar(B), true), Digit || SignOrPoint) << Code;
    EXPECT_EQ(KVNumeric(static_cast<WideChar>(Code), true), Digit || SignOrPoint) << Code;
  }
  // A UTF-16 character whose low byte is a digit is not one.
  EXPECT_FALSE(KVNumeric(static_cast<WideChar>(0x0135), true));
}

TEST(KVNumeric, TextsCheckEveryCharacterAndNothingElse) {
  struct TCase {
    const char* Text;
    bool Plain;
    bool WithFlag;
  };
  for (const TCase& Case :
       {TCase{"", true, true}, TCase{"123", true, true}, TCase{"1.2.3", false, true},
        TCase{"+", false, true}, TCase{"-.", false, true}, TCase{"--5", false, true},
        TCase{"12a", false, false}, TCase{" 1", false, false}}) {
    const std::string Ascii = Case.Text;
    // The texts are ASCII, so copying them char by char gives the same codes in UTF-16.
    const UnicodeString Wide(Ascii.begin(), Ascii.end());
    EXPECT_EQ(KVNumeric(AnsiString(Case.Text), false), Case.Plain) << Case.Text;
    EXPECT_EQ(KVNumeric(Wide, false), Case.Plain) << Case.Text;
    EXPECT_EQ(KVNumeric(AnsiString(Case.Text), true), Case.WithFlag) << Case.Text;
    EXPECT_EQ(KVNumeric(Wide, true), Case.WithFlag) << Case.Text;
  }
}

TEST(ContainsNumeric, FindsADigitInAnyByteTheFirstIncluded) {
  // The scan runs backwards, so a digit at index 0 is in the last byte it reaches.
  EXPECT_TRUE(ContainsNumeric("5abc"));
  EXPECT_TRUE(ContainsNumeric("abc5"));
  EXPECT_FALSE(ContainsNumeric("abc+."));
  EXPECT_FALSE(ContainsNumeric(""));
}

TEST(IntOnly, AllowsOneLeadingSignOnly) {
  for (const char16_t* Text : {u"", u"-", u"+", u"+42", u"007"}) EXPECT_TRUE(IntOnly(Text));
  // "4-2" fails at its sign at index 1, and "--4" at its second sign.
  for (const char16_t* Text : {u"4-2", u" 42", u"42 ", u"--4", u"1.5"}) EXPECT_FALSE(IntOnly(Text));
}

TEST(PosFirstNumeric, GivesTheZeroBasedIndexOfTheFirstDigitInBothForms) {
  struct TCase {
    const char* Text;
    int Index;
  };
  for (const TCase& Case :
       {TCase{"ab3", 2}, TCase{"abc", -1}, TCase{"", -1}, TCase{"9", 0}, TCase{"a1b2", 1}}) {
    const std::string Ascii = Case.Text;
    EXPECT_EQ(PosFirstNumeric(AnsiString(Case.Text)), Case.Index) << Case.Text;
    EXPECT_EQ(PosFirstNumeric(UnicodeString(Ascii.begin(), Ascii.end())), Case.Index) << Case.Text;
  }
}

TEST(PosSet, GivesTheOneBasedPositionOfTheFirstMember) {
  // The ',' is at index 2 and is reported as 3, unlike the 0-based result of PosFirstNumeric.
  EXPECT_EQ(PosSet(u"ab,c", TSysCharSet{','}), 3);
  EXPECT_EQ(PosSet(u"abc", TSysCharSet{','}), 0);
  EXPECT_EQ(PosSet(u"", TSysCharSet{','}), 0);
  // U+012C has the low byte of ',' but is no member.
  EXPECT_EQ(PosSet(u"a\u012C,", TSysCharSet{','}), 3);
}

TEST(KVLastChar, IsLengthLessOne) {
  EXPECT_EQ(KVLastChar(""), -1);
  EXPECT_EQ(KVLastChar("a"), 0);
  EXPECT_EQ(KVLastChar("abc"), 2);
}

}  // namespace
}  // namespace Textloom
