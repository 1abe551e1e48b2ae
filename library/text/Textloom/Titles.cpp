/*
 * Turns a typed title into a row number of parallel columns and answers questions about it from
 * that row. HonerificIndex normalises the text and lets FindRow compare it with two of the
 * columns; if that fails and guessing is allowed, GuessAbbreviation proposes an abbreviation,
 * which goes through FindRow again. The other public routines call HonerificIndex and read one
 * column at the row found, after ruling out -1. The columns are tied together by position alone,
 * so a row must be added, moved or removed in each of them and in CHonerificIsMale together.
 */
#include "Textloom/Titles.h"

#include <cstddef>
#include <string_view>

#include "Textloom/LetterAt.h"
#include "Textloom/Names.h"

namespace Textloom {

// Compared exactly with upper-cased text that has lost its full stops, so an entry with a small
// letter or a stop could not be found here.
const THonerificColumn CNameHonerificArray = {
    u"MR",     u"MASTER", u"MRS", u"MISS",   u"MS",  u"MLLE", u"MME", u"M",
    u"MESSRS", u"MMES",   u"DR",  u"PROF",   u"HON", u"REV",  u"FR",  u"MSGR",
    u"SR",     u"BR",     u"PVT", u"CPL",    u"SGT", u"ENS",  u"ADM", u"MAJ",
    u"CAPT",   u"CMDR",   u"LT",  u"LT COL", u"COL", u"GEN",  u"ING", u"PASTOR"};

// Compared with the capitalised title, which holds no full stops; the rows of "Ms." and "M." are
// therefore reached through their abbreviations MS and M.
const THonerificColumn CNameHonerificArrayFull = {
    u"Mister",    u"Master",        u"Missus",     u"Miss",
    u"Ms.",       u"Mademoiselle ", u"Madame",     u"M.",
    u"Misters",   u"Mesdames",      u"Doctor",     u"Professor",
    u"Honorable", u"Reverend",      u"Father",     u"Monsignor",
    u"Sister",    u"Brother",       u"Private",    u"Corporal",
    u"Sergeant",  u"Ensign",        u"Admiral",    u"Major",
    u"Captain",   u"Commander",     u"Lieutenant", u"Lieutenant Colonel",
    u"Colonel",   u"General",       u"Ing",        u"Pastor"};

const THonerificColumn CNameHonerificArrayWithFullName = {
    u"Mr.",     u"Master", u"Mrs.", u"Miss",     u"Ms.",  u"Mlle.", u"Mme.", u"M.",
    u"Messrs.", u"Mmes.",  u"Dr.",  u"Prof.",    u"Hon.", u"Rev.",  u"Fr.",  u"Msgr.",
    u"Sr.",     u"Br.",    u"Pvt.", u"Cpl.",     u"Sgt.", u"Ens.",  u"Adm.", u"Maj.",
    u"Capt.",   u"Cmdr.",  u"Lt.",  u"Lt. Col.", u"Col.", u"Gen.",  u"Ing",  u"Pastor"};

// clang-format off
const THonerificColumn CNameHonerificArrayFormalAddress = {
    u"Mr",            u"Master",     u"Mrs",        u"Miss",               u"Ms.",
    u"Mlle.",         u"Mme.",       u"M.",         u"Messrs.",            u"Mmes",
    u"Doctor",        u"Professor",  u"The Honorable", u"Reverend",        u"Father",
    u"Monsignor",     u"Sister",     u"Brother",    u"Private",            u"Corporal",
    u"Sergeant",      u"Ensign",     u"Admiral",    u"Major",              u"Captain",
    u"Commander",     u"Lieutenant", u"Lieutenant Colonel", u"Colonel",    u"General",
    u"Ing",           u"Pastor"};
// clang-format on

// clang-format off
const std::array<UnicodeString, 38> CNameHonerificArrayForUnSortedComboBox = {
    u"Mr",        u"Mrs",        u"Miss",       u"Ms",        u"Master",    u"Messrs",
    u"Dr",        u"Prof",       u"Hon",        u"Rev",       u"Fr",        u"Br",
    u"Sr",        u"Mademoiselle", u"Madame",   u"Mesdames",  u"Doctor",    u"Professor",
    u"Honorable", u"Reverend",   u"Father",     u"Monsignor", u"Sister",    u"Brother",
    u"Private",   u"Corporal",   u"Sergeant",   u"Ensign",    u"Admiral",   u"Major",
    u"Captain",   u"Commander",  u"Lieutenant", u"Lieutenant Colonel",      u"Colonel",
    u"General",   u"Ing",        u"Pastor"};
// clang-format on

namespace {

// The table's "male" column, row by row.
constexpr std::array<bool, CHonerificCount> CHonerificIsMale = {
    true,  true,  false, false, false, false, false, true,    // MR .. M
    true,  false, false, false, true,  true,  true,  true,    // MESSRS .. MSGR
    false, true,  true,  true,  false, false, true,  true,    // SR .. MAJ
    true,  true,  true,  true,  true,  true,  false, false};  // CAPT .. PASTOR

// The abbreviation a title that is not in the table most likely stands for, chosen by its
// first letter, its length and a few letters further on; "" when no guess is made.
// T is upper-case, trimmed and holds no full stop.
std::u16string_view GuessAbbreviation(const UnicodeString& T) {
  // LetterAt counts from 1 while T[0] counts from 0: LetterAt(T, 2) is the second letter. T must
  // not be empty, which HonerificIndex makes sure of.
  const std::size_t L = T.size();
  const char16_t Second = LetterAt(T, 2);
  const char16_t Third = LetterAt(T, 3);
  switch (T[0]) {
    case u'A':
      return u"ADM";
    case u'B':
      return u"BR";
    case u'C':
      // From four letters on the fourth decides: "COMR" gives CMDR and "COLO" gives COL. A fourth
      // P fits two titles, so the second letter settles it: "CAPP" gives CAPT, "CORP" gives CPL.
      if (L >= 4) {
        const char16_t Fourth = LetterAt(T, 4);
        if (Fourth == u'M' || Fourth == u'R') return u"CMDR";
        if (Fourth == u'O') return u"COL";
        if (Fourth == u'P') {
          if (Second == u'A') return u"CAPT";
          if (Second == u'O') return u"CPL";
        }
      } else if (L == 3) {
        if (Third == u'D') return u"CMDR";
        if (Third == u'L') {
          if (Second == u'O') return u"COL";
          if (Second == u'P') return u"CPL";
        }
        if (Third == u'T') return u"CAPT";
      }
      return u"";
    case u'D':
      return u"DR";
    case u'E':
      return u"ENS";
    case u'F':
      return u"FR";
    case u'H':
    // T shares this case because the formal form of the HON row begins with "The".
    case u'T':
      return u"HON";
    case u'I':
      return u"ING";
    case u'L':
      // Must come before the test for a third E: "LIEUTENANT XC" has its C in place 13 and would
      // otherwise be taken for LT.
      if (L >= 13 && LetterAt(T, 13) == u'C') return u"LT COL";
      if (L <= 2) return u"LT";
      // A blank in third place means something follows "LT", as in "LT COLONEL".
      if (Third == u' ') return u"LT COL";
      if (Third == u'E') return u"LT";
      return u"";
    case u'M':
      if (L >= 7) {
        switch (LetterAt(T, 7)) {
          case u'E':
            return u"MMES";
          case u'I':
            return u"MLLE";
          case u'N':
            return u"MSGR";
          case u'S':
            return u"MESSRS";
          default:
            return u"";
        }
      }
      if (L == 6) {
        switch (LetterAt(T, 6)) {
          case u'E':
            return u"MME";
          case u'O':
            return u"MLLE";
          // R ends both "MARTER" and a misspelt "MISTER", so the second letter, A or I, separates
          // MASTER from MR.
          case u'R':
            if (Second == u'A') return u"MASTER";
            if (Second == u'I') return u"MR";
            return u"";
          case u'S':
            return u"MRS";
          default:
            return u"";
        }
      }
      if (L >= 3) {
        switch (Third) {
          case u'E':
            return u"MME";
          case u'G':
            return u"MSGR";
          case u'J':
            return u"MAJ";
          case u'L':
            return u"MLLE";
          default:
            return u"";
        }
      }
      return u"";
    case u'P':
      if (L >= 3) {
        // The third letter tells these apart: "PRIV" and "PRVT" give PVT, "PROFF" gives PROF and
        // "PASTR" gives PASTOR.
        if (Third == u'I' || Third == u'V') return u"PVT";
        if (Third == u'O') return u"PROF";
        if (Third == u'S') return u"PASTOR";
      }
      return u"";
    case u'R':
      return u"REV";
    case u'S':
      return u"SR";
    default:
      return u"";
  }
}

// The first row whose abbreviation is T or whose written-out form is C; -1 when none.
int FindRow(std::u16string_view T, std::u16string_view C) {
  // Both columns are tested row by row, so the lowest matching row wins, whichever column matched.
  for (int Row = 0; Row < CHonerificCount; ++Row)
    if (CNameHonerificArray[Row] == T || CNameHonerificArrayFull[Row] == C) return Row;
  return -1;
}

}  // namespace

int HonerificIndex(const UnicodeString& Title, bool Guess) {
  // The stops go before the trim because removing one can expose a blank: "Dr ." becomes "DR " and
  // then "DR".
  const UnicodeString T = Platform::Trim(
      Platform::UpperCase(Platform::StringReplace(Title, u".", u"", {Platform::rfReplaceAll})));
  // Catches titles of blanks and stops alone, such as " . ", before GuessAbbreviation reads the
  // first letter.
  if (T.empty()) return -1;
  const int Row = FindRow(T, Capitalize(T));
  // A table hit has to win over a guess: "SGT" is row 20, but guessing by its first letter S would
  // give SR.
  if (Row >= 0 || !Guess) return Row;
  const std::u16string_view Choice = GuessAbbreviation(T);
  if (Choice.empty()) return -1;
  // Guesses are spelled as in CNameHonerificArray, so this lookup turns them into a row; a new
  // guess spelled differently would end as -1.
  return FindRow(Choice, Capitalize(UnicodeString(Choice)));
}

UnicodeString FormalAddressHonerfic(const UnicodeString& Title) {
  const int Row = HonerificIndex(Title, true);
  return Row < 0 ? UnicodeString() : CNameHonerificArrayFormalAddress[Row];
}

UnicodeString DbHonerific(const UnicodeString& Title) {
  const int Row = HonerificIndex(Title, true);
  return Row < 0 ? UnicodeString() : CNameHonerificArray[Row];
}

bool HonerificIsMale(const UnicodeString& Title) {
  // Guessing stays off because a guess may rest on one letter: whatever begins with B would become
  // BR, a row marked male.
  const int Row = HonerificIndex(Title, false);
  // The row test comes first, so -1 never indexes the array.
  return Row >= 0 && CHonerificIsMale[Row];
}

}  // namespace Textloom
