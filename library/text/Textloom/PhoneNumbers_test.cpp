/*
 * Covers joining, splitting and the search form of phone numbers, with the splitting checked for
 * both UTF-16 and byte strings. The splitting tests reuse or prefill their output variables, so
 * they also show that old contents are replaced.
 */
#include "Textloom/PhoneNumbers.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

using Bytewell::AnsiString;

TEST(ReconstructPhoneNumber, SpacesLongDigitNumbersAndPutsTheAreaInParentheses) {
  EXPECT_EQ(ReconstructPhoneNumber(u"02", u"98765432"), u"(02) 9876 5432");
  EXPECT_EQ(ReconstructPhoneNumber(u" 02 ", u"98765432"), u"(02) 9876 5432");
  EXPECT_EQ(ReconstructPhoneNumber(u"", u"9876543"), u"9876543");
  EXPECT_EQ(ReconstructPhoneNumber(u"", u"98765432"), u"9876 5432");
  // The blank already present means the text is not all digits, so no second one is inserted; the
  // hyphen below has the same effect.
  EXPECT_EQ(ReconstructPhoneNumber(u"", u"9876 5432"), u"9876 5432");
  EXPECT_EQ(ReconstructPhoneNumber(u"", u"9876-54321"), u"9876-54321");
  // The sign is one of the four characters before the blank.
  EXPECT_EQ(ReconstructPhoneNumber(u"", u"+61298765432"), u"+612 98765432");
  EXPECT_EQ(ReconstructPhoneNumber(u"", u""), u"");
  // The blank after the parenthesis stays even when no number follows.
  EXPECT_EQ(ReconstructPhoneNumber(u"03", u""), u"(03) ");
}

struct TPhoneCase {
  UnicodeString Phone;
  UnicodeString Area;
  UnicodeString Number;
};

TEST(DeconstructPhoneNumber, SplitsAreaCodeAndNumberIntoDigits) {
  // An unclosed "(" or a ")" without a leading "(" makes no area code, so "(02 98765432" keeps 02
  // as the start of the number.
  const TPhoneCase Cases[] = {
      {u"", u"", u""},
      {u"   ", u"", u""},
      {u"(02) 9876-5432", u"02", u"98765432"},
      {u"(02)98765432", u"02", u"98765432"},
      {u"  (02)98765432  ", u"02", u"98765432"},
      {u"9876 5432", u"", u"98765432"},
      {u"()98765432", u"", u"98765432"},  // ")" must stand at position 3 or later
      {u"(0)123", u"0", u"123"},
      {u"(02 98765432", u"", u"0298765432"},
      {u"02) 9876", u"", u"029876"},
      {u"(a2b) x1y", u"2", u"1"},
      {u"no digits", u"", u""},
  };
  for (const TPhoneCase& Case : Cases) {
    // The "x" in both outputs would survive if a call left an output untouched, as the empty texts
    // would reveal.
    UnicodeString Area = u"x", Number = u"x";
    DeconstructPhoneNumber(Case.Phone, Area, Number);
    EXPECT_EQ(Area, Case.Area) << Platform::UnicodeToUtf8(Case.Phone);
    EXPECT_EQ(Number, Case.Number) << Platform::UnicodeToUtf8(Case.Phone);
  }
}

TEST(DeconstructPhoneNumber, TakesAtMost256CharactersAfterTheParenthesis) {
  // Of the 300 digits after the parenthesis, the last 44 are dropped.
  const UnicodeString Digits(300, u'7');
  UnicodeString Area, Number;
  DeconstructPhoneNumber(u"(02)" + Digits, Area, Number);
  EXPECT_EQ(Area, u"02");
  EXPECT_EQ(Number, UnicodeString(256, u'7'));
}

TEST(DeconstructPhoneNumber, ByteFormBehavesAlike) {
  AnsiString Area = "x", Number = "x";
  DeconstructPhoneNumber(AnsiString("(02) 9876-5432"), Area, Number);
  EXPECT_EQ(Area, AnsiString("02"));
  EXPECT_EQ(Number, AnsiString("98765432"));
  // Without an area code the digits of the whole text are the number, as in the text form.
  DeconstructPhoneNumber(AnsiString("9876 5432"), Area, Number);
  // Area still held "02" from the call before, so this shows it is cleared.
  EXPECT_EQ(Area, AnsiString(""));
  EXPECT_EQ(Number, AnsiString("98765432"));
  DeconstructPhoneNumber(AnsiString(""), Area, Number);
  EXPECT_EQ(Area, AnsiString(""));
  EXPECT_EQ(Number, AnsiString(""));
  // Bytes above 127 are no digits.
  DeconstructPhoneNumber(AnsiString{'(', '0', 0xB2, ')', '5', 0xA0, '6'}, Area, Number);
  // 0xB2 and 0xA0 are dropped from between the digits, and the 5 and 6 on either side close up.
  EXPECT_EQ(Area, AnsiString("0"));
  EXPECT_EQ(Number, AnsiString("56"));
}

TEST(StandardSearchPhoneFormat, GivesTheNumberOrTheDisplayForm) {
  UnicodeString Area, Number;
  // Without an area code the eight digits stay unspaced, while the same number with an area code
  // gets its blank below.
  EXPECT_EQ(StandardSearchPhoneFormat(u"98765432", Area, Number), u"98765432");
  EXPECT_EQ(Area, u"");
  EXPECT_EQ(Number, u"98765432");
  EXPECT_EQ(StandardSearchPhoneFormat(u"(02) 98765432", Area, Number), u"(02) 9876 5432");
  EXPECT_EQ(Area, u"02");
  EXPECT_EQ(Number, u"98765432");
  EXPECT_EQ(StandardSearchPhoneFormat(u"(02) 9876-5432", Area, Number), u"(02) 9876 5432");
  EXPECT_EQ(StandardSearchPhoneFormat(u"", Area, Number), u"");
}

}  // namespace
}  // namespace Textloom
