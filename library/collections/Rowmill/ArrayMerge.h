#pragma once
// Keyed integer tables: finding (and inserting) the row of a key, and merging one table into
// another row by key. Stateless; any thread, as long as no other thread changes the tables.
//
// A keyed table is a TTwoDArrayofInteger whose rows hold a key in the key column (0 or more).
// Its rows stand in strictly ascending key order, every key is above -200000000, and every
// row is long enough to hold the key column. The routines check these rules only on the rows
// they read, and raise Platform::Exception with the texts below when a read row breaks them.
// A negative key column raises Platform::ERangeError ("Range check error"), and so does a new
// row that would need more than 2147483647 cells.
// Integer arithmetic never wraps around: a combined value that does not fit 32 bits raises
// Platform::ERangeError ("Range check error"), division by zero Platform::EDivByZero.

#include <cstdint>

#include "Rowmill/ArrayArithmetic.h"
#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

// The index of the row whose key is Key. The rows are scanned from the first and the scan
// stops at the first key above Key. Without a match: -1 when Insert is clear; otherwise a row
// is inserted in front of that first larger key (or at the end) and its index returned. The
// new row has max(NewRowLength, KeyCol + 1) elements, all 0 but the key. A Key of -200000000
// or less is never found, and is inserted at position 0.
// Raises "FindInsertArrayRow:Incomplete Array" for a scanned row too short for the key
// column and "FindInsertArrayRow:Unsorted Array" for a scanned key not above the one before.
std::int32_t FindInsertArrayRow(TTwoDArrayofInteger& Table, std::int32_t Key, std::int32_t KeyCol,
                                bool Insert, std::int32_t NewRowLength);

// For each row of Source in order: its key's row in Destination is found, or inserted (as
// long as the longest source row so far), and every column c of Columns that the source row
// holds is combined into it: Destination[c] := Destination[c] <Operation> Source[c]
// (asDivide is signed integer division; AsCopy takes the source value), the destination row
// being lengthened with zeros to reach c first. Columns the source row lacks stay unchanged.
// With BothWays, Source afterwards also gets a row (zeros but the key) for every key of
// Destination, and no value changes there.
// Raises "MergeIntoTwoDArray::Source Incomplete" for a source row too short for the key
// column, "MergeIntoTwoDArray::Modifying ref col" when Columns holds the key column (after the
// lower columns of the first source row were combined), the errors of FindInsertArrayRow and
// those of the arithmetic.
// A raise ends the merge; rows inserted and values combined until then stay.
void MergeIntoTwoDArray(TTwoDArrayofInteger& Destination, TTwoDArrayofInteger& Source,
                        std::int32_t KeyCol, bool BothWays, const TByteSet& Columns,
                        TArraySign Operation);

}  // namespace Rowmill
