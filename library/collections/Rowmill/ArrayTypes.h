#pragma once
// The array types of the array unit, used by the text utilities, the business objects and the
// maintenance program alike. Each is a TSharedArray ("Rowmill/TSharedArray.h"): a counted
// buffer that assignment and passing share, whose element writes every holder sees, and that
// a length change first makes the changed holder's own. Indexes run from 0.
//
// A two-dimensional array is an array of rows of the matching one-dimensional type; rows may
// differ in length and are themselves shared handles.
// Object arrays hold references only: they never own or free the objects.

#include <cstdint>
#include <string>

#include "Bytewell/AnsiString.h"
#include "Platform/TObject.h"
#include "Rowmill/TSharedArray.h"

namespace Rowmill {

using Bytewell::AnsiString;

using TArrayOfAnsiStrings = TSharedArray<AnsiString>;
using TArrayOfUnicodeStrings = TSharedArray<std::u16string>;
using TArrayOfReal = TSharedArray<double>;
using TArrayofInteger = TSharedArray<std::int32_t>;
using TArrayofLongWord = TSharedArray<std::uint32_t>;
using TArrayofObjects = TSharedArray<Platform::TObject*>;

using TTwoDArrayOfAnsiString = TSharedArray<TArrayOfAnsiStrings>;
using TTwoDArrayOfUnicodeString = TSharedArray<TArrayOfUnicodeStrings>;
using TTwoDArrayofReal = TSharedArray<TArrayOfReal>;
using TTwoDArrayofInteger = TSharedArray<TArrayofInteger>;
using TTwoDArrayofLongWord = TSharedArray<TArrayofLongWord>;
using TTwoDArrayofObjects = TSharedArray<TArrayofObjects>;

}  // namespace Rowmill
