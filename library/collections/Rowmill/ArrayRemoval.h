#pragma once
// Taking items out of arrays and rows or columns out of grids: by position, by value,
// repeated items, listed columns, blank items, blank rows and columns that hold no non-zero
// value. Stateless, one overload per element type; any thread, as long as no other thread
// changes the arrays meanwhile.
//
// Order is always kept: removing an item moves every later item down one place. Argument
// kinds as in "Rowmill/ArrayReshape.h": "in place" (non-const reference) is the caller's
// variable; "shared" (by value) has its rows replaced inside the caller's outer buffer, which
// the caller sees. A shortened array or row gets a buffer of its own, so other holders of the
// old buffer keep its length and contents.
// Out-of-range positions and columns are no errors: they change nothing. Nothing here raises
// an error of its own.
//
// Blank: empty once trimmed of characters of code 32 and below (a byte string is judged one
// character per byte).

#include <cstdint>
#include <string_view>

#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

// Removes the item (or row) at Pos when 0 <= Pos <= High(); otherwise nothing changes.
void DropArrayItemAtPos(TArrayOfUnicodeStrings& Arr, std::int32_t Pos);
void DropArrayItemAtPos(TArrayofInteger& Arr, std::int32_t Pos);
void DropArrayItemAtPos(TArrayOfAnsiStrings& Arr, std::int32_t Pos);
void DropArrayItemAtPos(TArrayOfReal& Arr, std::int32_t Pos);
void DropArrayItemAtPos(TArrayofObjects& Arr, std::int32_t Pos);
void DropArrayItemAtPos(TTwoDArrayOfUnicodeString& Arr, std::int32_t Pos);
void DropArrayItemAtPos(TTwoDArrayOfAnsiString& Arr, std::int32_t Pos);

// Removes every item equal to Value: integers by value, byte strings byte for byte (case and
// surrounding blanks count).
void DropArrayItemByValue(TArrayofInteger& Arr, std::int32_t Value);
void DropArrayItemByValue(TArrayOfAnsiStrings& Arr, const AnsiString& Value);

// Removes every item equal to an earlier one (comparisons as DropArrayItemByValue); the first
// occurrence of each value stays where it was relative to the others.
void DropDuplicateItems(TArrayofInteger& Arr);
void DropDuplicateItems(TArrayOfAnsiStrings& Arr);

// Removes the cell at Column from every row long enough to have it.
void RemoveArrayColumn(TTwoDArrayOfUnicodeString& Arr, std::int32_t Column);
void RemoveArrayColumn(TTwoDArrayofInteger& Arr, std::int32_t Column);
void RemoveArrayColumn(TTwoDArrayofReal& Arr, std::int32_t Column);
void RemoveArrayColumn(TTwoDArrayofObjects& Arr, std::int32_t Column);
void RemoveArrayColumn(TTwoDArrayOfAnsiString& Arr, std::int32_t Column);

// Removes every listed column, each number naming the column it named before the call (the
// highest goes first). A number listed twice removes its column once; negative numbers are
// ignored; an empty list removes nothing.
void RemoveArrayColumns(TTwoDArrayOfUnicodeString& Arr, const TArrayofInteger& Columns);
void RemoveArrayColumns(TTwoDArrayofInteger& Arr, const TArrayofInteger& Columns);
void RemoveArrayColumns(TTwoDArrayOfAnsiString& Arr, const TArrayofInteger& Columns);

// Removes the blank items; returns how many went.
std::int32_t DropNullColsInArray(TArrayOfAnsiStrings& Arr);

// Removes, among the rows FirstRow..LastRow, every row whose cells FirstCol..LastCol (cut to
// the row's own end) are all blank; a row that ends before FirstCol is blank. A LastRow past
// the last row means the last row. Negative FirstRow and FirstCol count as 0.
void DropBlankRowsInArray(TTwoDArrayOfAnsiString& Arr, std::int32_t FirstRow, std::int32_t LastRow,
                          std::int32_t FirstCol, std::int32_t LastCol);
void DropBlankRowsInArray(TTwoDArrayOfUnicodeString& Arr, std::int32_t FirstRow,
                          std::int32_t LastRow, std::int32_t FirstCol, std::int32_t LastCol);

// True when Text stands for a non-zero value: scanning from the first character, a digit 1-9
// comes before any ASCII letter; with Strict, no ASCII letter may follow it either. Every
// other character (0, signs, points, commas, blanks, currency marks) is passed over; the
// empty text is no value. "1st" is a value unless Strict; "A1" never; "-0.5" is.
bool NonZeroValueText(std::u16string_view Text, bool Strict);
bool NonZeroValueText(const AnsiString& Text, bool Strict);

// Removes from the grid (shared: the caller sees its rows change) every column from FirstCol
// to LastCol in which no row FirstRow..LastRow holds a non-zero value text, and returns the
// removed columns' indexes as they were before the call, ascending. A removed column goes from
// every row, also rows outside FirstRow..LastRow. A LastRow past the last row means the last
// row; when LastCol lies past row 0's end it is cut to the longest row's last index (at least
// 0) if that is lower. With no row in FirstRow..LastRow every column of the range goes.
// Negative FirstRow and FirstCol count as 0.
TArrayofInteger DropZeroColsInArray(TTwoDArrayOfUnicodeString Arr, std::int32_t FirstCol,
                                    std::int32_t LastCol, std::int32_t FirstRow,
                                    std::int32_t LastRow, bool Strict);
TArrayofInteger DropZeroColsInArray(TTwoDArrayOfAnsiString Arr, std::int32_t FirstCol,
                                    std::int32_t LastCol, std::int32_t FirstRow,
                                    std::int32_t LastRow, bool Strict);

}  // namespace Rowmill
