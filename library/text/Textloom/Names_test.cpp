#include "Textloom/Names.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

struct TTextCase {
  UnicodeString Input;
  UnicodeString Expected;
};

TEST(Capitalize, WritesNamesTheWayNamesAreWritten) {
  const TTextCase Cases[] = {
      {u"", u""},
      {u"   \t ", u""},
      {u"  mary-jane  ", u"Mary-Jane"},
      {u"JOHN SMITH", u"John Smith"},
      {u"o'brien-smith", u"O'Brien-Smith"},
      {u"mcdonald", u"McDonald"},
      {u"emcee", u"Emcee"},  // the "c" rule needs a capital M before it
      {u"smith (jr),x.y:z;w[q{r", u"Smith (Jr),X.Y:Z;W[Q{R"},
      {u"anne  marie", u"Anne  Marie"},
      {u"a", u"A"},
  };
  for (const TTextCase& Case : Cases) EXPECT_EQ(Capitalize(Case.Input), Case.Expected);
}

TEST(Capitalize, ChangesAsciiLettersOnly) {
  // A no-break space starts no name part and is kept; letters outside ASCII keep their case.
  EXPECT_EQ(Capitalize(u"jean\u00A0paul"), u"Jean\u00A0paul");
  EXPECT_EQ(Capitalize(u"\u00C9MILE ZOLA"), u"\u00C9mile Zola");
  EXPECT_EQ(Capitalize(u"\u0391BC"), u"\u0391bc");
}

TEST(ExtractInitials, TakesTheCapitalsOfTheCapitalisedName) {
  EXPECT_EQ(ExtractInitials(u"john paul smith"), u"JPS");
  EXPECT_EQ(ExtractInitials(u"mary-jane mcdonald"), u"MJMD");
  EXPECT_EQ(ExtractInitials(u"12 - 34"), u"");
  EXPECT_EQ(ExtractInitials(u""), u"");
}

TEST(Abbreviate, KeepsEachCapitalAndTheTwoLettersAfterIt) {
  const TTextCase Cases[] = {
      {u"john smith", u"Joh Smi"},
      {u"  ", u""},
      {u"", u""},
      {u"jo", u"Jo"},
      // Digits and kept punctuation count towards a word's letters: "a1b" keeps "A1b".
      {u"a1bcd", u"A1b"},
      // Other punctuation and letters outside ASCII are dropped.
      {u"ab!cd", u"Abc"},
      {u"z\u00E9ta", u"Zta"},
      {u"o'brien", u"O'Bri"},
  };
  for (const TTextCase& Case : Cases) EXPECT_EQ(Abbreviate(Case.Input), Case.Expected);
}

TEST(LwrCaseKV, ChangesAsciiAndGreekCapitalsOnly) {
  EXPECT_EQ(LwrCaseKV(u'A'), u'a');
  EXPECT_EQ(LwrCaseKV(u'Z'), u'z');
  EXPECT_EQ(LwrCaseKV(WideChar(0x40)), WideChar(0x40));
  EXPECT_EQ(LwrCaseKV(WideChar(0x5B)), WideChar(0x5B));
  EXPECT_EQ(LwrCaseKV(u'a'), u'a');
  EXPECT_EQ(LwrCaseKV(WideChar(0x0391)), WideChar(0x03B1));
  EXPECT_EQ(LwrCaseKV(WideChar(0x03A9)), WideChar(0x03C9));
  EXPECT_EQ(LwrCaseKV(WideChar(0x03AA)), WideChar(0x03CA));
  // Characters that only share a letter's low byte come back unchanged.
  for (WideChar C :
       {WideChar(0x00A0), WideChar(0x0091), WideChar(0x00AA), WideChar(0x0141), WideChar(0x015A),
        WideChar(0x2041), WideChar(0x03A2), WideChar(0x0390), WideChar(0x03AB)})
    EXPECT_EQ(LwrCaseKV(C), C) << std::hex << int(C);
}

TEST(UprCaseKV, ChangesAsciiAndGreekSmallLettersOnly) {
  EXPECT_EQ(UprCaseKV(u'a'), u'A');
  EXPECT_EQ(UprCaseKV(u'z'), u'Z');
  EXPECT_EQ(UprCaseKV(WideChar(0x60)), WideChar(0x60));
  EXPECT_EQ(UprCaseKV(WideChar(0x7B)), WideChar(0x7B));
  EXPECT_EQ(UprCaseKV(WideChar(0x03B1)), WideChar(0x0391));
  EXPECT_EQ(UprCaseKV(WideChar(0x03CA)), WideChar(0x03AA));
  for (WideChar C : {WideChar(0x00A0), WideChar(0x00B1), WideChar(0x00C0), WideChar(0x00CA),
                     WideChar(0x0161), WideChar(0x03C2), WideChar(0x03B0), WideChar(0x03CB)})
    EXPECT_EQ(UprCaseKV(C), C) << std::hex << int(C);
}

TEST(LwrCaseKV, TextFormsChangeEveryCharacterAndKeepTheLength) {
  EXPECT_EQ(LwrCaseKV(UnicodeString(u"AbC\u00A0\u0391\u00C0")), u"abc\u00A0\u03B1\u00C0");
  EXPECT_EQ(UprCaseKV(UnicodeString(u"aBc\u00A0\u03B1\u00E0")), u"ABC\u00A0\u0391\u00E0");
  EXPECT_EQ(LwrCaseKV(UnicodeString()), u"");
  EXPECT_EQ(UprCaseKV(UnicodeString()), u"");
}

TEST(InsertCharAfterChars, PutsABlankAfterEachMember) {
  const TSysCharSet Comma{','};
  EXPECT_EQ(InsertCharAfterChars(u"a,b", Comma, u' ', false), u"a, b");
  EXPECT_EQ(InsertCharAfterChars(u"a, b", Comma, u' ', false), u"a, b");
  EXPECT_EQ(InsertCharAfterChars(u"a,", Comma, u' ', false), u"a,");
  EXPECT_EQ(InsertCharAfterChars(u"a,,b", Comma, u' ', false), u"a, , b");
  EXPECT_EQ(InsertCharAfterChars(u"", Comma, u' ', false), u"");
  // Without RemoveBefore a blank before a member stays.
  EXPECT_EQ(InsertCharAfterChars(u"a , b", Comma, u' ', false), u"a , b");
}

TEST(InsertCharAfterChars, RemoveBeforeDropsTheMarkerInFrontOfAMember) {
  const TSysCharSet Seps{',', ';'};
  EXPECT_EQ(InsertCharAfterChars(u"a , b", TSysCharSet{','}, u' ', true), u"a, b");
  EXPECT_EQ(InsertCharAfterChars(u"12 Smith St ;Town  x", Seps, u' ', true),
            u"12 Smith St; Town x");
  // The new text must already hold two characters: a leading blank stays.
  EXPECT_EQ(InsertCharAfterChars(u" ,a", Seps, u' ', true), u" , a");
  EXPECT_EQ(InsertCharAfterChars(u"a ,b", Seps, u' ', true), u"a, b");
}

TEST(InsertCharAfterChars, TakesTheMarkerByItsLowByteAsACharacterOfTheText) {
  // Marker U+0120 counts as the blank (its low byte) when the text is read ...
  EXPECT_EQ(InsertCharAfterChars(u"ab  c", TSysCharSet{}, WideChar(0x0120), true), u"ab  c");
  // ... but only the marker itself at the end of the new text is removed.
  EXPECT_EQ(InsertCharAfterChars(u"ab\u0120 c", TSysCharSet{}, WideChar(0x0120), true), u"ab c");
  // A character above 255 is never a member of the set.
  EXPECT_EQ(InsertCharAfterChars(u"a\u012Cb", TSysCharSet{','}, u' ', false), u"a\u012Cb");
}

}  // namespace
}  // namespace Textloom
