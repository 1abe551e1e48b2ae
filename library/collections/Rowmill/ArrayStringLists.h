#pragma once
// Filling a string list from arrays, and building arrays back from a string list. The list is
// any TStrings (TStringList, the string-pointer list, ...): only Clear, Add, AddObject, Count,
// Strings and Objects are used, through the virtual operations. Objects are references: the
// routines never free one. Stateless; the list must not change elsewhere during a call.

#include <cstdint>

#include "Bytewell/AnsiChar.h"
#include "Platform/TObject.h"
#include "Platform/TStrings.h"
#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

// Clears List, then adds one line per item (or row) in order. A line gets an object through
// AddObject when it has one: object i while Objects has an element i, or the one Object when
// it is not nullptr; otherwise it is added with Add. Byte strings are widened one code unit
// per byte. A row becomes ArrayAsSeperatedString of the row with Separator and the
// empty-when-blank flag clear; for byte-string rows the separator is the byte of its low 8
// bits. A nullptr List raises Platform::Exception "PopulateStringsFromArray" and nothing
// changes.
void PopulateStringsFromArray(Platform::TStrings* List, const TArrayOfAnsiStrings& Arr,
                              const TArrayofObjects& Objects);
void PopulateStringsFromArray(Platform::TStrings* List, const TArrayOfUnicodeStrings& Arr,
                              const TArrayofObjects& Objects);
void PopulateStringsFromArray(Platform::TStrings* List, const TTwoDArrayOfAnsiString& Arr,
                              char16_t Separator, const TArrayofObjects& Objects);
void PopulateStringsFromArray(Platform::TStrings* List, const TTwoDArrayOfUnicodeString& Arr,
                              char16_t Separator, const TArrayofObjects& Objects);
void PopulateStringsFromArray(Platform::TStrings* List, const TArrayOfUnicodeStrings& Arr,
                              Platform::TObject* Object);
void PopulateStringsFromArray(Platform::TStrings* List, const TArrayOfAnsiStrings& Arr,
                              Platform::TObject* Object);

// Line i of List as a byte string (empty when the line holds a character above 255). A
// nullptr List gives an empty array.
TArrayOfAnsiStrings BuildArrayFromTStrings(const Platform::TStrings* List);
// Row i is line i as a byte string split by GetArrayFromString at Separator, unquoted,
// trimmed, blank fields kept (an empty line gives an empty row). Numbers (in place) is
// emptied first and then gets one element per line: the low 32 bits of the address of the
// line's object, 0 for none. That is the full value for a small integer carried in the
// object slot; for a real object it is only a tag, since addresses are wider than 32 bits.
TTwoDArrayOfAnsiString BuildArrayFromTStrings(const Platform::TStrings* List,
                                              Bytewell::AnsiChar Separator,
                                              TArrayofLongWord& Numbers);
TTwoDArrayOfAnsiString BuildArrayFromTStrings(const Platform::TStrings* List,
                                              Bytewell::AnsiChar Separator);

}  // namespace Rowmill
