/*
 * Checks the address splitters and the state and capital tests, mostly through tables of typed
 * lines and the pieces expected from them. The line splitters clear their outputs first, so their
 * tests start from filled strings to show that nothing old survives. ReconstructFullAddress
 * differs: its postcode argument is also an input, and an empty address leaves all three outputs
 * alone. The splitters also exist for byte strings, and separate tests cover where those convert,
 * keep or cut text in their own way.
 */
#include "Textloom/AddressLines.h"

#include <gtest/gtest.h>

namespace Textloom {
namespace {

using Bytewell::AnsiString;
using Platform::UnicodeToUtf8;

// One typed line and the three pieces it must give; an empty piece means that the line holds none.
struct TLine1Case {
  UnicodeString Line;
  UnicodeString StreetNoPart;
  UnicodeString StreetName;
  UnicodeString StreetType;
};

TEST(ReConstructAddressLine1, SplitsNumberNameAndType) {
  // Two rows show how the split is found. In "12 SMITH ST XYZ" the last word is no street type,
  // and "ST" before it counts only if "XYZ" is a qualifier; it is not, so the type stays empty and
  // all words after "12" form the name. In "12 SMITH 5TH ST" the name ends at "5TH", and the
  // search for the number starts one word to its left, so it finds "12".
  const TLine1Case Cases[] = {
      {u"", u"", u"", u""},
      {u"   ", u"", u"", u""},
      {u"12 SMITH ST", u"12", u"SMITH", u"ST"},
      {u"12 smith street", u"12", u"SMITH", u"ST"},
      {u"UNIT 5 12 SMITH STREET NORTH", u"UNIT 5 12", u"SMITH", u"ST N"},
      {u"12 THE AVENUE", u"12", u"THE", u"AV"},
      {u"SMITH ROAD", u"", u"SMITH", u"RD"},
      {u"Street", u"", u"", u"ST"},  // only a street type
      {u"Street North", u"", u"", u"ST N"},
      {u"12 SMITH ST.", u"12", u"SMITH", u"ST"},
      {u"12 SMITH ST.,;:", u"12", u"SMITH", u"ST"},
      {u"12 SMITH ST XYZ", u"12", u"SMITH ST XYZ", u""},  // a type with no qualifier after it
      {u"12 VAN DER BERG CRT", u"12", u"VAN DER BERG", u"CT"},
      {u"12 14 SMITH ST", u"12 14", u"SMITH", u"ST"},
      {u"LEVEL 2, 12 SMITH ST", u"LEVEL 2, 12", u"SMITH", u"ST"},
      {u"12 SMITH 5TH ST", u"12", u"SMITH 5TH", u"ST"},  // the name's last word is no number
      {u"12  SMITH  JONES ST", u"12", u"SMITH  JONES", u"ST"},
      {u"SMITH", u"", u"SMITH", u""},
      {u".", u"", u".", u""},
      {u"12 SMITH CRESCENT", u"12", u"SMITH CRESCENT", u""},  // no guessing here
  };
  for (const TLine1Case& Case : Cases) {
    // The "x" must be gone afterwards even where a piece is empty, which shows that the outputs
    // are cleared before the split.
    UnicodeString NoPart = u"x", Name = u"x", Type = u"x";
    ReConstructAddressLine1(Case.Line, NoPart, Name, Type);
    EXPECT_EQ(NoPart, Case.StreetNoPart) << UnicodeToUtf8(Case.Line);
    EXPECT_EQ(Name, Case.StreetName) << UnicodeToUtf8(Case.Line);
    EXPECT_EQ(Type, Case.StreetType) << UnicodeToUtf8(Case.Line);
  }
}

TEST(ReConstructAddressLine1, AWordByteTextCannotHoldIsNoQualifier) {
  // Taken through byte text such a word would read as the blank qualifier and vanish.
  UnicodeString NoPart, Name, Type;
  // U+03A9 is above 255, so its byte form is empty although the word is not. QualifierOfWord
  // answers -1 for that, "ST" is then not taken as the type, and both words stay in the name.
  ReConstructAddressLine1(u"12 SMITH ST \u03A9", NoPart, Name, Type);
  EXPECT_EQ(NoPart, u"12");
  EXPECT_EQ(Name, u"SMITH ST \u03A9");
  EXPECT_EQ(Type, u"");
}

TEST(ReConstructAddressLine1, ChangesAsciiLettersOnly) {
  UnicodeString NoPart, Name, Type;
  // Words are split at the plain blank only, so U+00A0 stays inside the name, and the accented
  // letter keeps its value while the letters around it are upper-cased.
  ReConstructAddressLine1(u"12 caf\u00E9\u00A0bar st", NoPart, Name, Type);
  EXPECT_EQ(NoPart, u"12");
  EXPECT_EQ(Name, u"CAF\u00E9\u00A0BAR");
  EXPECT_EQ(Type, u"ST");
}

TEST(ReConstructAddressLine1, ByteOutputsAreConvertedFromTheText) {
  AnsiString NoPart = "x", Name = "x", Type = "x";
  ReConstructAddressLine1(u"unit 5 12 smith street north", NoPart, Name, Type);
  EXPECT_EQ(NoPart, AnsiString("UNIT 5 12"));
  EXPECT_EQ(Name, AnsiString("SMITH"));
  EXPECT_EQ(Type, AnsiString("ST N"));
  // The outputs still hold the pieces of the call before, so this shows that the byte form
  // overwrites them for an empty line too.
  ReConstructAddressLine1(u"", NoPart, Name, Type);
  EXPECT_EQ(NoPart, AnsiString(""));
  EXPECT_EQ(Name, AnsiString(""));
  EXPECT_EQ(Type, AnsiString(""));
}

// One locality line with its expected place and postcode; an empty Postcode means that no word
// passed the postcode test.
struct TLine2Case {
  UnicodeString Line;
  UnicodeString Place;
  UnicodeString Postcode;
};

TEST(ReConstructAddressLine2, SplitsPlaceAndPostcode) {
  // The two "NORTH SIDE" rows differ by one comma. With a comma before "4000" the last part is a
  // postcode, and the parts before it are joined by one blank. Without it the last part is
  // "SPRINGFIELD 4000", which is none, so commas are turned into blanks; the ", " then leaves an
  // empty word and with it two blanks in the place. ReconstructFullAddress relies on that double
  // blank.
  const TLine2Case Cases[] = {
      {u"", u"", u""},
      {u"   ", u"", u""},
      {u"SPRINGFIELD 4000", u"SPRINGFIELD", u"4000"},
      {u"Springfield, 4000", u"SPRINGFIELD", u"4000"},
      {u"NORTH SIDE, SPRINGFIELD 4000", u"NORTH SIDE  SPRINGFIELD", u"4000"},
      {u"NORTH SIDE, SPRINGFIELD, 4000", u"NORTH SIDE SPRINGFIELD", u"4000"},
      {u"SPRINGFIELD", u"SPRINGFIELD", u""},
      {u"SPRINGFIELD 12345", u"SPRINGFIELD 12345", u""},  // 5 digits are no postcode
      {u"4000", u"", u"4000"},                            // the part after the last comma is tested
      {u"X 4000", u"X", u"4000"},
      {u"Amsterdam nl12345", u"AMSTERDAM", u"NL12345"},
      {u"Big Town, x-12345", u"BIG TOWN", u"X-12345"},
      {u"Big Town NL 12345", u"BIG TOWN", u"NL12345"},
      {u"Town NL 12345", u"TOWN NL 12345", u""},  // the two-word form needs 4 words
      {u"Town 1x12345", u"TOWN 1X12345", u""},    // the first character must be no digit
      {u",", u"", u""},
  };
  for (const TLine2Case& Case : Cases) {
    UnicodeString Place = u"x", Postcode = u"x";
    ReConstructAddressLine2(Case.Line, Place, Postcode);
    EXPECT_EQ(Place, Case.Place) << UnicodeToUtf8(Case.Line);
    EXPECT_EQ(Postcode, Case.Postcode) << UnicodeToUtf8(Case.Line);
  }
}

TEST(ReConstructAddressLine2, ByteFormBehavesAlike) {
  AnsiString Place = "x", Postcode = "x";
  ReConstructAddressLine2(AnsiString("north side, springfield 4000"), Place, Postcode);
  EXPECT_EQ(Place, AnsiString("NORTH SIDE  SPRINGFIELD"));
  EXPECT_EQ(Postcode, AnsiString("4000"));
  // Bytes outside ASCII keep their value: only a-z change.
  ReConstructAddressLine2(AnsiString{'a', 0xE9, 0xA0, 'b', ' ', '4', '0', '0', '0'}, Place,
                          Postcode);
  EXPECT_EQ(Place, (AnsiString{'A', 0xE9, 0xA0, 'B'}));
  EXPECT_EQ(Postcode, AnsiString("4000"));
  // Place and Postcode are still filled from the call above, so an empty line has to clear them.
  ReConstructAddressLine2(AnsiString(""), Place, Postcode);
  EXPECT_EQ(Place, AnsiString(""));
  EXPECT_EQ(Postcode, AnsiString(""));
}

// Hint is what the caller passes in through the postcode argument; Postcode is what the same
// argument must hold afterwards.
struct TFullCase {
  UnicodeString Address;
  UnicodeString Hint;
  UnicodeString FirstLine;
  UnicodeString Place;
  UnicodeString Postcode;
};

TEST(ReconstructFullAddress, SplitsFirstLineAndLocality) {
  // Without a comma, as in "12 Smith St Springfield 4000", the search for the end of a clause runs
  // back to the first word, and the last street type, "St", ends the first line instead. Text
  // moved over from the locality comes back in capitals, because it has been through
  // ReConstructAddressLine2; this is why one row expects "12 Smith St, SPRINGFIELD".
  const TFullCase Cases[] = {
      {u"12 Smith St, Springfield 4000", u"", u"12 Smith St", u"SPRINGFIELD", u"4000"},
      {u"12 Smith St Springfield 4000", u"", u"12 Smith St", u"SPRINGFIELD", u"4000"},
      {u"12 Smith St,Springfield 4000", u"", u"12 Smith St", u"SPRINGFIELD", u"4000"},
      {u"12 Smith St , Springfield", u"4000", u"12 Smith St", u"SPRINGFIELD", u"4000"},
      {u"12 Smith St Springfield", u"4000", u"12 Smith St", u"SPRINGFIELD", u"4000"},
      {u"12 Smith St, Springfield 4000", u"4000", u"12 Smith St", u"SPRINGFIELD", u"4000"},
      // A trailing state code does not end the first line; the comma before it then leaves
      // two blanks in the place, and what stands before them joins the first line.
      {u"12 Smith St, Springfield, NT", u"", u"12 Smith St, SPRINGFIELD", u"NT", u""},
      {u"12 Smith St, Springfield, NT 4000", u"", u"12 Smith St, Springfield", u"NT", u"4000"},
      // Without a hint a last word ending in a comma does not end the first line either.
      {u"12 Smith St, Springfield,", u"", u"12 Smith St", u"SPRINGFIELD", u""},
      // A comma inside the locality moves the part before it to the first line.
      {u"12 Smith St, North Side, Springfield 4000", u"", u"12 Smith St, North Side",
       u"SPRINGFIELD", u"4000"},
      {u"Springfield", u"4000", u"Springfield", u"", u"4000"},
  };
  for (const TFullCase& Case : Cases) {
    // Postcode starts as the hint. When the locality lacks it, it is appended before the split:
    // "Springfield" with the hint 4000 becomes "Springfield, 4000". When it is already there,
    // nothing is added.
    UnicodeString FirstLine = u"x", Place = u"x", Postcode = Case.Hint;
    ReconstructFullAddress(Case.Address, FirstLine, Place, Postcode);
    EXPECT_EQ(FirstLine, Case.FirstLine) << UnicodeToUtf8(Case.Address);
    EXPECT_EQ(Place, Case.Place) << UnicodeToUtf8(Case.Address);
    EXPECT_EQ(Postcode, Case.Postcode) << UnicodeToUtf8(Case.Address);
  }
}

TEST(ReconstructFullAddress, AnEmptyAddressChangesNothing) {
  UnicodeString FirstLine = u"a", Place = u"b", Postcode = u"c";
  // No words means a return before any output is written, so the hint survives as well.
  ReconstructFullAddress(u"", FirstLine, Place, Postcode);
  EXPECT_EQ(FirstLine, u"a");
  EXPECT_EQ(Place, u"b");
  EXPECT_EQ(Postcode, u"c");

  // The byte form writes its outputs back even when the split did nothing. The byte 0xE9 shows
  // that the way through UTF-16 text and back keeps values above 127.
  AnsiString FirstLineBytes = "a", PlaceBytes = AnsiString{0xE9}, PostcodeBytes = "c";
  ReconstructFullAddress(AnsiString(""), FirstLineBytes, PlaceBytes, PostcodeBytes);
  EXPECT_EQ(FirstLineBytes, AnsiString("a"));
  EXPECT_EQ(PlaceBytes, AnsiString{0xE9});
  EXPECT_EQ(PostcodeBytes, AnsiString("c"));
}

TEST(ReconstructFullAddress, ABlankAddressGivesAnEmptyFirstLineAndTheHintsLocality) {
  // Blanks split into empty words: there is no first line, and the locality is the hint alone.
  UnicodeString FirstLine = u"a", Place = u"b", Postcode = u"4000";
  // The locality is empty at first, so the hint is all it holds; "4000" alone then splits into an
  // empty place and a postcode.
  ReconstructFullAddress(u"   ", FirstLine, Place, Postcode);
  EXPECT_EQ(FirstLine, u"");
  EXPECT_EQ(Place, u"");
  EXPECT_EQ(Postcode, u"4000");

  AnsiString FirstLineBytes = "a", PlaceBytes = "b", PostcodeBytes = "";
  // The tab is no splitting point and forms a word of its own, but trimming removes it. With no
  // hint either, all three outputs end up empty.
  ReconstructFullAddress(AnsiString(" \t "), FirstLineBytes, PlaceBytes, PostcodeBytes);
  EXPECT_EQ(FirstLineBytes, AnsiString(""));
  EXPECT_EQ(PlaceBytes, AnsiString(""));
  EXPECT_EQ(PostcodeBytes, AnsiString(""));
}

TEST(ReconstructFullAddress, ByteFormCutsTrailingPunctuationOnlyOffLongerLines) {
  // The text form cuts while the first line is longer than one character, the byte form while
  // it is longer than two.
  UnicodeString FirstLine, Place, Postcode;
  // The first line is "A1,," before the cut. Both forms drop two commas, from 4 characters to 2,
  // so this address gives the same result either way.
  ReconstructFullAddress(u"A1,, Springfield 4000", FirstLine, Place, Postcode);
  EXPECT_EQ(FirstLine, u"A1");
  AnsiString FirstLineBytes, PlaceBytes, PostcodeBytes;
  ReconstructFullAddress(AnsiString("A1,, Springfield 4000"), FirstLineBytes, PlaceBytes,
                         PostcodeBytes);
  EXPECT_EQ(FirstLineBytes, AnsiString("A1"));
  // "A,," has 3 characters. The byte form drops one comma and stops at 2, which leaves "A,", while
  // the text form below goes on to 1 and gives "A".
  ReconstructFullAddress(AnsiString("A,, Springfield 4000"), FirstLineBytes, PlaceBytes,
                         PostcodeBytes);
  EXPECT_EQ(FirstLineBytes, AnsiString("A,"));
  ReconstructFullAddress(u"A,, Springfield 4000", FirstLine, Place, Postcode);
  EXPECT_EQ(FirstLine, u"A");
  // These two hold the results of the last byte call and show that the comma left on the first
  // line does not affect the locality.
  EXPECT_EQ(PlaceBytes, AnsiString("SPRINGFIELD"));
  EXPECT_EQ(PostcodeBytes, AnsiString("4000"));
}

TEST(AustralianNames, StatesAndCapitalsIgnoreCaseOnly) {
  EXPECT_TRUE(IsValidAustralianStateTeritory(u"nsw"));
  EXPECT_TRUE(IsValidAustralianStateTeritory(u"New South Wales"));
  EXPECT_TRUE(IsValidAustralianStateTeritory(u"AUSTRALIAN CAPITAL TERRITORY"));
  EXPECT_TRUE(IsValidAustralianStateTeritory(u"qld"));
  // The whole text is compared with the list entries, with no trimming and no removal of full
  // stops, so a leading blank is enough to fail.
  EXPECT_FALSE(IsValidAustralianStateTeritory(u"N.S.W."));
  EXPECT_FALSE(IsValidAustralianStateTeritory(u" NSW"));
  EXPECT_FALSE(IsValidAustralianStateTeritory(u""));
  EXPECT_TRUE(IsValidAustralianCapital(u"hobart"));
  EXPECT_TRUE(IsValidAustralianCapital(u"DARWIN"));
  EXPECT_FALSE(IsValidAustralianCapital(u""));
  EXPECT_FALSE(IsValidAustralianCapital(u"Springfield"));
}

}  // namespace
}  // namespace Textloom
