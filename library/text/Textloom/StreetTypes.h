#pragma once
// Street types (Street, Road, Avenue and 46 more) and street-type qualifiers (North, South,
// East, West, Lower, Upper): the two pairs of index-parallel tables and the routines that
// recognise a typed street type or qualifier.
//
//   CAveRoadArray / CAveRoadFullArray  49 rows: stored abbreviation / word. Rows 28, 29, 47
//       and 48 repeat the abbreviations of rows 16, 14, 3 and 0; row 40 is a single blank
//       (the empty pick-list entry) and is never matched. The words keep the stored spellings
//       "Cresent" and "Quarant".
//   CAveRoadQual / CAveRoadFullQual    7 rows, each starting with one blank; row 0 is the blank
//       alone (no qualifier).
// A returned -1 is no table index: callers test it before indexing the tables.
//
// The tables are constant; every routine is a pure function and may run on any thread.
// Nothing here throws.

#include <array>

#include "Bytewell/AnsiString.h"
#include "Platform/PlatformText.h"

namespace Textloom {

using Platform::UnicodeString;

inline constexpr int CAveRoadCount = 49;
inline constexpr int CAveRoadQualCount = 7;

extern const std::array<UnicodeString, CAveRoadCount> CAveRoadArray;
extern const std::array<UnicodeString, CAveRoadCount> CAveRoadFullArray;
extern const std::array<UnicodeString, CAveRoadQualCount> CAveRoadQual;
extern const std::array<UnicodeString, CAveRoadQualCount> CAveRoadFullQual;

// The row (0..48) of a street type, or -1. The text is trimmed and upper-cased and matches a
// row by its abbreviation or (capitalised) by its word: "CT" gives 3, "Crt" gives 47. With
// Guess set, a type not in the table is guessed from its first letters ("CRESCENT" and "CRES"
// give 4, "GROV" gives 11); a text of fewer than 2 characters is never guessed.
int MatchRoadStreet(const UnicodeString& StreetType, bool Guess);

// The row (0..6) of a qualifier, or -1: "n", "North" and "NORTH" give 1, an empty or blank
// text gives 0. A text of 3 or more characters that matches no row is retried with its first
// letter alone ("Nth" gives 1, "XYZ" gives -1).
int MatchRoadStreetQual(const Bytewell::AnsiString& Qualifier);

// True when two typed street types may name the same type: both give the same row (guessing),
// either is not recognised, or the two rows carry the same word ("St" and "Street" match;
// "Ct" and "Crt" do not).
bool MatchStrAveTypes(const Bytewell::AnsiString& A, const Bytewell::AnsiString& B);

}  // namespace Textloom
