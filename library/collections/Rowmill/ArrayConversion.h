#pragma once
// Element-by-element conversion between byte-string arrays and UTF-16 arrays. Bytes become
// text one code unit per byte, of the byte's value; text becomes bytes one byte per code
// unit, or the empty byte string when the text holds a unit above 255 (no error is
// reported). The result has the shape of the source, grids row by row, empty rows staying
// empty. Stateless; any thread, as long as no other thread changes the source meanwhile.

#include <span>
#include <string>

#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

TArrayOfUnicodeStrings AnsiArrayToUCArray(const TArrayOfAnsiStrings& Arr);
TTwoDArrayOfUnicodeString AnsiArrayToUCArray(const TTwoDArrayOfAnsiString& Arr);

TArrayOfAnsiStrings UCArrayToAnsiArray(const TArrayOfUnicodeStrings& Arr);
// Any array of texts, or a part of one.
TArrayOfAnsiStrings UCArrayToAnsiArray(std::span<const std::u16string> Texts);
TTwoDArrayOfAnsiString UCArrayToAnsiArray(const TTwoDArrayOfUnicodeString& Arr);

}  // namespace Rowmill
