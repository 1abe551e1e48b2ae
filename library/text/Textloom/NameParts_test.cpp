/*
 * Checks how a full name is split, first through a table of UTF-16 names, then through separate
 * cases for the empty name, letters outside ASCII and the byte form. The outputs keep their old
 * value in some cases, so the table and the empty-name tests fill them with markers before the
 * call to tell a written value from an untouched one. The byte-form test carries its variables
 * from call to call, so its later expectations rest on the earlier calls and their order.
 */
#include "Textloom/NameParts.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

using Bytewell::AnsiChar;
using Bytewell::AnsiString;

struct TNameCase {
  UnicodeString Name;
  WideChar Initial;
  UnicodeString Title;
  UnicodeString GivenName;  // "?" marks the value the given name held before: left as it was
  UnicodeString FamilyName;
};

TEST(ReConstructName, SplitsTitleInitialGivenAndFamilyName) {
  const TNameCase Cases[] = {
      {u"MR JOHN SMITH", u' ', u"MR", u"JOHN", u"SMITH"},
      {u"  mr.  john  smith ", u' ', u"MR", u"JOHN", u"SMITH"},
      {u"J. SMITH", u'J', u"", u"?", u"SMITH"},
      {u"j, smith", u'J', u"", u"?", u"SMITH"},
      {u"SMITH", u' ', u"", u"?", u"SMITH"},
      {u"MR SMITH", u' ', u"MR", u"?", u"SMITH"},
      {u"Dr J Smith", u'J', u"DR", u"?", u"SMITH"},
      {u"Doctor Jane Mary Smith", u' ', u"DR", u"JANE", u"SMITH"},
      {u"John Smith", u' ', u"", u"JOHN", u"SMITH"},
      {u"Mr", u' ', u"MR", u"?", u"MR"},
      {u"Jo Smith", u' ', u"", u"JO", u"SMITH"},
  };
  for (const TNameCase& Case : Cases) {
    // Each case starts from new markers: a Title expected as "" shows that the call cleared it,
    // while a GivenName expected as "?" shows that the call did not write it.
    WideChar Initial = u'#';
    UnicodeString Title = u"?", GivenName = u"?", FamilyName = u"?";
    ReConstructName(Case.Name, Initial, Title, GivenName, FamilyName);
    const std::string Name = Platform::UnicodeToUtf8(Case.Name);
    EXPECT_EQ(Initial, Case.Initial) << Name;
    EXPECT_EQ(Title, Case.Title) << Name;
    EXPECT_EQ(GivenName, Case.GivenName) << Name;
    EXPECT_EQ(FamilyName, Case.FamilyName) << Name;
  }
}

TEST(ReConstructName, AnEmptyNameLeavesEveryOutputUntouched) {
  WideChar Initial = u'#';
  UnicodeString Title = u"t", GivenName = u"g", FamilyName = u"f";
  ReConstructName(UnicodeString(), Initial, Title, GivenName, FamilyName);
  EXPECT_EQ(Initial, u'#');
  EXPECT_EQ(Title, u"t");
  EXPECT_EQ(GivenName, u"g");
  EXPECT_EQ(FamilyName, u"f");
}

TEST(ReConstructName, ChangesAsciiLettersOnly) {
  WideChar Initial = u'#';
  UnicodeString Title, GivenName, FamilyName;
  // U+00A0 does not part words, so the first two names stay one given name and only the blank
  // before "dupont" splits the text.
  ReConstructName(u"ren\u00E9e\u00A0marie dupont", Initial, Title, GivenName, FamilyName);
  EXPECT_EQ(GivenName, u"REN\u00E9E\u00A0MARIE");
  EXPECT_EQ(FamilyName, u"DUPONT");
}

TEST(ReConstructName, ByteFormBehavesAlike) {
  AnsiChar Initial('#');
  AnsiString Title = "t", GivenName = "g", FamilyName = "f";
  ReConstructName(AnsiString("mrs jane smith"), Initial, Title, GivenName, FamilyName);
  EXPECT_EQ(Initial, AnsiChar(' '));
  EXPECT_EQ(Title, AnsiString("MRS"));
  EXPECT_EQ(GivenName, AnsiString("JANE"));
  EXPECT_EQ(FamilyName, AnsiString("SMITH"));

  ReConstructName(AnsiString("j. doe"), Initial, Title, GivenName, FamilyName);
  EXPECT_EQ(Initial, AnsiChar('J'));
  // Title held MRS from the call above, so an unrecognised first word must clear it.
  EXPECT_EQ(Title, AnsiString(""));
  EXPECT_EQ(GivenName, AnsiString("JANE"));  // an initial leaves the given name
  EXPECT_EQ(FamilyName, AnsiString("DOE"));

  // Bytes above 127 come back as they were.
  ReConstructName(AnsiString{0xE9, ' ', 'x', 0xA0}, Initial, Title, GivenName, FamilyName);
  // A single byte above 127 counts as an initial too, and the closing 0xA0 is not trimmed like a
  // blank.
  EXPECT_EQ(Initial, AnsiChar(0xE9));
  EXPECT_EQ(FamilyName, (AnsiString{'X', 0xA0}));

  const AnsiChar Kept('#');
  Initial = Kept;
  ReConstructName(AnsiString(""), Initial, Title, GivenName, FamilyName);
  EXPECT_EQ(Initial, Kept);
  // Still the family name of the previous call.
  EXPECT_EQ(FamilyName, (AnsiString{'X', 0xA0}));
}

}  // namespace
}  // namespace Textloom
