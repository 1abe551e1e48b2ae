#pragma once
// Titles (honorifics) of people's names: the fixed title table, a display list for pick
// lists, and the routines that find a typed title in the table.
//
// The table has four parallel columns of 32 rows; a row index (0..31) is what HonerificIndex
// returns and -1 means "not a title". Callers test for -1 before indexing a column.
//   CNameHonerificArray               stored abbreviation, capitals, no dots ("DR")
//   CNameHonerificArrayFull           the title written out ("Doctor")
//   CNameHonerificArrayWithFullName   the form written before a full name ("Dr.")
//   CNameHonerificArrayFormalAddress  the formal form of address ("Doctor")
// The texts are the stored and displayed forms and stay exactly as they are, including the
// trailing blank of "Mademoiselle " (that row is found through its abbreviation or a guess).
//
// The tables are constant; every routine is a pure function and may run on any thread.
// Nothing here throws.

#include <array>

#include "Platform/PlatformText.h"

namespace Textloom {

using Platform::UnicodeString;

inline constexpr int CHonerificCount = 32;
using THonerificColumn = std::array<UnicodeString, CHonerificCount>;

extern const THonerificColumn CNameHonerificArray;
extern const THonerificColumn CNameHonerificArrayFull;
extern const THonerificColumn CNameHonerificArrayWithFullName;
extern const THonerificColumn CNameHonerificArrayFormalAddress;

// 38 titles in display order for an unsorted pick list; not parallel to the table.
extern const std::array<UnicodeString, 38> CNameHonerificArrayForUnSortedComboBox;

// The row of Title, or -1. The title is read without full stops, upper-cased and trimmed, and
// matches a row by its abbreviation or (capitalised) by its written-out form. With Guess set, a
// title not in the table is guessed from its first letters and length ("Cpt" gives the CAPT
// row, "Priv" the PVT row). An empty title gives -1.
int HonerificIndex(const UnicodeString& Title, bool Guess);

// The formal form of address of Title's row (guessing); "" when Title is no title.
UnicodeString FormalAddressHonerfic(const UnicodeString& Title);
// The stored abbreviation of Title's row (guessing); "" when Title is no title.
UnicodeString DbHonerific(const UnicodeString& Title);
// True when Title (not guessed) is one of the titles of men in the table.
bool HonerificIsMale(const UnicodeString& Title);

}  // namespace Textloom
