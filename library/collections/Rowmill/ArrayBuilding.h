#pragma once
// Building arrays from other values: the decimal texts of integer arrays, arrays from lists of
// constants, a byte-string grid with a header row, and counts of strings against a sorted key
// list. Stateless; any thread, as long as no other thread changes the arguments meanwhile.
// All but IncrementArrayByStrings return a new array and leave their arguments unchanged.
// Open lists (std::span) take any array of the element type or a part of one; the
// initializer-list forms take constants written at the call.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>

#include "Platform/TStringList.h"
#include "Platform/TStrings.h"
#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

// The decimal text of every element as a byte string ("-5", "0", "4294967295"; no leading
// zeros, no group separators). The grid forms keep the shape exactly: the same rows with the
// same lengths, empty rows staying empty.
TArrayOfAnsiStrings StringArrayOfValue(const TArrayofInteger& Arr);
TArrayOfAnsiStrings StringArrayOfValue(const TArrayofLongWord& Arr);
TTwoDArrayOfAnsiString StringArrayOfValue(const TTwoDArrayofInteger& Arr);
TTwoDArrayOfAnsiString StringArrayOfValue(const TTwoDArrayofLongWord& Arr);

// Element i is text i as a byte string (empty when the text holds a character above 255).
TArrayOfAnsiStrings GetAnsiArrayFromConstArray(std::span<const std::u16string> Texts);
TArrayOfAnsiStrings GetAnsiArrayFromConstArray(std::initializer_list<std::u16string> Texts);
// The elements, unchanged.
TArrayOfUnicodeStrings GetUnicodeArrayFromConstArray(std::span<const std::u16string> Texts);
TArrayOfUnicodeStrings GetUnicodeArrayFromConstArray(std::initializer_list<std::u16string> Texts);
TArrayOfReal GetRealArrayFromConstArray(std::span<const double> Values);
TArrayOfReal GetRealArrayFromConstArray(std::initializer_list<double> Values);

// Rows empty rows, then, when Header is not empty, one more row holding only the header as a
// byte string: the header row comes after the data rows. Rows below 0, or a header with
// Rows = 2147483647, raises Platform::ERangeError ("Range check error").
TTwoDArrayOfAnsiString GetTwoDAnsiArrayWithHeader(const std::u16string& Header, std::int32_t Rows);

// Counts (in place) is lengthened with zeros to the number of keys when shorter (never
// shortened); then for every string of Values found in Keys by Keys' own binary search (Find:
// case-free unless Keys is case-sensitive), the count at the found key's index grows by one.
// Strings not found are ignored. Keys must be sorted for Find to work. Nothing happens when
// Keys or Values is nullptr. A count that would pass 2147483647 raises Platform::ERangeError
// ("Range check error"); the counts made until then stay.
void IncrementArrayByStrings(TArrayofInteger& Counts, const Platform::TStringList* Keys,
                             const Platform::TStrings* Values);

}  // namespace Rowmill
