#pragma once
// Years read from loosely written text: two-digit years expanded around the current year, a
// year with a fixed century pivot, year ranges such as 1990-95, and month names.
//
// "The current year" is that of Platform::Date(), the one injectable clock, so the results are
// stable wherever the clock is fixed.
// Stateless; any thread. Only KvTxtToYear raises (see there); the others never do.

#include "Textloom/PWideChar.h"

namespace Textloom {

// A year below 100 becomes the latest year ending in those two digits that is not after
// C = current year + Offset (with C = 2026: 26 gives 2026, 27 gives 1927, 0 gives 2000);
// a year of 100 or more is returned unchanged.
int ExpandYear(int Year, int Offset);

// ExpandYear of the year at the start of Text. A text of three or more characters that is a
// whole number of 100 or more once trimmed is such a year and is returned unchanged. Otherwise
// the text (trimmed and cut to its first two characters when it has three or more) is read with
// the lenient reader Platform::Val; the number before the first character it cannot use counts
// when that is not the first character ("9x" gives ExpandYear(9)). When no number can be read
// the result is 0.
int ExpandYear(const UnicodeString& Text, int Offset);

// 1 to 12 for a month name in English (the first three letters decide, any case: "jan",
// "Sept", "DECEMBER"); 0 for a text of fewer than three characters or one not recognised.
// Only the letters the decision needs are looked at, so "Axx" is 8 and "Mxy" 5.
int MonthAsInt(const UnicodeString& Month);

// The year the whole of Text reads as (Platform::StrToIntDef; 0 when it is not an integer).
// A value of 99 or less (negatives too) is a two-digit year with a fixed pivot: below
// (current year - 1990) it is 2000 + value, otherwise 1900 + value. 0 stays 0.
// A year of 2101 or more raises Platform::Exception "Error KvTxtToYear " followed by Text.
int KvTxtToYear(const UnicodeString& Text);

// A year or a range of years in Text: "1990", "90", "1990-95", "1990/1995", "90 95". Only
// digits and the characters blank - . / _ are kept, then the ends are trimmed to digits.
// Blank, '-' and '/' separate the two years; '.' and '_' never do. Each year is read by
// KvTxtToYear. True when the text had one of the accepted shapes: First is the first year and
// Second the second (0 for a single year). For a kept text shorter than 2 or longer than 9
// characters the result is False and both years keep their values; for any other shape that
// does not fit, False with both years 0. A year above 2100 gives False, with the years read
// before it kept.
bool KVDecodeDashYears(const UnicodeString& Text, int& First, int& Second);

}  // namespace Textloom
