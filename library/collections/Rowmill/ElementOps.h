#pragma once
// Element operations shared by the array routines of this unit, so that one template per
// routine family serves every element type: the empty-cell test, making a copied element
// share nothing, and converting a cell between element types.

#include <string>
#include <type_traits>

#include "Rowmill/ArrayTypes.h"

namespace Rowmill {

// A vacant cell: nullptr, the empty byte string or the empty text.
inline bool IsVacant(const Platform::TObject* Object) { return Object == nullptr; }
inline bool IsVacant(const AnsiString& S) { return S.GetLength() == 0; }
inline bool IsVacant(const std::u16string& S) { return S.empty(); }

// Byte strings share their bytes on copy; every other element type is a value already.
inline void MakeOwnCopy(AnsiString& S) { S.UniqueString(); }
template <class T>
void MakeOwnCopy(T&) {}

// The empty value of an element type: 0, 0.0, nullptr, the empty byte string or text.
template <class T>
bool IsEmptyValue(const T& Value) {
  return Value == T{};
}

// Byte strings are searched, trimmed and case-folded through their UTF-16 form, one code unit
// per byte, and converted back without loss (every unit is below 256).
inline std::u16string AsText(const AnsiString& S) { return S.UnCompressedToUnicode(); }
inline const std::u16string& AsText(const std::u16string& S) { return S; }
template <class T>
T FromText(const std::u16string& Text) {
  return T(Text);
}

// Same type: the cell itself; UTF-16 to bytes: one byte per code unit, or the empty byte
// string when a code unit is above 255.
template <class TOut, class TIn>
TOut ConvertCell(const TIn& Cell) {
  if constexpr (std::is_same_v<TOut, TIn>)
    return Cell;
  else
    return TOut(Cell);
}

}  // namespace Rowmill
