#pragma once
// Questions about arrays that change nothing: is a value in a list and where, does a text
// occur inside an element, are all elements numeric, which distinct values an array or one
// column of a grid holds, which row holds a column's most frequent value, and the numbers an
// array of texts stands for. Stateless; any thread, as long as nobody changes the arrays.
//
// Element equality: integers and Doubles by value (a NaN equals nothing), objects by
// identity, texts exactly or, where a routine says case-free, with the ASCII letters folded
// (byte strings are compared one byte per character, so only A-Z / a-z fold).
//
// A value set holds distinct values in the order they first appear, except that the empty
// value (0, the empty text) comes first whenever the source holds it.
//
// Open lists (std::span) take any array of the element type or a part of one.
// Column arguments below 0 raise Platform::ERangeError ("Range check error") when the grid has
// a row to read; a grid without rows gives its empty answer for any column.

#include <cstdint>
#include <span>
#include <string>

#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

// Index of the first element equal to Value, -1 when none (an empty list gives -1).
std::int32_t IndexInArray(std::span<const AnsiString> Arr, const AnsiString& Value,
                          bool CaseSensitive);
std::int32_t IndexInArray(std::span<const std::u16string> Arr, const std::u16string& Value,
                          bool CaseSensitive);
std::int32_t IndexInArray(std::span<const std::int32_t> Arr, std::int32_t Value);
std::int32_t IndexInArray(std::span<const std::uint32_t> Arr, std::uint32_t Value);
std::int32_t IndexInArray(std::span<const double> Arr, double Value);
std::int32_t IndexInArray(const TArrayofObjects& Arr, Platform::TObject* Value);

// IndexInArray(...) >= 0.
bool InArray(std::span<const AnsiString> Arr, const AnsiString& Value, bool CaseSensitive);
bool InArray(std::span<const std::u16string> Arr, const std::u16string& Value, bool CaseSensitive);
bool InArray(std::span<const std::int32_t> Arr, std::int32_t Value);
bool InArray(std::span<const std::uint32_t> Arr, std::uint32_t Value);
bool InArray(std::span<const double> Arr, double Value);
bool InArray(const TArrayofObjects& Arr, Platform::TObject* Value);

// True when Value occurs, case-sensitively, inside at least one element. An empty Value
// occurs nowhere.
bool PosInArray(std::span<const AnsiString> Arr, const AnsiString& Value);
bool PosInArray(std::span<const std::u16string> Arr, const std::u16string& Value);

// True when every element, trimmed of codes 32 and below, is made only of digits, '+', '-'
// and '.' (an empty element passes); an empty array passes. A grid passes when every row does.
bool IsNumArray(const TArrayOfAnsiStrings& Arr);
bool IsNumArray(const TTwoDArrayOfAnsiString& Arr);
bool IsNumArray(const TArrayOfUnicodeStrings& Arr);
bool IsNumArray(const TTwoDArrayOfUnicodeString& Arr);

// The value set of Arr. The text forms trim every element of codes 32 and below first, and
// when CaseSensitive is clear lower-case it (ASCII) too, so that set holds lower-case texts.
TArrayofInteger GetRangeSet(const TArrayofInteger& Arr);
TArrayofLongWord GetRangeSet(const TArrayofLongWord& Arr);
TArrayOfAnsiStrings GetRangeSet(const TArrayOfAnsiStrings& Arr, bool CaseSensitive);
TArrayOfUnicodeStrings GetRangeSet(const TArrayOfUnicodeStrings& Arr, bool CaseSensitive);

// One element per row: the row's element at Column, or the empty value for a shorter row.
TArrayOfAnsiStrings GetColunm(const TTwoDArrayOfAnsiString& Arr, std::int32_t Column);
TArrayOfUnicodeStrings GetColunm(const TTwoDArrayOfUnicodeString& Arr, std::int32_t Column);
TArrayofInteger GetColunm(const TTwoDArrayofInteger& Arr, std::int32_t Column);
TArrayofLongWord GetColunm(const TTwoDArrayofLongWord& Arr, std::int32_t Column);

// GetRangeSet of GetColunm (an empty grid gives an empty set).
TArrayOfAnsiStrings GetColunmRangeSet(const TTwoDArrayOfAnsiString& Arr, std::int32_t Column,
                                      bool CaseSensitive);
TArrayOfUnicodeStrings GetColunmRangeSet(const TTwoDArrayOfUnicodeString& Arr, std::int32_t Column,
                                         bool CaseSensitive);
TArrayofInteger GetColunmRangeSet(const TTwoDArrayofInteger& Arr, std::int32_t Column);

// The index of the first row holding the most frequent value of Column; -1 for an empty grid.
// Each row's key is its cell (the empty value for a short row), for texts trimmed and, when
// CaseSensitive is clear, lower-cased. Keys are counted in a list that starts with the empty
// value; texts are looked up there case-free whatever the flag, so keys that differ only in
// case count as one entry in the form met first. Ties go to the earlier entry, so the empty
// value wins every tie. The answer is the first row whose key equals the winner exactly.
// The UTF-16 form counts byte strings: a key with a character above 255 counts as empty.
std::int32_t MaxNoOccurancesInCol(const TTwoDArrayOfAnsiString& Arr, std::int32_t Column,
                                  bool CaseSensitive);
std::int32_t MaxNoOccurancesInCol(const TTwoDArrayOfUnicodeString& Arr, std::int32_t Column,
                                  bool CaseSensitive);
std::int32_t MaxNoOccurancesInCol(const TTwoDArrayofInteger& Arr, std::int32_t Column);
std::int32_t MaxNoOccurancesInCol(const TTwoDArrayofLongWord& Arr, std::int32_t Column);

// Every element read as a signed 32-bit integer (Default where it is not one), stored as its
// 32 bits: -1 becomes 4294967295.
TArrayofLongWord StrArrayToInt(const TArrayOfAnsiStrings& Arr, std::int32_t Default);
TArrayofLongWord StrArrayToInt(const TArrayOfUnicodeStrings& Arr, std::int32_t Default);

}  // namespace Rowmill
