/*
 * Converts arrays and grids in both directions through two shared templates. ConvertAll converts a
 * flat span cell by cell with ConvertCell, and ConvertRows applies it to each row, so the shape
 * carries over and the overloads only choose the types.
 */
#include "Rowmill/ArrayConversion.h"

#include <vector>

#include "Rowmill/ElementOps.h"

namespace Rowmill {
namespace {

template <class TOut, class TIn>
TSharedArray<TOut> ConvertAll(std::span<const TIn> Arr) {
  std::vector<TOut> Result;
  Result.reserve(Arr.size());
  for (const TIn& Cell : Arr) Result.push_back(ConvertCell<TOut>(Cell));
  return TSharedArray<TOut>(std::move(Result));
}

template <class TOut, class TIn>
TSharedArray<TSharedArray<TOut>> ConvertRows(const TSharedArray<TSharedArray<TIn>>& Arr) {
  std::vector<TSharedArray<TOut>> Rows;
  Rows.reserve(static_cast<std::size_t>(Arr.Length()));
  // An empty row gives an empty span and still adds a row, which keeps the row indexes aligned
  // with the source.
  for (const TSharedArray<TIn>& Row : Arr)
    Rows.push_back(ConvertAll<TOut, TIn>(std::span<const TIn>(Row.begin(), Row.end())));
  return TSharedArray<TSharedArray<TOut>>(std::move(Rows));
}

}  // namespace

TArrayOfUnicodeStrings AnsiArrayToUCArray(const TArrayOfAnsiStrings& Arr) {
  // Both types are spelled out because template deduction does not look through the conversion
  // from an array to a std::span.
  return ConvertAll<std::u16string, AnsiString>(Arr);
}
TTwoDArrayOfUnicodeString AnsiArrayToUCArray(const TTwoDArrayOfAnsiString& Arr) {
  return ConvertRows<std::u16string>(Arr);
}

TArrayOfAnsiStrings UCArrayToAnsiArray(const TArrayOfUnicodeStrings& Arr) {
  return ConvertAll<AnsiString, std::u16string>(Arr);
}
TArrayOfAnsiStrings UCArrayToAnsiArray(std::span<const std::u16string> Texts) {
  return ConvertAll<AnsiString, std::u16string>(Texts);
}
TTwoDArrayOfAnsiString UCArrayToAnsiArray(const TTwoDArrayOfUnicodeString& Arr) {
  return ConvertRows<AnsiString>(Arr);
}

}  // namespace Rowmill
