#pragma once
// Emptying, copying, joining, transposing and evening out arrays, and finding vacant columns
// in grids. Stateless routines, one overload per element type; safe on any thread as long as
// no other thread changes the arrays (or rows shared with them) meanwhile.
//
// Argument kinds:
//   - "in place" (non-const reference): the caller's variable itself is changed;
//   - "shared" (by value): the routine writes into the elements or rows of the caller's
//     buffer, which the caller sees, while the caller's array keeps its length.
// The empty value of an element is the empty byte string, the empty text, 0, 0.0 or nullptr.
// A cell is vacant when it holds nullptr, the empty byte string or the empty text; in a grid a
// cell beyond the end of its row is vacant too.
// Object arrays hold references: nothing here frees an object.
//
// Throws Platform::ERangeError where a width or last index below what the routine can honour
// is given (see each routine); the arrays are unchanged then.

#include <cstdint>
#include <string>

#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

// Sets every element (of every row) to its empty value; lengths stay. Arrays are shared.
void ResetArray(TArrayOfAnsiStrings Arr);
void ResetArray(TArrayOfUnicodeStrings Arr);
void ResetArray(TArrayOfReal Arr);
void ResetArray(TArrayofInteger Arr);
void ResetArray(TArrayofLongWord Arr);
void ResetArray(TArrayofObjects Arr);
void ResetArray(TTwoDArrayofInteger Arr);
void ResetArray(TTwoDArrayOfAnsiString Arr);
void ResetArray(TTwoDArrayOfUnicodeString Arr);
void ResetArray(TTwoDArrayofLongWord Arr);
void ResetArray(TTwoDArrayofReal Arr);

// A new array with the same elements; the grid forms give every row a buffer of its own.
TArrayOfReal CopyArray(const TArrayOfReal& Arr);
TArrayofInteger CopyArray(const TArrayofInteger& Arr);
TArrayOfAnsiStrings CopyArray(const TArrayOfAnsiStrings& Arr);
TArrayofObjects CopyArray(const TArrayofObjects& Arr);
TTwoDArrayOfAnsiString CopyArray(const TTwoDArrayOfAnsiString& Arr);
TTwoDArrayofInteger CopyArray(const TTwoDArrayofInteger& Arr);

// Replaces the variable by a copy that shares no buffer with anything: not the outer array,
// not a row, and in the string forms not a byte string either.
void SetLengthUnique(TTwoDArrayOfUnicodeString& Arr);
void SetLengthUnique(TTwoDArrayOfAnsiString& Arr);
void SetLengthUnique(TTwoDArrayofInteger& Arr);
void SetLengthUnique(TTwoDArrayofObjects& Arr);
void SetLengthUnique(TTwoDArrayofReal& Arr);

// Appends Tail's elements to Arr (in place); the grid form appends Tail's rows themselves,
// shared, not copied. Appending an array to itself doubles it.
void ConcatArrays(TArrayOfReal& Arr, TArrayOfReal Tail);
void ConcatArrays(TArrayofInteger& Arr, TArrayofInteger Tail);
void ConcatArrays(TArrayofObjects& Arr, TArrayofObjects Tail);
void ConcatArrays(TArrayOfAnsiStrings& Arr, TArrayOfAnsiStrings Tail);
void ConcatArrays(TTwoDArrayOfAnsiString& Arr, TTwoDArrayOfAnsiString Tail);

// A new array: First's elements, then Second's. Neither argument changes.
TArrayOfReal ConcatArraysTo(const TArrayOfReal& First, const TArrayOfReal& Second);
TArrayofInteger ConcatArraysTo(const TArrayofInteger& First, const TArrayofInteger& Second);
TArrayofObjects ConcatArraysTo(const TArrayofObjects& First, const TArrayofObjects& Second);
TArrayOfAnsiStrings ConcatArraysTo(const TArrayOfAnsiStrings& First,
                                   const TArrayOfAnsiStrings& Second);
TTwoDArrayOfAnsiString ConcatArraysTo(const TTwoDArrayOfAnsiString& First,
                                      const TTwoDArrayOfAnsiString& Second);

// Joins Right beside Left row by row, each row Left had first brought to Width cells:
//   - a Width of 10000 or more is taken as 20;
//   - Left gets as many rows as Right when Right has more; each added row starts as a copy
//     of FillerRow set to Width cells, then Right's row of that index follows;
//   - each original Left row shorter than Width is lengthened to it, the new cells set to
//     PadText (as a byte string) when PadText is not empty; a longer row is cut to Width
//     only when Cut is set; then Right's row of that index, or FillerRow, is appended.
// Right and FillerRow do not change. A negative Width raises ERangeError and changes nothing.
void ConcatTwoDArrayInX(TTwoDArrayOfAnsiString& Left, const TTwoDArrayOfAnsiString& Right,
                        std::int32_t Width, bool Cut, const TArrayOfAnsiStrings& FillerRow,
                        const std::u16string& PadText);

// Result[j][i] = Arr[i][j]; cells missing in Arr hold the empty value. The result has one row
// per column of Arr's longest row (at least one row) and one cell per row of Arr. The UTF-16
// form gives byte strings (a text with a character above 255 becomes empty).
TTwoDArrayofInteger TransposeArray(const TTwoDArrayofInteger& Arr);
TTwoDArrayOfAnsiString TransposeArray(const TTwoDArrayOfAnsiString& Arr);
TTwoDArrayOfAnsiString TransposeArray(const TTwoDArrayOfUnicodeString& Arr);
TTwoDArrayofReal TransposeArray(const TTwoDArrayofReal& Arr);
TTwoDArrayofObjects TransposeArray(const TTwoDArrayofObjects& Arr);

// Gives every row LastIndex + 1 cells, cutting or adding nullptr cells (the grid is shared).
// A LastIndex of -1 empties every row; below -1, or 2147483647, raises ERangeError and
// changes nothing.
void SetAllSameLength(TTwoDArrayofObjects Arr, std::int32_t LastIndex);
// Lengthens every row to the longest row's length with nullptr cells; cuts nothing.
void SetAllSameLength(TTwoDArrayofObjects Arr);

// The first index from Start (0 when Start is below 1) whose element is vacant; when none is,
// Arr's length, or Start itself when Start lies at or past the end.
std::int32_t NextColVacant(const TArrayofObjects& Arr, std::int32_t Start);
std::int32_t NextColVacant(const TArrayOfAnsiStrings& Arr, std::int32_t Start);
std::int32_t NextColVacant(const TArrayOfUnicodeStrings& Arr, std::int32_t Start);

// The first column from FirstCol whose cells are vacant in every row FirstRow..LastRow.
// Negative FirstCol / FirstRow count as 0; a LastRow below FirstRow or past the last row
// means the last row; when no row lies in the range, FirstCol is returned.
std::int32_t NextColBlkVacant(const TTwoDArrayofObjects& Arr, std::int32_t FirstCol,
                              std::int32_t FirstRow, std::int32_t LastRow);
std::int32_t NextColBlkVacant(const TTwoDArrayOfAnsiString& Arr, std::int32_t FirstCol,
                              std::int32_t FirstRow, std::int32_t LastRow);
std::int32_t NextColBlkVacant(const TTwoDArrayOfUnicodeString& Arr, std::int32_t FirstCol,
                              std::int32_t FirstRow, std::int32_t LastRow);

}  // namespace Rowmill
