/*
 * Feeds tables of texts through the filters; for NumericOnly and AlphaNumericOnly each row goes
 * through the in-place UTF-16 form, the copying form and the byte form, which must agree. Separate
 * checks cover copies that keep their old bytes, UTF-16 characters above 255, and trimming that
 * leaves the middle alone.
 */
#include "Textloom/CharFilters.h"

#include <string>

#include <gtest/gtest.h>

namespace Textloom {
namespace {

// Widens through unsigned char so that 0xC9 becomes U+00C9; a signed char would give U+FFC9, which
// no set can hold.
UnicodeString Wide(const std::string& Text) {
  UnicodeString Result;
  for (const char C : Text) Result += static_cast<WideChar>(static_cast<unsigned char>(C));
  return Result;
}

TEST(NumericOnly, KeepsDigitsAndSetMembersInBothForms) {
  struct TCase {
    std::string Text;
    TSysCharSet Set;
    std::string Expected;
  };
  const TCase Cases[] = {
      {"(02) 9876-5432", {'(', ')'}, "(02)98765432"},
      {"1.5 kg", {'.'}, "1.5"},
      {"abc", {}, ""},
      {"", {'a'}, ""},
      {"a1\xC9", {0xC9}, "1\xC9"},
  };
  for (const TCase& Case : Cases) {
    UnicodeString W = Wide(Case.Text);
    NumericOnly(W, Case.Set);
    EXPECT_EQ(W, Wide(Case.Expected)) << Case.Text;
    EXPECT_EQ(Numeric(Wide(Case.Text), Case.Set), Wide(Case.Expected)) << Case.Text;
    AnsiString A(Case.Text);
    // Case.Set is a TSysCharSet and converts implicitly to the AnsiCharSet that the byte form
    // takes.
    NumericOnly(A, Case.Set);
    EXPECT_EQ(A, AnsiString(Case.Expected)) << Case.Text;
  }
  // A UTF-16 character above 255 is never a member, whatever its low byte.
  UnicodeString W = u"1\u0128(";
  // U+0128 has the low byte 0x28, the code of '(', yet only the real '(' stays.
  NumericOnly(W, TSysCharSet{'('});
  EXPECT_EQ(W, u"1(");
}

TEST(NumericOnly, ByteFormLeavesCopiesOfTheStringAlone) {
  AnsiString Text = "a1b2";
  const AnsiString Copy = Text;
  // Text receives a newly built string here, so Copy, made before, must still read "a1b2".
  NumericOnly(Text, {});
  EXPECT_EQ(Text, AnsiString("12"));
  EXPECT_EQ(Copy, AnsiString("a1b2"));
}

TEST(AlphaOnly, TurnsEveryNonLetterIntoABlank) {
  UnicodeString Text = u"a1-B\u00E9z";
  AlphaOnly(Text);
  // "1", "-" and U+00E9 each turn into one blank, so the text keeps its six characters.
  EXPECT_EQ(Text, u"a  B z");
}

TEST(AlphaNumericOnly, CompressesBlanksOrBlanksOutTheRestInBothForms) {
  struct TCase {
    std::string Text;
    bool Compress;
    std::string Expected;
  };
  const TCase Cases[] = {
      {"a-b  c!", false, "a b  c "}, {"a-b  c!", true, "ab c"}, {"  a b ", true, "a b "},
      {"a\tb", true, "ab"},          {"a\tb", false, "a b"},    {"", true, ""},
      {"-- --", true, ""},
  };
  for (const TCase& Case : Cases) {
    UnicodeString W = Wide(Case.Text);
    AlphaNumericOnly(W, Case.Compress);
    EXPECT_EQ(W, Wide(Case.Expected)) << Case.Text << Case.Compress;
    EXPECT_EQ(AlphaNumeric(Wide(Case.Text), Case.Compress), Wide(Case.Expected)) << Case.Text;
    AnsiString A(Case.Text);
    AlphaNumericOnly(A, Case.Compress);
    EXPECT_EQ(A, AnsiString(Case.Expected)) << Case.Text << Case.Compress;
  }
}

TEST(TrimWthAll, CutsUnkeptCharactersAtBothEndsOnly) {
  struct TCase {
    const char16_t* Text;
    TSysCharSet Keep;
    const char16_t* Expected;
  };
  for (const TCase& Case : {
           TCase{u"--a-b--", {}, u"a-b"},
           TCase{u"?!.,", {}, u""},
           TCase{u"", {}, u""},
           TCase{u"(12)", {'(', ')'}, u"(12)"},
           TCase{u" (12) ", {')'}, u"12)"},
           TCase{u"\u0141x\u0141", {}, u"x"},
       }) {
    EXPECT_EQ(TrimWthAll(Case.Text, Case.Keep), Case.Expected);
  }
}

}  // namespace
}  // namespace Textloom
