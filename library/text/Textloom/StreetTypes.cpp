/*
 * Recognises typed street types and qualifiers by searching index-parallel tables and returning
 * the row number. A street type goes through an exact search first; only if that fails, and
 * guessing is allowed, do its first letters choose an abbreviation, which is searched for in the
 * same tables. Qualifiers have their own search, with a retry by first letter. MatchStrAveTypes
 * builds on the guessing search and compares the rows found.
 */
#include "Textloom/StreetTypes.h"

#include <cstddef>
#include <string_view>

#include "Textloom/LetterAt.h"
#include "Textloom/Names.h"

namespace Textloom {

// Row order carries meaning, since the search stops at the first hit: "CT" gives row 3 and not 47.
// Moving a row changes the numbers that callers receive, and has to be done in both tables alike.
const std::array<UnicodeString, CAveRoadCount> CAveRoadArray = {
    u"AV",  u"RD",    u"ST",  u"CT",  u"CR",  u"PDE", u"BLV",  u"LINK", u"PL",   u"HWY",
    u"TCE", u"GV",    u"DR",  u"LA",  u"CL",  u"MWS", u"CIRT", u"RISE", u"WAY",  u"GLA",
    u"GRA", u"GRND",  u"AL",  u"ARC", u"BND", u"CEN", u"CHA",  u"CIR",  u"CIRT", u"CL",
    u"CON", u"ESP",   u"WLK", u"WYD", u"SQ",  u"TR",  u"FWY",  u"GDN",  u"PT",   u"PRM",
    u" ",   u"CROSS", u"MT",  u"HTS", u"QD",  u"RND", u"SLP",  u"CT",   u"AV"};

const std::array<UnicodeString, CAveRoadCount> CAveRoadFullArray = {
    u"Avenue",  u"Road",    u"Street",    u"Court",     u"Cresent",   u"Parade", u"Boulevard",
    u"Link",    u"Place",   u"Highway",   u"Terrace",   u"Grove",     u"Drive",  u"Lane",
    u"Close",   u"Mews",    u"Circuit",   u"Rise",      u"Way",       u"Glade",  u"Grange",
    u"Ground",  u"Alley",   u"Arcade",    u"Bend",      u"Centre",    u"Chase",  u"Circle",
    u"Circuit", u"Close",   u"Concourse", u"Esplanade", u"Walk",      u"Wynd",   u"Square",
    u"Track",   u"Freeway", u"Gardens",   u"Point",     u"Promenade", u" ",      u"Crossing",
    u"Mount",   u"Heights", u"Quarant",   u"Round",     u"Slope",     u"Crt",    u"Ave"};

const std::array<UnicodeString, CAveRoadQualCount> CAveRoadQual = {u" ",  u" N", u" S", u" E",
                                                                   u" W", u" L", u" U"};

const std::array<UnicodeString, CAveRoadQualCount> CAveRoadFullQual = {
    u" ", u" North", u" South", u" East", u" West", u" Lower", u" Upper"};

namespace {

// The first row whose abbreviation is T or whose word is C; -1 when none.
int FindStreetRow(std::u16string_view T, std::u16string_view C) {
  // Both columns are tested row by row, so a word in an early row wins over an abbreviation in a
  // later one. "AVE" is no abbreviation here, but its capitalised form "Ave" is the word of row
  // 48.
  for (int Row = 0; Row < CAveRoadCount; ++Row)
    if (CAveRoadArray[Row] == T || CAveRoadFullArray[Row] == C) return Row;
  return -1;
}

// The abbreviation a street type that is not in the table most likely stands for, chosen by
// its first two letters and, for a few, its length and a later letter; "" when no guess is
// made. T is trimmed, upper-case and at least 2 characters long.
UnicodeString GuessStreetAbbreviation(const UnicodeString& T) {
  const std::size_t L = T.size();
  const char16_t Second = T[1];
  // LetterAt counts from 1, unlike T[1] above. Third is used below only after a check that L is at
  // least 3.
  const char16_t Third = LetterAt(T, 3);
  switch (T[0]) {
    case u'A':
      if (Second == u'L') return u"AL";
      if (Second == u'R') return u"ARC";
      if (Second == u'V') return u"AV";
      return u"";
    case u'B':
      if (Second == u'E' || Second == u'N') return u"BND";
      if (Second == u'L' || Second == u'O') return u"BLV";
      return u"";
    case u'C':
      if (Second == u'I') {
        // Circle and Circuit share their first four letters, so the fifth decides: "CIRCL" gives
        // CIR and "CIRCUITT" gives CIRT, while "CIRC" stays open and gives no guess.
        if (L <= 3) return u"CIR";
        const char16_t Fourth = LetterAt(T, 4);
        if (Fourth == u'T') return u"CIRT";
        if (Fourth == u'C' && L >= 5) {
          if (LetterAt(T, 5) == u'L') return u"CIR";
          if (LetterAt(T, 5) == u'U') return u"CIRT";
        }
        return u"";
      }
      // Each text with CO that reaches this point counts as Court; CON is found only by the exact
      // search.
      if (Second == u'O' || Second == u'T') return u"CT";
      // Only CL and CR exist of these; any other pair simply finds no row.
      return UnicodeString{u'C', Second};
    // D, E and F have one table row each, so the second letter is not looked at: "DVE" gives DR.
    case u'D':
      return u"DR";
    case u'E':
      return u"ESP";
    case u'F':
      return u"FWY";
    case u'G':
      if (Second == u'A' || Second == u'D') return u"GDN";
      if (Second == u'L') return u"GLA";
      if (Second == u'R' && L >= 3) {
        if (Third == u'A') return u"GRA";
        if (Third == u'N') return u"GRND";
        // GRO begins both Ground and Grove, so a fourth letter is needed: "GROU" gives GRND,
        // "GROV" gives GV and "GRO" alone gives no guess.
        if (Third == u'O' && L >= 4) {
          if (LetterAt(T, 4) == u'U') return u"GRND";
          if (LetterAt(T, 4) == u'V') return u"GV";
        }
      }
      return u"";
    case u'H':
      if (Second == u'E' || Second == u'T') return u"HTS";
      if (Second == u'I' || Second == u'W') return u"HWY";
      return u"";
    case u'L':
      if (Second == u'A') return u"LA";
      if (Second == u'I') return u"LINK";
      return u"";
    case u'M':
      if (Second == u'E' || Second == u'W') return u"MWS";
      if (Second == u'O' || Second == u'T') return u"MT";
      return u"";
    case u'P':
      if (Second == u'A' || Second == u'D') return u"PDE";
      if (Second == u'L') return u"PL";
      if (Second == u'O' || Second == u'T') return u"PT";
      if (Second == u'R') return u"PRM";
      return u"";
    case u'R':
      if (Second == u'D') return u"RD";
      if (Second == u'I') return u"RISE";
      if (Second == u'N') return u"RND";
      // Road and Round part at the third letter, so "RO" alone gives no guess.
      if (Second == u'O' && L >= 3) {
        if (Third == u'A') return u"RD";
        if (Third == u'U') return u"RND";
      }
      return u"";
    case u'S':
      if (Second == u'L') return u"SLP";
      if (Second == u'Q') return u"SQ";
      if (Second == u'T') return u"ST";
      return u"";
    case u'T':
      if (Second == u'C' || Second == u'E') return u"TCE";
      if (Second == u'R') return u"TR";
      return u"";
    case u'W':
      if (Second == u'A' || Second == u'L') return u"WLK";
      if (Second == u'Y') return u"WYD";
      return u"";
    // Q ends up here too: QD has a row but is never guessed, so "QUADRANT" is not recognised.
    default:
      return u"";
  }
}

int QualifierRow(const UnicodeString& Text) {
  const UnicodeString Trimmed = Platform::UpperCase(Platform::Trim(Text));
  // The blank in front matches the form of the table entries: "n" becomes " N", row 1. An empty
  // text becomes the blank alone, which is row 0.
  const UnicodeString Q = u" " + Trimmed;
  const UnicodeString F = u" " + Capitalize(Q);
  for (int Row = 0; Row < CAveRoadQualCount; ++Row)
    if (CAveRoadQual[Row] == Q || CAveRoadFullQual[Row] == F) return Row;
  // "NTH", "Nth.": a longer word is read by its first letter alone.
  if (Trimmed.size() >= 3) return QualifierRow(Trimmed.substr(0, 1));
  return -1;
}

}  // namespace

int MatchRoadStreet(const UnicodeString& StreetType, bool Guess) {
  const UnicodeString T = Platform::UpperCase(Platform::Trim(StreetType));
  const int Row = FindStreetRow(T, Capitalize(T));
  // The length test also protects GuessStreetAbbreviation, which reads T[1] unchecked. On this
  // path Row is either the exact match or already -1.
  if (Row >= 0 || !Guess || T.size() < 2) return Row;
  const UnicodeString Choice = GuessStreetAbbreviation(T);
  if (Choice.empty()) return -1;
  // Searching again turns the abbreviation into a row, the first one where it is repeated: CIRT
  // gives 16, never 28. A made-up pair such as "CN" gives -1.
  return FindStreetRow(Choice, Capitalize(Choice));
}

int MatchRoadStreetQual(const Bytewell::AnsiString& Qualifier) {
  return QualifierRow(Qualifier.ASString());
}

bool MatchStrAveTypes(const Bytewell::AnsiString& A, const Bytewell::AnsiString& B) {
  const int I = MatchRoadStreet(A.ASString(), true);
  const int J = MatchRoadStreet(B.ASString(), true);
  // This has to come before the table access below, as -1 is no index. An unrecognised type counts
  // as a possible match with anything, while "St" and "Rd" (rows 2 and 1) go on to the word
  // comparison.
  if (I == J || I < 0 || J < 0) return true;
  return CAveRoadFullArray[I] == CAveRoadFullArray[J];
}

}  // namespace Textloom
